#include "console/unix/Tty.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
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

bool Modes(int fd, const termios& than) {
    termios now{};
    return tcgetattr(fd, &now) == 0 && now.c_lflag == than.c_lflag && now.c_iflag == than.c_iflag;
}

// Waits up to 5 s for the condition, looking every millisecond.
template <typename Condition>
bool Within5s(Condition condition) {
    for (int i = 0; i < 5000; ++i) {
        if (condition()) return true;
        usleep(1000);
    }
    return false;
}

// Plays a job-control shell on its own terminal (slave): runs a job that
// takes the terminal over, stops it with SIGTSTP while its output is
// suspended, so that the handler is held up giving the terminal back, and
// continues it meanwhile. What it found, as an exit status.
int StopWithAContinueOnItsWay(int slave) {
    setsid();
    if (ioctl(slave, TIOCSCTTY, 0) != 0) return 100;
    termios before{};
    tcgetattr(slave, &before);
    int ready[2];
    int done[2];
    if (pipe(ready) != 0 || pipe(done) != 0) return 101;
    const pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        Within5s([&] { return tcgetpgrp(slave) == getpgrp(); });
        tty::Problem problem;
        if (!tty::TakeOver(slave, slave, problem) || !tty::EnterRawMode(problem)) _exit(10);
        tty::SetRestoreBytes("given back");
        if (write(ready[1], "r", 1) != 1) _exit(11);
        char c = 0;
        while (read(done[0], &c, 1) < 0 && errno == EINTR) {
        }
        _exit(0);
    }
    setpgid(job, job);
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(slave, job);
    char c = 0;
    if (read(ready[0], &c, 1) != 1) return 102;
    int faults = 0;
    tcflow(slave, TCOOFF);
    kill(job, SIGTSTP);
    // The modes are back; the handler now waits to write its bytes.
    if (!Within5s([&] { return Modes(slave, before); })) faults |= 1;
    kill(job, SIGCONT);
    tcflow(slave, TCOON);
    // Taken again, and never stopped.
    if (!Within5s([&] { return !Modes(slave, before); })) faults |= 2;
    usleep(100000);
    int status = 0;
    if (waitpid(job, &status, WUNTRACED | WNOHANG) == job && WIFSTOPPED(status)) {
        faults |= 4;
        kill(job, SIGKILL);
    }
    if (write(done[1], "d", 1) != 1) faults |= 8;
    while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    return faults;
}

TEST(Tty, AContinueThatComesWhileTheStopIsHandledCancelsIt) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const pid_t shell = fork();
    if (shell == 0) {
        close(master);
        _exit(StopWithAContinueOnItsWay(slave));
    }
    close(slave);
    // What the job writes is read, as a terminal does.
    const int flags = fcntl(master, F_GETFL);
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    int status = 0;
    while (waitpid(shell, &status, WNOHANG) == 0) {
        char bytes[256];
        while (read(master, bytes, sizeof bytes) > 0) {
        }
        usleep(1000);
    }
    close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the terminal not given back; 2: not taken again; 4: left stopped";
}

}  // namespace
}  // namespace tintlab
