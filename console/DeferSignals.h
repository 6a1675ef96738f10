// Holds back the signals that would end or stop the program while a short
// critical stretch runs (a temporary file that must not be left behind).
// A signal that arrives meanwhile stays pending and is delivered when the
// scope ends, after the stretch has finished or cleaned up.
#pragma once

#include <signal.h>

namespace tintlab {

class DeferSignals {
public:
    // Blocks SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGTSTP.
    DeferSignals();
    // Restores the signal mask found at construction.
    ~DeferSignals();

    DeferSignals(const DeferSignals&) = delete;
    DeferSignals& operator=(const DeferSignals&) = delete;

private:
    sigset_t saved_;
    bool blocked_;
};

}  // namespace tintlab
