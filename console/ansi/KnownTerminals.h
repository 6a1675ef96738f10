// Terminals told apart by what they answer about themselves (the secondary
// device attributes and XTVERSION), with what was measured of each. Only
// answers in the table identify a terminal; every other answer, and none,
// leaves the decisions to TERM and terminfo.
#pragma once

#include <string_view>

#include "console/ansi/ColourQuery.h"

namespace tintlab {

struct TerminalTraits {
    // Shows 38;2 and 48;2 colours with semicolons exactly (or, as tmux does,
    // passes them on to a terminal that can and maps them to its palette
    // otherwise).
    bool directColour = false;
    // Takes 38;5 and 48;5 palette entries whatever its terminfo entry says.
    bool palette256 = false;
    // With mouse reporting on, holds a lone Esc until the next key arrives.
    bool holdsLoneEscape = false;
    // Stands between the program and the terminal and drops direct colours
    // on their way, whatever COLORTERM (handed on from the terminal it was
    // started in) says.
    bool dropsDirectColour = false;
};

struct KnownTerminal {
    std::string_view name;  // empty: not identified
    TerminalTraits traits;
};

KnownTerminal IdentifyTerminal(const TerminalAnswers& answers);

}  // namespace tintlab
