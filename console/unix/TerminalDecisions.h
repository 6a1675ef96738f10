// Decisions about the user's terminal, made from plain values so that they
// can be tested without one. Only TerminalConsole reads the environment.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/SmallWindow.h"
#include "console/ansi/ColourMode.h"
#include "console/ansi/KnownTerminals.h"

namespace tintlab {

// How long to wait after an Esc for the rest of a key's sequence, in
// milliseconds: ESCDELAY where it holds a number, as curses programs honour it.
int KeyWaitMilliseconds(const char* escdelay);

struct TerminalFacts {
    bool inputIsTerminal = false;
    bool outputIsTerminal = false;
    const char* term = nullptr;  // TERM, or null when unset
    bool terminfoFound = false;
    ColourMode colours = ColourMode::Monochrome;
    int columns = 0;
    int rows = 0;
};

// Why the editor cannot run full screen on this terminal, as one line for
// stderr (with the program's name in front); empty where it can.
void FullScreenProblem(const TerminalFacts& facts, const char* program, char* message, std::size_t size);

// Whether the terminal reports mouse buttons in the SGR form when asked
// (modes 1000 and 1006): where terminfo's kmous is an xterm-style report,
// or TERM names a family of terminals that have it. Never on the Linux
// console, whose entry has kmous but which has no SGR reports.
bool ReportsMouseButtons(const char* term, const char* kmous);

// Whether a lone Esc would stop arriving alone with mouse reporting on:
// GNU screen then holds it until the next key, so Esc would not leave the
// editor. Decided by the traits of a terminal that identified itself (known,
// null where none did), else by TERM: GNU screen's names (which tmux, which
// tells who it is, uses as well).
bool MouseHoldsLoneEscape(const char* term, const TerminalTraits* known);

// Whether a key string that terminfo binds is what a mouse or focus report
// starts with (ESC [ M, ESC [ I, ESC [ O), as SCO-style consoles bind F1, F3
// or Page Up. Such a binding wins over the report, so on these terminals no
// report may ever come: reporting is switched off and never on.
bool KeyLooksLikeReport(std::string_view sequence);

// A capability as it is sent: each padding request ("$<5>", "$<2*/>") left
// out, as tputs does where the terminal needs no delays; a "$<" that is not
// one stays text. False, with out empty, where the result would not fit
// into size bytes with its terminating zero.
bool StripPadding(const char* capability, char* out, std::size_t size);

}  // namespace tintlab
