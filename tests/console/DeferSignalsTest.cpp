/*
 * Checks that signals sent from outside are blocked while a DeferSignals object lives, that those
 * the program causes itself are not, and that the action for SIGXFSZ, ignored meanwhile, comes
 * back afterwards.
 */
#include "console/DeferSignals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tintlab {
namespace {

bool Blocked(int sig) {
    sigset_t mask;
    // With a null new set this changes nothing and just reads the mask.
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, sig) == 1;
}

TEST(DeferSignals, HoldsBackWhatOthersSendButNotWhatTheProgramsOwnWritesAndFaultsCause) {
    std::vector<int> fromOutside = {SIGINT, SIGTERM, SIGHUP,  SIGQUIT, SIGTSTP, SIGUSR1,  SIGUSR2,
                                    SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,  SIGRTMIN, SIGRTMAX};
#ifdef SIGPWR
    fromOutside.push_back(SIGPWR);
#endif
    // A file-size limit and a broken pipe come from the program's own writes,
    // which must fail there instead; faults cannot wait.
    const int own[] = {SIGXFSZ, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
    // Comparing with the action found here, not with SIG_DFL, keeps the test valid under a runner
    // that sets its own.
    struct sigaction before {};
    sigaction(SIGXFSZ, nullptr, &before);
    {
        const DeferSignals deferred;
        for (int sig : fromOutside) EXPECT_TRUE(Blocked(sig)) << strsignal(sig);
        for (int sig : own) EXPECT_FALSE(Blocked(sig)) << strsignal(sig);
        struct sigaction during {};
        sigaction(SIGXFSZ, nullptr, &during);
        EXPECT_EQ(during.sa_handler, SIG_IGN);
    }
    // Holds only where the runner itself started with none of these blocked.
    for (int sig : fromOutside) EXPECT_FALSE(Blocked(sig)) << strsignal(sig);
    struct sigaction after {};
    sigaction(SIGXFSZ, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace tintlab
