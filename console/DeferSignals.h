// Holds back the signals that would end or stop the program while a short
// critical stretch runs (a temporary file that must not be left behind).
// A signal that arrives meanwhile stays pending and is delivered when the
// scope ends, after the stretch has finished or cleaned up. A file-size
// limit reached meanwhile is a failed write (EFBIG), not the end of the
// program.
#pragma once

#include <signal.h>

namespace tintlab {

class DeferSignals {
public:
    // Blocks every signal that ends or stops the program when someone else
    // sends it (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGTSTP...);
    // ignores SIGXFSZ.
    DeferSignals();
    // Restores the signal mask and SIGXFSZ's action found at construction.
    ~DeferSignals();

    DeferSignals(const DeferSignals&) = delete;
    DeferSignals& operator=(const DeferSignals&) = delete;

private:
    sigset_t saved_;
    struct sigaction savedFileSize_;
    bool blocked_;
    bool fileSizeIgnored_;
};

}  // namespace tintlab
