// The terminal device: its modes, its size, and the signals that must put it
// back the way the user had it. Everything a signal handler touches lives in
// static storage here, and the handlers do only async-signal-safe work.
#pragma once

#include <string_view>

namespace tintlab::tty {

bool IsTerminal(int fd);
// The window's size; false where the terminal does not say.
bool WindowSize(int fd, int& columns, int& rows);

// Takes the terminal over: notes the modes of inputFd, installs the
// handlers (once) and registers the restore at exit; restore bytes go to
// outputFd. False where the modes cannot be read.
bool TakeOver(int inputFd, int outputFd);
// Raw mode: no echo, no line editing, no signals from keys.
void EnterRawMode();

// What to write to the terminal to undo what the program has changed there
// (colours, cursor, alternate screen), and what to write to take it again
// after the program was stopped and continued.
void SetRestoreBytes(std::string_view bytes);
void SetResumeBytes(std::string_view bytes);

// The normal end: writes the restore bytes and puts the modes back.
// Safe to call more than once.
void Restore();
// The terminal went away: restore what can be and end as a hangup does.
[[noreturn]] void HangUp();

// A descriptor that becomes readable when a signal wants attention.
int WakeDescriptor();
// Whether the window was resized, or the program continued after a stop,
// since the last call.
bool TakeResized();
bool TakeResumed();

// Writes everything, retrying on interruption; false when the terminal is gone.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace tintlab::tty
