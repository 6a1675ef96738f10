#include "console/unix/Tty.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

namespace tintlab {
namespace {

// Handlers installed by the terminal's take-over stay for the process: it
// runs in a child of its own, which leads a session with a pseudo-terminal
// as its controlling terminal. What it found is its exit status, a bit per
// fault.
int TakeOverInAChild(void (*before)(), int (*check)()) {
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(master);
        setsid();
        if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(100);
        before();
        tty::Problem problem;
        if (!tty::TakeOver(slave, slave, problem)) _exit(101);
        _exit(check());
    }
    close(slave);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    close(master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void (*HandlerOf(int sig))(int) {
    struct sigaction action {};
    sigaction(sig, nullptr, &action);
    return action.sa_handler;
}

// As nohup leaves SIGHUP, and a shell's background job SIGINT and SIGQUIT:
// ignored they stay; the others get the handler that gives the terminal back.
TEST(Tty, SignalsIgnoredByWhoeverStartedTheProgramStayIgnored) {
    const int status = TakeOverInAChild(
        [] {
            signal(SIGHUP, SIG_IGN);
            signal(SIGINT, SIG_IGN);
            signal(SIGTSTP, SIG_IGN);
        },
        [] {
            int faults = 0;
            if (HandlerOf(SIGHUP) != SIG_IGN) faults |= 1;
            if (HandlerOf(SIGINT) != SIG_IGN) faults |= 2;
            if (HandlerOf(SIGTSTP) != SIG_IGN) faults |= 4;
            const int handled[] = {SIGTERM, SIGQUIT, SIGUSR1};
            for (const int sig : handled) {
                if (HandlerOf(sig) == SIG_IGN || HandlerOf(sig) == SIG_DFL) faults |= 8;
            }
            return faults;
        });
    EXPECT_EQ(status, 0) << "1: SIGHUP, 2: SIGINT, 4: SIGTSTP no longer ignored; 8: a signal left unhandled";
}

}  // namespace
}  // namespace tintlab
