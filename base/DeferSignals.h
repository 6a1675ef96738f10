// Holds back the signals that would end or stop the program while a short
// critical stretch runs (a temporary file that must not be left behind).
// A signal that arrives meanwhile stays pending and is delivered when the
// scope ends, after the stretch has finished or cleaned up. A file-size
// limit reached meanwhile is a failed write (EFBIG), and a reader that goes
// away a failed write (EPIPE), not the end of the program.
#pragma once

#include <signal.h>

namespace tintlab {

// Adds the signals that end or stop the program when someone else sends
// them (not those that its own faults or writes cause), for holding them
// back over a short stretch.
void AddOutsideSignals(sigset_t& set);

class DeferSignals {
public:
    // WriteSignalsOnly is for a write that may wait on someone else (a
    // device, the reader of a FIFO): the user can still end the program.
    enum class Hold { EndingSignals, WriteSignalsOnly };

    // Blocks every signal that ends or stops the program when someone else
    // sends it (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGTSTP...) unless
    // only the write signals are held; ignores SIGXFSZ and SIGPIPE.
    explicit DeferSignals(Hold hold = Hold::EndingSignals);
    // Restores the signal mask and the actions found at construction.
    ~DeferSignals();

    DeferSignals(const DeferSignals&) = delete;
    DeferSignals& operator=(const DeferSignals&) = delete;

private:
    sigset_t saved_;
    struct sigaction savedFileSize_;
    struct sigaction savedPipe_;
    bool blocked_;
    bool fileSizeIgnored_;
    bool pipeIgnored_;
};

}  // namespace tintlab
