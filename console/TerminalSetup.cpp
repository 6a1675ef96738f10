/*
 * Judges facts that the caller has already gathered: how long to wait after an Esc, and which
 * single reason, if any, keeps the editor from running.
 */
#include "console/TerminalSetup.h"

#include <cstdio>
#include <cstring>

namespace tintlab {

// Only plain digits count: "250" gives 250 and "0" gives 0, while "-5" and "50ms" give the default
// of 50.
int KeyWaitMilliseconds(const char* escdelay) {
    constexpr int kDefault = 50;
    constexpr int kLongest = 10000;
    if (escdelay == nullptr || *escdelay == '\0') return kDefault;
    long value = 0;
    for (const char* p = escdelay; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return kDefault;
        value = value * 10 + (*p - '0');
        // Tested after each digit, so value never passes 100009 and cannot overflow; "99999" gives
        // 10000.
        if (value > kLongest) return kLongest;
    }
    return static_cast<int>(value);
}

// The first failing test supplies the message, and the order matters: term is known to be neither
// null nor empty before strcmp reads it. The size must be at least 1.
void FullScreenProblem(const TerminalFacts& facts, const char* program, char* message, std::size_t size) {
    message[0] = '\0';
    if (!facts.inputIsTerminal || !facts.outputIsTerminal) {
        std::snprintf(message, size, "%s: the colour editor needs a terminal, but standard %s is not one",
                      program, !facts.inputIsTerminal ? "input" : "output");
    } else if (facts.term == nullptr || *facts.term == '\0') {
        std::snprintf(message, size, "%s: TERM is not set, so the terminal type is unknown", program);
    } else if (std::strcmp(facts.term, "dumb") == 0) {
        std::snprintf(message, size, "%s: the colour editor cannot run on a dumb terminal (TERM=dumb)", program);
    } else if (!facts.terminfoFound) {
        std::snprintf(message, size, "%s: unknown terminal type \"%s\" (no terminfo entry)", program, facts.term);
    } else if (facts.colours == ColourMode::Monochrome) {
        std::snprintf(message, size, "%s: the colour editor needs a colour terminal; TERM=%s has no colours",
                      program, facts.term);
    } else if (!LargeEnough(facts.columns, facts.rows)) {
        std::snprintf(message, size, "%s: the colour editor needs a window of at least 80x25; this one is %dx%d",
                      program, facts.columns, facts.rows);
    }
}

}  // namespace tintlab
