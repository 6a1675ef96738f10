/*
 * While a DeferSignals object lives, the chosen signals are blocked and SIGXFSZ and SIGPIPE are
 * ignored; its destructor puts back what the constructor managed to change.
 */
#include "base/DeferSignals.h"

#include "base/EndingSignals.h"

namespace tintlab {

void AddOutsideSignals(sigset_t& set) {
    for (const EndingSignal& s : kEndingSignals) {
        if (s.fromOutside) sigaddset(&set, s.number);
    }
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
    sigaddset(&set, SIGTSTP);
}

DeferSignals::DeferSignals(Hold hold) {
    sigset_t deferred;
    sigemptyset(&deferred);
    if (hold == Hold::EndingSignals) AddOutsideSignals(deferred);
    sigemptyset(&saved_);
    blocked_ = sigprocmask(SIG_BLOCK, &deferred, &saved_) == 0;

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // With these two ignored, a write past the file size limit or into a broken pipe fails with
    // EFBIG or EPIPE instead of ending the process.
    fileSizeIgnored_ = sigaction(SIGXFSZ, &ignore, &savedFileSize_) == 0;
    pipeIgnored_ = sigaction(SIGPIPE, &ignore, &savedPipe_) == 0;
}

DeferSignals::~DeferSignals() {
    if (pipeIgnored_) sigaction(SIGPIPE, &savedPipe_, nullptr);
    if (fileSizeIgnored_) sigaction(SIGXFSZ, &savedFileSize_, nullptr);
    // The mask comes back last, so signals held until now arrive after the two dispositions above
    // are restored.
    if (blocked_) sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace tintlab
