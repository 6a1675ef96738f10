/*
 * Checks the decisions behind a full-screen program on a Unix terminal: how long to wait after
 * Esc, whether the editor can run there, how a notice is broken into lines, whether to ask for
 * mouse reports, and which bytes a capability really sends. The functions take plain values, such
 * as the text of TERM or a struct of facts, so the tests open no terminal. Cases sit in tables
 * that a loop walks through, and a failure is labelled with its input or name. Text results go
 * into buffers of the caller with their size, and some cases make that room too small on purpose.
 */
#include "console/unix/TerminalDecisions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tintlab {
namespace {

// A whole number is taken as milliseconds, zero included, and a huge one is cut to 10000 instead
// of overflowing. Unset, empty, negative or with letters behind it ("12ms"), the value counts as
// not given and the wait is 50.
TEST(TerminalDecisions, KeyWaitFollowsEscdelay) {
    // clang-format off
    const std::pair<const char*, int> cases[] = {
        {nullptr, 50}, {"", 50}, {"0", 0}, {"25", 25}, {"1000", 1000},
        {"99999999999999999999", 10000}, {"-5", 50}, {"12ms", 50},
    };
    // clang-format on
    for (auto [value, expected] : cases) {
        EXPECT_EQ(KeyWaitMilliseconds(value), expected) << (value ? value : "(unset)");
    }
}

// The order of the checks is part of the result: the "input" case also has a null TERM, yet the
// message must speak of standard input. An empty message means that the editor can run. The
// literal "vt\x9b" "2J" is in two pieces because a hex escape takes in every hex digit behind it,
// the 2 included.
TEST(TerminalDecisions, FullScreenProblemNamesTheFirstThingMissing) {
    // 80x25 is just large enough: the same facts with 24 rows are refused.
    const TerminalFacts good{true, true, "xterm", true, ColourMode::Sixteen, 80, 25};
    struct Case {
        const char* name;
        TerminalFacts facts;
        const char* message;
    };
    // Changes a copy, so that a case differs from the good facts just in what its lambda sets and
    // leaves nothing behind for the next one.
    auto with = [&](auto change) {
        TerminalFacts f = good;
        change(f);
        return f;
    };
    // clang-format off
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
        // TERM comes from outside: it never reaches the terminal raw.
        {"unknown, with controls", with([](TerminalFacts& f) { f.term = "x\x1b]0;t\a"; f.terminfoFound = false; }),
         "p: unknown terminal type \"x\\x1B]0;t\\x07\" (no terminfo entry)"},
        {"no colours, with controls",
         with([](TerminalFacts& f) { f.term = "vt\x9b" "2J"; f.colours = ColourMode::Monochrome; }),
         "p: the colour editor needs a colour terminal; TERM=vt\\x9B2J has no colours"},
    };
    // clang-format on
    for (const Case& c : cases) {
        char message[256];
        // The "p" is the program's name, which the expected messages carry in front of the colon.
        FullScreenProblem(c.facts, "p", message, sizeof message);
        EXPECT_EQ(std::string(message), c.message) << c.name;
    }
}

// Blanks at the start of a line and at its end are dropped, those between two words on one line
// are kept: "lead  and" with its two blanks is 4 + 2 + 3 = 9 wide and just fits in 9. Text of
// blanks alone gives no line, and neither does a width of 0.
TEST(TerminalDecisions, WrapWordsBreaksBetweenWords) {
    const std::string notice =
        "TintLab needs a window of at least 80x25; this one is 30x25. Please make it larger.";
    // clang-format off
    const struct {
        std::string text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {notice, 30, {"TintLab needs a window of at", "least 80x25; this one is", "30x25. Please make it larger."}},
        {notice, 79, {"TintLab needs a window of at least 80x25; this one is 30x25. Please make it", "larger."}},
        {notice, 200, {notice}},
        {"abc def", 7, {"abc def"}},
        {"abc def", 6, {"abc", "def"}},
        {"abc def", 3, {"abc", "def"}},
        {"  lead  and   trail  ", 9, {"lead  and", "trail"}},
        // A word longer than a line is cut: there is no other way.
        {"TintLab needs", 4, {"Tint", "Lab", "need", "s"}},
        {"ab", 1, {"a", "b"}},
        {"", 10, {}},
        {"   ", 10, {}},
        {"abc", 0, {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        TextLine lines[100];
        const int count = WrapWords(c.text, c.width, lines, 100);
        std::vector<std::string> got;
        // A line is a start and a length within the text passed in, so the text must outlive the
        // lines; the words are cut out here to compare them.
        for (int i = 0; i < count; ++i) got.push_back(c.text.substr(lines[i].start, lines[i].length));
        EXPECT_EQ(got, c.lines) << c.width << ": " << c.text;
    }
    TextLine two[2];
    // At width 10 the notice needs more than two lines. The count returned is that of the lines
    // stored, so a caller can loop up to it without leaving its array.
    EXPECT_EQ(WrapWords(notice, 10, two, 2), 2) << "no more lines than there is room for";
}

// No TERM means no mouse, whatever kmous says, and the linux names are refused even with a kmous
// that would do. Otherwise a kmous of exactly ESC [ < or ESC [ M is enough for a name nobody
// knows, such as "weird". Without kmous the name must be a known family, alone or followed by "-"
// or ".": "xterm-kitty" counts as xterm, "xtermish" does not.
TEST(TerminalDecisions, MouseButtonsWhereTerminfoOrTermSaysSoButNotOnTheLinuxConsole) {
    struct Case {
        const char* term;
        const char* kmous;
        bool reports;
    };
    const Case cases[] = {
        // As the terminfo entries have it.
        {"xterm-256color", "\x1b[<", true},
        {"xterm", "\x1b[<", true},
        {"screen-256color", "\x1b[M", true},
        {"tmux-256color", "\x1b[M", true},
        {"rxvt-unicode", "\x1b[M", true},
        {"putty", "\x1b[<", true},
        {"konsole", "\x1b[<", true},
        {"linux", "\x1b[M", false},
        {"linux-16color", "\x1b[M", false},
        {"vt220", "", false},
        {"ansi", "", false},
        // An entry without kmous: the family decides.
        {"xterm-kitty", "", true},
        {"screen.xterm-256color", "", true},
        {"tmux", nullptr, true},
        {"foot", "", true},
        {"st", "", true},
        {"xtermish", "", false},
        {"stterm", "", false},
        {"vt100", nullptr, false},
        // kmous of another kind, and no TERM at all.
        {"weird", "\x1b[<0", false},
        {"weird", "\x1b[<", true},
        {"", "\x1b[<", false},
        {nullptr, "\x1b[<", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReportsMouseButtons(c.term, c.kmous), c.reports) << (c.term ? c.term : "(unset)");
    }
}

// What the terminal says of itself comes first: "screen" with the traits of tmux does not hold
// Esc, "xterm-256color" with those of screen does. The name in TERM decides just when known is
// null, and then "screen" must be the whole name or end at "-" or ".", so "screenish" is not taken
// for it.
TEST(TerminalDecisions, NoMouseWhereALoneEscWouldBeHeld) {
    // The two sets of traits share their second flag and differ in the first and third, so the
    // second cannot be what the answer depends on.
    constexpr TerminalTraits kScreen{false, true, true};
    constexpr TerminalTraits kTmux{true, true, false};
    struct Case {
        const char* term;
        const TerminalTraits* known;  // null: the terminal did not say who it is
        bool holds;
    };
    const Case cases[] = {
        // GNU screen's names, until the terminal says it is another.
        {"screen", nullptr, true},
        {"screen-256color", nullptr, true},
        {"screen.xterm-256color", nullptr, true},
        {"screen", &kTmux, false},
        {"screen-256color", &kScreen, true},
        // What the terminal says wins over TERM.
        {"xterm-256color", &kScreen, true},
        {"xterm-256color", nullptr, false},
        {"screenish", nullptr, false},
        {nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MouseHoldsLoneEscape(c.term, c.known), c.holds) << (c.term ? c.term : "(unset)")
                                                                  << (c.known == &kTmux ? " tmux"
                                                                      : c.known         ? " screen"
                                                                                        : "");
    }
}

// The forms of wsvt25, netbsd6 and crt (smacs, rmacs, flash) and the
// corner cases of the syntax.
TEST(TerminalDecisions, PaddingIsLeftOutOfWhatIsSent) {
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"\x1b(0$<2>", "\x1b(0"},           {"\x1b(B$<4>", "\x1b(B"},
        {"\x1b[?5h$<200/>\x1b[?5l", "\x1b[?5h\x1b[?5l"},
        {"$<1.5*>x$<3/*>y", "xy"},          {"$<.5>x", "x"},
        {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"}, {"$$<3>", "$"},
        // Not padding: no digits, no end, another character inside.
        {"$<>x", "$<>x"},                   {"a$<5", "a$<5"},
        {"$<5x>", "$<5x>"},                 {"$<*>", "$<*>"},
        {"", ""},                           {"\x1b[?1049h", "\x1b[?1049h"},
    };
    // clang-format on
    for (auto [capability, sent] : cases) {
        char out[64];
        EXPECT_TRUE(StripPadding(capability, out, sizeof out)) << capability;
        EXPECT_EQ(std::string(out), sent) << capability;
    }
    // Room for three characters and the ending null: ESC ( 0 fits exactly once its padding is
    // gone, though the capability as written has seven characters.
    char small[4];
    EXPECT_TRUE(StripPadding("\x1b(0$<2>", small, sizeof small)) << "the padding takes no room";
    EXPECT_FALSE(StripPadding("\x1b[?5h", small, sizeof small));
    // Four characters would fill the buffer and leave the null no place, so this counts as too
    // long.
    EXPECT_FALSE(StripPadding("\x1b[5h", small, sizeof small)) << "no room for the end";
    // The first call left ESC ( 0 in the buffer, so finding it empty shows that a refused call
    // clears it. A caller that sends it all the same sends nothing.
    EXPECT_EQ(std::string(small), "") << "nothing half sent";
}

// F1 of cons25 and scoansi, F3 and Page Up of xterm-sco, F5 of wy75; the
// usual keys and a longer string that only begins like a report do not count.
TEST(TerminalDecisions, KeysThatReadLikeMouseOrFocusReports) {
    // clang-format off
    const std::pair<const char*, bool> cases[] = {
        {"\x1b[M", true},  {"\x1b[I", true},  {"\x1b[O", true},
        {"\x1bOP", false}, {"\x1b[5~", false}, {"\x1b[OF", false}, {"\x1b[<", false}, {"\x1b[", false},
    };
    // clang-format on
    for (auto [sequence, looksLike] : cases) EXPECT_EQ(KeyLooksLikeReport(sequence), looksLike) << sequence + 1;
}

}  // namespace
}  // namespace tintlab
