/*
 * Decides from plain values, such as TERM, terminfo strings and window size, whether the colour
 * editor can run on a terminal and how its keys and mouse are to be handled. The functions keep no
 * state between calls and need no order: the caller gathers the facts and acts on the answers.
 * Family tests on TERM share one prefix match, so a variant name is treated like its base name.
 */
#include "console/unix/TerminalDecisions.h"

#include <cstdio>
#include <cstring>

#include "base/EscapedText.h"

namespace tintlab {

namespace {

// TERM of a family: its name alone, or followed by '-' or '.' and a variant
// (xterm-256color, screen.xterm-256color).
bool OfFamily(const char* term, const char* family) {
    const std::size_t n = std::strlen(family);
    // Reading term[n] stays within the string because the first n characters have just matched.
    // The check on it keeps "st" from matching "sterm".
    return std::strncmp(term, family, n) == 0 && (term[n] == '\0' || term[n] == '-' || term[n] == '.');
}

// Terminals that report mouse buttons in the SGR form, or pass them on.
// clang-format off
constexpr const char* kMouseFamilies[] = {
    "xterm", "screen", "tmux", "rxvt", "putty", "mintty", "alacritty", "kitty",
    "foot", "st", "wezterm", "konsole", "gnome", "vte", "iterm2", "mlterm",
};
// clang-format on

}  // namespace

// Null, empty or non-digit text gives 50, while "0" is accepted as no wait.
int KeyWaitMilliseconds(const char* escdelay) {
    constexpr int kDefault = 50;
    constexpr int kLongest = 10000;
    if (escdelay == nullptr || *escdelay == '\0') return kDefault;
    long value = 0;
    for (const char* p = escdelay; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return kDefault;
        value = value * 10 + (*p - '0');
        // Capping inside the loop keeps value from overflowing on long digit strings. It also ends
        // the scan, so "99999x" gives 10000 although "12x" gives 50.
        if (value > kLongest) return kLongest;
    }
    return static_cast<int>(value);
}

// Leaves message empty when nothing stands in the way; otherwise the first failing test supplies
// the text. size must be at least 1, as the terminator is written unconditionally.
void FullScreenProblem(const TerminalFacts& facts, const char* program, char* message, std::size_t size) {
    message[0] = '\0';
    // TERM comes from outside: shown with its control characters as \xNN.
    char term[kEscapedTextSize];
    EscapeText(facts.term != nullptr ? facts.term : "", term, sizeof term);
    if (!facts.inputIsTerminal || !facts.outputIsTerminal) {
        std::snprintf(message, size, "%s: the colour editor needs a terminal, but standard %s is not one", program,
                      !facts.inputIsTerminal ? "input" : "output");
    } else if (facts.term == nullptr || *facts.term == '\0') {
        std::snprintf(message, size, "%s: TERM is not set, so the terminal type is unknown", program);
    } else if (std::strcmp(facts.term, "dumb") == 0) {
        std::snprintf(message, size, "%s: the colour editor cannot run on a dumb terminal (TERM=dumb)", program);
    } else if (!facts.terminfoFound) {
        std::snprintf(message, size, "%s: unknown terminal type \"%s\" (no terminfo entry)", program, term);
    } else if (facts.colours == ColourMode::Monochrome) {
        std::snprintf(message, size, "%s: the colour editor needs a colour terminal; TERM=%s has no colours",
                      program, term);
    } else if (!LargeEnough(facts.columns, facts.rows)) {
        SmallWindowProblem(program, facts.columns, facts.rows, message, size);
    }
}

bool ReportsMouseButtons(const char* term, const char* kmous) {
    // This comes before the kmous test, so a linux terminal is refused whatever its terminfo entry
    // says.
    if (term == nullptr || *term == '\0' || OfFamily(term, "linux")) return false;
    if (kmous != nullptr && (std::strcmp(kmous, "\x1b[<") == 0 || std::strcmp(kmous, "\x1b[M") == 0)) return true;
    for (const char* family : kMouseFamilies) {
        if (OfFamily(term, family)) return true;
    }
    return false;
}

bool MouseHoldsLoneEscape(const char* term, const TerminalTraits* known) {
    // What is known of the actual terminal outranks TERM, even when it says false.
    if (known != nullptr) return known->holdsLoneEscape;
    return term != nullptr && OfFamily(term, "screen");
}

bool KeyLooksLikeReport(std::string_view sequence) {
    return sequence == "\x1b[M" || sequence == "\x1b[I" || sequence == "\x1b[O";
}

// Copies capability without its delays: "ab$<5*>c" becomes "abc". Returns false with out emptied
// when the result and its terminator do not fit.
bool StripPadding(const char* capability, char* out, std::size_t size) {
    std::size_t n = 0;
    for (const char* p = capability; *p != '\0';) {
        if (p[0] == '$' && p[1] == '<') {
            // A delay in milliseconds, tenths allowed, then '*' (per line
            // affected) and '/' (mandatory) in any order.
            const char* q = p + 2;
            bool digits = false;
            for (; *q >= '0' && *q <= '9'; ++q) digits = true;
            if (*q == '.') {
                for (++q; *q >= '0' && *q <= '9'; ++q) digits = true;
            }
            while (*q == '*' || *q == '/') ++q;
            // Without a digit or the closing '>', as in "$<>", the text is no delay and is copied
            // as it stands.
            if (digits && *q == '>') {
                p = q + 1;
                continue;
            }
        }
        if (n + 1 >= size) {
            if (size > 0) out[0] = '\0';
            return false;
        }
        out[n++] = *p++;
    }
    // Reached with size 0 only when nothing had to be copied; there is no room even for the
    // terminator.
    if (size == 0) return false;
    out[n] = '\0';
    return true;
}

}  // namespace tintlab
