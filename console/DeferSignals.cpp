#include "console/DeferSignals.h"

namespace tintlab {

DeferSignals::DeferSignals() {
    sigset_t deferred;
    sigemptyset(&deferred);
    sigaddset(&deferred, SIGINT);
    sigaddset(&deferred, SIGTERM);
    sigaddset(&deferred, SIGHUP);
    sigaddset(&deferred, SIGQUIT);
    sigaddset(&deferred, SIGTSTP);
    sigemptyset(&saved_);
    blocked_ = sigprocmask(SIG_BLOCK, &deferred, &saved_) == 0;
}

DeferSignals::~DeferSignals() {
    if (blocked_) sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace tintlab
