/*
 * Reads the signal mask and the handlers of the test process before, inside and after a
 * DeferSignals scope. By default the scope blocks the signals that come from outside and ignores
 * SIGXFSZ and SIGPIPE; with WriteSignalsOnly it does just the latter. Its end must bring back what
 * it found, not a fixed state. Mask and handlers outlive a test, so the tests undo their own
 * changes.
 */
#include "base/DeferSignals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tintlab {
namespace {

bool Blocked(int sig) {
    sigset_t mask;
    // With a null set nothing is changed and the first argument does not matter; the call just
    // reads the current mask.
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, sig) == 1;
}

// The kind of variable that a signal handler may write while the normal code reads it.
volatile sig_atomic_t hangups = 0;
void CountHangup(int) { hangups = hangups + 1; }

bool Ignored(int sig) {
    struct sigaction action {};
    sigaction(sig, nullptr, &action);
    return action.sa_handler == SIG_IGN;
}

TEST(DeferSignals, HoldsBackWhatOthersSendButNotWhatTheProgramsOwnWritesAndFaultsCause) {
    std::vector<int> fromOutside = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGTSTP, SIGUSR1,  SIGUSR2,
                                    SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGRTMIN, SIGRTMAX};
#ifdef SIGPWR
    fromOutside.push_back(SIGPWR);
#endif
    // A file-size limit and a broken pipe come from the program's own writes,
    // which must fail there instead; faults cannot wait.
    const int own[] = {SIGXFSZ, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
    struct sigaction before {};
    sigaction(SIGXFSZ, nullptr, &before);
    {
        const DeferSignals deferred;
        for (int sig : fromOutside) EXPECT_TRUE(Blocked(sig)) << strsignal(sig);
        for (int sig : own) EXPECT_FALSE(Blocked(sig)) << strsignal(sig);
        struct sigaction during {};
        sigaction(SIGXFSZ, nullptr, &during);
        // Ignored, the signal no longer ends the process, and a write past the limit returns
        // EFBIG.
        EXPECT_EQ(during.sa_handler, SIG_IGN);
    }
    for (int sig : fromOutside) EXPECT_FALSE(Blocked(sig)) << strsignal(sig);
    struct sigaction after {};
    sigaction(SIGXFSZ, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(DeferSignals, HoldsTerminationSignalsUntilTheScopeEnds) {
    struct sigaction handler {};
    struct sigaction old {};
    handler.sa_handler = CountHangup;
    sigemptyset(&handler.sa_mask);
    ASSERT_EQ(sigaction(SIGHUP, &handler, &old), 0);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, nullptr);  // blocked before: stays blocked after
    hangups = 0;
    // A test runner may have SIGPIPE ignored already. Starting from the default lets the check
    // after the scope tell restored from left ignored.
    const auto oldPipe = signal(SIGPIPE, SIG_DFL);
    {
        DeferSignals deferred;
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) EXPECT_TRUE(Blocked(s)) << s;
        EXPECT_TRUE(Ignored(SIGXFSZ));
        EXPECT_TRUE(Ignored(SIGPIPE));
        // Blocked, the signal stays pending. Unblocking delivers it, so the handler has run once
        // when the scope is over, and the count goes from 0 to 1.
        raise(SIGHUP);
        EXPECT_EQ(hangups, 0);
    }
    EXPECT_EQ(hangups, 1);
    EXPECT_TRUE(Blocked(SIGTERM));
    for (int s : {SIGINT, SIGHUP, SIGQUIT, SIGTSTP}) EXPECT_FALSE(Blocked(s)) << s;
    EXPECT_FALSE(Ignored(SIGPIPE));
    signal(SIGPIPE, oldPipe);
    sigprocmask(SIG_UNBLOCK, &term, nullptr);
    sigaction(SIGHUP, &old, nullptr);
}

TEST(DeferSignals, AWriteThatMayWaitHoldsOnlyTheWriteSignals) {
    const auto oldPipe = signal(SIGPIPE, SIG_DFL);
    {
        DeferSignals deferred(DeferSignals::Hold::WriteSignalsOnly);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) EXPECT_FALSE(Blocked(s)) << s;
        EXPECT_TRUE(Ignored(SIGXFSZ));
        EXPECT_TRUE(Ignored(SIGPIPE));
        // A reader gone is a failed write, not the end of the program.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // With the reading end closed, the write below fails with EPIPE; under the default action
        // SIGPIPE would end the test process there.
        close(fds[0]);
        EXPECT_EQ(write(fds[1], "x", 1), -1);
        EXPECT_EQ(errno, EPIPE);
        close(fds[1]);
    }
    EXPECT_FALSE(Ignored(SIGPIPE));
    signal(SIGPIPE, oldPipe);
}

}  // namespace
}  // namespace tintlab
