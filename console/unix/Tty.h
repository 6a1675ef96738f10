// The terminal device: its modes, its size, and the signals that must put it
// back the way the user had it. Everything a signal handler touches lives in
// static storage here, and the handlers do only async-signal-safe work.
#pragma once

#include <signal.h>

#include <string_view>

namespace tintlab::tty {

bool IsTerminal(int fd);
// The window's size; false where the terminal does not say.
bool WindowSize(int fd, int& columns, int& rows);

// Why the terminal could not be taken or given back: what failed, and the
// error number (0 where there is none to tell).
struct Problem {
    const char* what = nullptr;
    int error = 0;
};

// Takes the terminal over: installs the handlers (once), waits, stopped,
// while the program runs in the background, then notes the modes of
// inputFd; restore bytes go to outputFd. False where the terminal cannot be
// had.
bool TakeOver(int inputFd, int outputFd, Problem& problem);
// Raw mode: no echo, no line editing, no signals from keys. False, with the
// modes as they were, where the terminal does not take it.
bool EnterRawMode(Problem& problem);

// What to write to the terminal to undo what the program has changed there
// (colours, cursor, alternate screen), and what to write to take it again
// after the program was stopped and continued.
void SetRestoreBytes(std::string_view bytes);
void SetResumeBytes(std::string_view bytes);

// The normal end: puts the modes back and writes the restore bytes. Safe to
// call more than once. False, with errno, where the modes could not be set.
bool Restore();
// The terminal went away: restore what can be and end as a hangup does.
[[noreturn]] void HangUp();

// A descriptor that becomes readable when a signal wants attention.
int WakeDescriptor();
// Whether the window was resized since the last call.
bool TakeResized();
// Whether the program gave the terminal back for a stop and has taken it
// again since the last call (continued in the foreground, or the stop did
// not happen). A continue without a stop says false. problem is set where
// raw mode could not be set again, or where the program was continued in
// the background and nobody can bring it to the foreground.
bool TakeResumed(Problem& problem);

// Writes everything, retrying on interruption and waiting where the
// descriptor is non-blocking; 0, or the error that stopped it.
int WriteAll(int fd, std::string_view bytes);

}  // namespace tintlab::tty
