// Decisions about the user's terminal, made from plain values so that they
// can be tested without one. Only TerminalConsole reads the environment.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/ColourMode.h"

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

// Whether the size fits the 80x25 screen.
constexpr bool LargeEnough(int columns, int rows) { return columns >= 80 && rows >= 25; }

}  // namespace tintlab
