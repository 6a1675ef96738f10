// The signals whose default action ends the process, and which of them come
// from someone else: the terminal's handlers put the terminal back for
// every one, and a short critical stretch holds back those from outside.
#pragma once

#include <signal.h>

namespace tintlab {

// Every signal whose default action ends the process. fromOutside: sent by
// someone else, not caused by the program's own faults or writes; only
// those may be held back.
struct EndingSignal {
    int number;
    bool fromOutside;
};
// clang-format off
inline constexpr EndingSignal kEndingSignals[] = {
    {SIGHUP, true},   {SIGINT, true},   {SIGQUIT, true},    {SIGTERM, true},  {SIGUSR1, true},
    {SIGUSR2, true},  {SIGALRM, true},  {SIGVTALRM, true},  {SIGPROF, true},  {SIGXCPU, true},
    {SIGIO, true},
#ifdef SIGPWR
    {SIGPWR, true},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, true},
#endif
#ifdef SIGEMT
    {SIGEMT, true},
#endif
#ifdef SIGLOST
    {SIGLOST, true},
#endif
    // The saving code sets SIGXFSZ aside while it writes, so that a file-size
    // limit is a failed write there; a broken pipe is a failed write too.
    {SIGXFSZ, false}, {SIGPIPE, false},
    {SIGILL, false},  {SIGTRAP, false}, {SIGABRT, false},   {SIGBUS, false},  {SIGFPE, false},
    {SIGSEGV, false}, {SIGSYS, false},
};
// clang-format on

}  // namespace tintlab
