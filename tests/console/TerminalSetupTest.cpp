/*
 * Checks two decisions made before the terminal is used: how long to wait for the rest of a key,
 * and whether the full-screen editor can run. Both work on values passed in, so the cases need
 * neither a real terminal nor a changed environment.
 */
#include "console/TerminalSetup.h"

#include <gtest/gtest.h>

#include <string>

namespace tintlab {
namespace {

TEST(TerminalSetup, KeyWaitFollowsEscdelay) {
    // Unset, empty, negative or partly numeric values fall back to 50, while 0 is a valid wait. A
    // number too large for an int gives the upper limit of 10000.
    const std::pair<const char*, int> cases[] = {
        {nullptr, 50}, {"", 50}, {"0", 0}, {"25", 25}, {"1000", 1000},
        {"99999999999999999999", 10000}, {"-5", 50}, {"12ms", 50},
    };
    for (auto [value, expected] : cases) {
        // A null pointer must not be streamed as text, hence the substitute label.
        EXPECT_EQ(KeyWaitMilliseconds(value), expected) << (value ? value : "(unset)");
    }
}

TEST(TerminalSetup, FullScreenProblemNamesTheFirstThingMissing) {
    const TerminalFacts good{true, true, "xterm", true, ColourMode::Sixteen, 80, 25};
    struct Case {
        const char* name;
        TerminalFacts facts;
        const char* message;
    };
    // Changes a copy, so each case departs from the good facts by its own change alone. The input
    // case also clears term to null: the input is reported first.
    auto with = [&](auto change) {
        TerminalFacts f = good;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"all there", good, ""},
        {"larger is fine", with([](TerminalFacts& f) { f.columns = 200; f.rows = 60; }), ""},
        {"input", with([](TerminalFacts& f) { f.inputIsTerminal = false; f.term = nullptr; }),
         "p: the colour editor needs a terminal, but standard input is not one"},
        {"output", with([](TerminalFacts& f) { f.outputIsTerminal = false; }),
         "p: the colour editor needs a terminal, but standard output is not one"},
        {"unset", with([](TerminalFacts& f) { f.term = ""; }), "p: TERM is not set, so the terminal type is unknown"},
        {"no colours", with([](TerminalFacts& f) { f.term = "vt100"; f.colours = ColourMode::Monochrome; }),
         "p: the colour editor needs a colour terminal; TERM=vt100 has no colours"},
        {"one row short", with([](TerminalFacts& f) { f.rows = 24; }),
         "p: the colour editor needs a window of at least 80x25; this one is 80x24"},
    };
    for (const Case& c : cases) {
        // Not initialised, so even the case without a problem relies on the function to write an
        // empty string.
        char message[256];
        FullScreenProblem(c.facts, "p", message, sizeof message);
        EXPECT_EQ(std::string(message), c.message) << c.name;
    }
}

}  // namespace
}  // namespace tintlab
