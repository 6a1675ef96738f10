/*
 * Construction changes the signal mask and the SIGXFSZ action and keeps the old ones; destruction
 * puts back only what was really changed.
 */
#include "console/DeferSignals.h"

#include "console/Tty.h"

namespace tintlab {

DeferSignals::DeferSignals() {
    sigset_t deferred;
    sigemptyset(&deferred);
    tty::AddOutsideSignals(deferred);
    sigemptyset(&saved_);
    blocked_ = sigprocmask(SIG_BLOCK, &deferred, &saved_) == 0;

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    fileSizeIgnored_ = sigaction(SIGXFSZ, &ignore, &savedFileSize_) == 0;
}

DeferSignals::~DeferSignals() {
    if (fileSizeIgnored_) sigaction(SIGXFSZ, &savedFileSize_, nullptr);
    // Comes last: a pending signal may be delivered before this call returns, and its handler then
    // finds SIGXFSZ already restored.
    if (blocked_) sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace tintlab
