/*
 * Checks how a colour mode is chosen for a terminal and which SGR sequences then show a PC
 * attribute in that mode. The first tests fill a ColourFacts from a table row and compare the
 * decided mode, and whether or what to ask the terminal, with the row. The later ones start from a
 * mode, an attribute and the meaning of bit 7, and compare the bytes sent. Tables pin down chosen
 * values, while two loops over all 256 attributes hold general rules, one of them by matching two
 * separate ways of describing the same colours. No state is shared between the tests.
 */
#include "console/ansi/ColourMode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tintlab {
namespace {

// The rows fix an order of precedence. A terminal without colours stays Monochrome even with
// COLORTERM set; then COLORTERM counts, then terminfo, and last the terminal's answer. The
// spelling and the number must match exactly: "TRUECOLOR" in capitals and 16777215 colours both
// leave the question open.
TEST(ColourMode, DecidedFromTheEnvironmentTerminfoAndTheAnswer) {
    constexpr auto kNone = ColourAnswer::None;
    constexpr auto kYes = ColourAnswer::DirectColour;
    constexpr auto kNo = ColourAnswer::NoDirectColour;
    constexpr bool kAsk = true;
    constexpr bool kDirect = true;
    struct Case {
        const char* term;
        const char* colorterm;
        // In these rows -1 gives Monochrome whatever the name, while -2 leaves it to the name:
        // "xterm" and "linux" still get colours, "vt220" and an empty name do not.
        int colours;
        bool direct;  // terminfo RGB or Tc
        ColourAnswer answer;
        ColourMode expected;
        bool ask;  // whether to ask the terminal (without its answer yet)
    };
    // An answer of "no" gives the same mode as no answer: "xterm-256color" is Palette256 with
    // either and TrueColour only with a "yes". The name matters too where terminfo says 8: "xterm"
    // gets Sixteen, "mlterm" EightSteady.
    const Case cases[] = {
        // COLORTERM forces direct colour, whatever terminfo says.
        {"xterm-256color", "truecolor", 256, false, kNone, ColourMode::TrueColour, false},
        {"xterm", "24bit", 8, false, kNone, ColourMode::TrueColour, false},
        {"tmux-256color", "truecolor", 256, false, kNo, ColourMode::TrueColour, false},
        {"linux", "truecolor", 8, false, kNone, ColourMode::TrueColour, false},
        {"dumb", "truecolor", -1, false, kNone, ColourMode::Monochrome, false},
        {"", "24bit", -2, false, kYes, ColourMode::Monochrome, false},
        // terminfo: the *-direct entries and entries with RGB or Tc.
        {"xterm-direct", "", 16777216, kDirect, kNone, ColourMode::TrueColour, false},
        {"xterm-direct", "", 16777216, false, kNone, ColourMode::TrueColour, false},
        {"xterm-256color", "", 256, kDirect, kNone, ColourMode::TrueColour, false},
        {"xterm", "", 8, kDirect, kNone, ColourMode::TrueColour, false},
        {"xterm-direct", "", 16777215, false, kNone, ColourMode::Palette256, kAsk},
        {"xterm-256color", "TRUECOLOR", 256, false, kNone, ColourMode::Palette256, kAsk},
        // The terminal's answer decides where nothing else does.
        {"xterm-256color", "", 256, false, kNone, ColourMode::Palette256, kAsk},
        {"xterm-256color", "", 256, false, kYes, ColourMode::TrueColour, kAsk},
        {"xterm-256color", "", 256, false, kNo, ColourMode::Palette256, kAsk},
        {"tmux-256color", "", 256, false, kYes, ColourMode::TrueColour, kAsk},
        {"xterm-16color", "", 16, false, kNone, ColourMode::Sixteen, kAsk},
        {"xterm-16color", "", 16, false, kYes, ColourMode::TrueColour, kAsk},
        {"xterm", "", 8, false, kNone, ColourMode::Sixteen, kAsk},
        {"xterm", "", -2, false, kYes, ColourMode::TrueColour, kAsk},
        {"xterm-color", "", 8, false, kNo, ColourMode::Sixteen, kAsk},
        {"kitty", "yes", 256, false, kYes, ColourMode::TrueColour, kAsk},
        // 8-colour entries are asked too; where only 8 remain, a bright
        // background is never blink (EightSteady) but on the Linux console.
        {"mlterm", "", 8, false, kNone, ColourMode::EightSteady, kAsk},
        {"mlterm", "", 8, false, kYes, ColourMode::TrueColour, kAsk},
        {"ansi", "", 8, false, kNo, ColourMode::EightSteady, kAsk},
        // Never asked, and an answer changes nothing: GNU screen, the Linux
        // console and terminals without colours.
        {"screen-256color", "yes", 256, false, kNone, ColourMode::Palette256, false},
        {"screen-256color", "", 256, false, kYes, ColourMode::Palette256, false},
        {"screen.xterm-256color", "", 256, false, kYes, ColourMode::Palette256, false},
        {"screen", "", 8, false, kYes, ColourMode::EightSteady, false},
        {"linux-16color", "", 16, false, kYes, ColourMode::Sixteen, false},
        {"linux", "", 8, false, kYes, ColourMode::Eight, false},
        {"linux", "", -2, false, kNone, ColourMode::Eight, false},
        {"xterm-mono", "", -1, false, kYes, ColourMode::Monochrome, false},
        {"vt100", "", -1, false, kNone, ColourMode::Monochrome, false},
        {"vt220", "", -2, false, kNone, ColourMode::Monochrome, false},
        {"dumb", "", -1, kDirect, kYes, ColourMode::Monochrome, false},
    };
    for (const Case& c : cases) {
        ColourFacts facts;
        facts.term = c.term;
        facts.colorterm = c.colorterm;
        facts.terminfoColours = c.colours;
        facts.terminfoDirect = c.direct;
        facts.answer = c.answer;
        // The rows have no names, so a failure is told apart by the facts printed here.
        SCOPED_TRACE(testing::Message()
                     << "TERM=" << c.term << " COLORTERM=" << c.colorterm << " colors#" << c.colours
                     << (c.direct ? " RGB" : "") << " answer " << static_cast<int>(c.answer));
        EXPECT_EQ(DecideColourMode(facts), c.expected);
        // The answer is taken out again because the question is decided before the terminal has
        // replied. The mode has to be checked first: "xterm-256color" with a "yes" expects
        // TrueColour, and without it would give Palette256.
        facts.answer = ColourAnswer::None;
        EXPECT_EQ(ShouldAskForDirectColour(facts), c.ask);
    }
}

// Knowing the terminal can raise the mode above what terminfo promises. For "screen" with 8
// colours, one known to take palette entries gives Palette256, and one known to show direct colour
// gives TrueColour. A palette report lifts "mlterm" from 8 colours to 256 in the same way.
TEST(ColourMode, WhatTheTerminalSaysOfItselfDecidesWhereTerminfoDoesNot) {
    constexpr auto kNone = ColourAnswer::None;
    constexpr auto kYes = ColourAnswer::DirectColour;
    struct Case {
        const char* term;
        int colours;
        ColourAnswer answer;
        bool palette;       // the colours came back as a palette entry
        bool knownDirect;   // an identified terminal that shows direct colour
        bool knownPalette;  // one that takes palette entries
        ColourMode expected;
        Question question;
    };
    // clang-format off
    const Case cases[] = {
        // mlterm reports the question's colour as 38;5;16: 256 colours.
        {"mlterm",                8,   kNone, true,  false, false, ColourMode::Palette256,  Question::Colours},
        {"xterm-256color",        256, kNone, true,  false, false, ColourMode::Palette256,  Question::Colours},
        {"xterm-16color",         16,  kNone, true,  false, false, ColourMode::Palette256,  Question::Colours},
        // VTE, alacritty, tmux by their answers.
        {"xterm-256color",        256, kNone, false, true,  true,  ColourMode::TrueColour,  Question::Colours},
        {"tmux-256color",         256, kNone, false, true,  true,  ColourMode::TrueColour,  Question::Colours},
        // Under GNU screen's names only who it is is asked: tmux shows direct
        // colour, GNU screen the palette, a colour report counts for nothing.
        {"screen",                8,   kNone, false, true,  true,  ColourMode::TrueColour,  Question::Who},
        {"screen",                8,   kNone, false, false, true,  ColourMode::Palette256,  Question::Who},
        {"screen.xterm-256color", 256, kNone, false, false, true,  ColourMode::Palette256,  Question::Who},
        {"screen",                8,   kYes,  true,  false, false, ColourMode::EightSteady, Question::Who},
        // Nothing moves the Linux console, COLORTERM or a *-direct entry.
        {"linux",                 8,   kNone, true,  true,  true,  ColourMode::Eight,       Question::None},
        {"xterm-direct",          16777216, kNone, true, false, true, ColourMode::TrueColour, Question::None},
        {"vt100",                 -1,  kNone, true,  true,  true,  ColourMode::Monochrome,  Question::None},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A new set of facts for each row, so nothing carries over from the row before. COLORTERM,
        // the terminfo flag for direct colour and knownDropsDirect keep their defaults in this
        // test.
        ColourFacts facts;
        facts.term = c.term;
        facts.terminfoColours = c.colours;
        facts.answer = c.answer;
        facts.paletteAnswered = c.palette;
        facts.knownDirect = c.knownDirect;
        facts.knownPalette = c.knownPalette;
        SCOPED_TRACE(testing::Message() << "TERM=" << c.term << " colors#" << c.colours << " palette " << c.palette
                                        << " known " << c.knownDirect << c.knownPalette);
        EXPECT_EQ(DecideColourMode(facts), c.expected);
        // The answers are already filled in here, and the question is still the one the name and
        // terminfo call for: "xterm-256color" known to show direct colour still expects
        // Question::Colours.
        EXPECT_EQ(QuestionFor(facts), c.question);
    }
}

// A multiplexer between program and terminal can make COLORTERM and terminfo promise too much. The
// rows therefore repeat the same environment with different answerers: "screen" with "truecolor"
// and 8 colours is EightSteady while nobody has answered, Palette256 behind GNU screen and
// TrueColour behind tmux.
TEST(ColourMode, ThroughGnuScreenNoDirectColourButWhereTheTerminalSaysItPassesThemOn) {
    constexpr auto kNone = ColourAnswer::None;
    constexpr auto kYes = ColourAnswer::DirectColour;
    // 256 * 256 * 256, the number of colours that the first test takes as direct colour even
    // without the terminfo flag.
    constexpr int kDirect = 16777216;
    // Who answered: nobody (yet), GNU screen 4.9, tmux by XTVERSION, tmux by
    // its attributes alone.
    enum Who { kNobody, kScreen, kTmux, kOldTmux };
    struct Case {
        const char* term;
        const char* colorterm;
        int colours;
        bool rgb;  // terminfo RGB or Tc
        ColourAnswer answer;
        Who who;
        ColourMode expected;
        Question question;  // before any answer
    };
    // clang-format off
    const Case cases[] = {
        // screen hands COLORTERM on from the desktop terminal, and drops 38;2.
        {"screen.xterm-256color", "truecolor", 256, false, kNone, kNobody, ColourMode::Palette256, Question::Who},
        {"screen.xterm-256color", "truecolor", 256, false, kNone, kScreen, ColourMode::Palette256, Question::Who},
        {"screen-256color",       "24bit",     256, false, kNone, kScreen, ColourMode::Palette256, Question::Who},
        {"screen",                "truecolor", 8,   false, kNone, kNobody, ColourMode::EightSteady, Question::Who},
        {"screen",                "truecolor", 8,   false, kNone, kScreen, ColourMode::Palette256, Question::Who},
        {"screen-256color",       "",          256, true,  kNone, kScreen, ColourMode::Palette256, Question::Who},
        {"screen-direct",         "",          kDirect, false, kNone, kNobody, ColourMode::Palette256, Question::Who},
        // Under another name screen is known by its answer; a colour report
        // then came from the terminal behind it.
        {"xterm-256color",        "truecolor", 256, false, kNone, kScreen, ColourMode::Palette256, Question::None},
        {"xterm-direct",          "",          kDirect, true, kNone, kScreen, ColourMode::Palette256, Question::None},
        {"xterm-256color",        "",          256, false, kYes,  kScreen, ColourMode::Palette256, Question::Colours},
        {"xterm",                 "",          8,   false, kYes,  kScreen, ColourMode::Palette256, Question::Colours},
        // tmux passes them on, under its own names and under screen's.
        {"screen",                "truecolor", 8,   false, kNone, kTmux,   ColourMode::TrueColour, Question::Who},
        {"screen",                "",          8,   false, kNone, kTmux,   ColourMode::TrueColour, Question::Who},
        {"screen",                "truecolor", 8,   false, kNone, kOldTmux, ColourMode::Palette256, Question::Who},
        {"tmux-256color",         "truecolor", 256, false, kNone, kNobody, ColourMode::TrueColour, Question::None},
        {"tmux-256color",         "truecolor", 256, false, kNone, kOldTmux, ColourMode::TrueColour, Question::None},
        // Who answered changes nothing where nothing stands between.
        {"xterm-256color",        "truecolor", 256, false, kNone, kOldTmux, ColourMode::TrueColour, Question::None},
    };
    // clang-format on
    for (const Case& c : cases) {
        ColourFacts facts;
        facts.term = c.term;
        facts.colorterm = c.colorterm;
        facts.terminfoColours = c.colours;
        facts.terminfoDirect = c.rgb;
        SCOPED_TRACE(testing::Message()
                     << "TERM=" << c.term << " COLORTERM=" << c.colorterm << " colors#" << c.colours
                     << (c.rgb ? " RGB" : "") << " answer " << static_cast<int>(c.answer) << " who " << c.who);
        // Asked while the facts hold only the environment and terminfo, the state in which the
        // program has to choose its question. Filling in the answers above this line would test
        // something else.
        EXPECT_EQ(QuestionFor(facts), c.question);
        facts.answer = c.answer;
        // A "yes" also counts as a palette report here, so the rows with kYes show that
        // knownDropsDirect outweighs both: "xterm" with 8 colours behind GNU screen ends at
        // Palette256, not TrueColour.
        facts.paletteAnswered = c.answer == kYes;
        // Who answered becomes three flags. Nobody sets none, GNU screen sets knownPalette and
        // knownDropsDirect, tmux sets knownDirect and knownPalette, and kOldTmux sets knownPalette
        // alone. That last one is why "screen" with kOldTmux stays at Palette256.
        facts.knownDirect = c.who == kTmux;
        facts.knownPalette = c.who != kNobody;
        facts.knownDropsDirect = c.who == kScreen;
        EXPECT_EQ(DecideColourMode(facts), c.expected);
    }
}

// An entry of the colour cube is 16 + 36 * red + 6 * green + blue, in steps of 0 to 5. Brown is
// 170, 85, 0: the nearest levels are 175, 95 and 0, steps 3, 1 and 0, so 16 + 108 + 6 = 130.
TEST(ColourMode, NearestXtermPaletteEntriesOfThePcColours) {
    // Computed from the cube levels 0,95,135,175,215,255 and the greys 8+10i.
    const int expected[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
    // The two greys land on the grey ramp, which starts at 232, because it comes closer than the
    // cube: 170 is 2 from the ramp's 168, entry 248, but 5 from the cube's 175. In the same way 85
    // is nearest to 88, entry 240.
    for (int colour = 0; colour < 16; ++colour) {
        EXPECT_EQ(Xterm256Index(static_cast<std::uint8_t>(colour)), expected[colour]) << "PC colour " << colour;
    }
}

// Each call starts from an empty buffer, so the result is the one complete sequence for this
// attribute.
std::string Sgr(std::uint8_t attribute, ColourMode mode, Bit7 bit7) {
    OutputBuffer out;
    AppendSgr(out, attribute, mode, bit7);
    return std::string(out.View());
}

// The low four bits are the foreground and bits 4 to 6 the background; bit 7 either brightens the
// background or blinks. 0xC3 in 16 colours is thus background 12, sent as 101, or background 4
// with blinking, sent as 41 and 5.
TEST(ColourMode, SgrForAttributesInEveryMode) {
    constexpr auto kBright = Bit7::BrightBackground;
    constexpr auto kBlink = Bit7::Blink;
    struct Case {
        std::uint8_t attribute;
        ColourMode mode;
        Bit7 bit7;
        const char* expected;
    };
    // With 8 colours a bright foreground is its dark colour plus bold: 0x1E has foreground 14,
    // which is 8 + 6, so 1 and 33. A bright background has no such substitute in EightSteady, and
    // 0xF8 shows plain 47. Monochrome sends no colours at all: 0x70 becomes reverse, 0x1F bold.
    const Case cases[] = {
        // Attribute 0 is black on black, never the terminal's own colours.
        {0x00, ColourMode::TrueColour, kBright, "\x1b[0;38;2;0;0;0;48;2;0;0;0m"},
        {0x1E, ColourMode::TrueColour, kBright, "\x1b[0;38;2;255;255;85;48;2;0;0;170m"},
        {0x60, ColourMode::TrueColour, kBright, "\x1b[0;38;2;0;0;0;48;2;170;85;0m"},
        {0xF0, ColourMode::TrueColour, kBright, "\x1b[0;38;2;0;0;0;48;2;255;255;255m"},
        {0xF0, ColourMode::TrueColour, kBlink, "\x1b[0;38;2;0;0;0;48;2;170;170;170;5m"},
        {0x07, ColourMode::Palette256, kBright, "\x1b[0;38;5;248;48;5;16m"},
        {0x86, ColourMode::Palette256, kBright, "\x1b[0;38;5;130;48;5;240m"},
        {0x86, ColourMode::Palette256, kBlink, "\x1b[0;38;5;130;48;5;16;5m"},
        // Brown on blue: PC 6 and 1 are ANSI 3 and 4.
        {0x16, ColourMode::Sixteen, kBright, "\x1b[0;33;44m"},
        {0x1F, ColourMode::Sixteen, kBright, "\x1b[0;97;44m"},
        {0x4E, ColourMode::Sixteen, kBlink, "\x1b[0;93;41m"},
        {0xC3, ColourMode::Sixteen, kBright, "\x1b[0;36;101m"},
        {0xC3, ColourMode::Sixteen, kBlink, "\x1b[0;36;41;5m"},
        {0x07, ColourMode::Eight, kBright, "\x1b[0;37;40m"},
        {0x1F, ColourMode::Eight, kBright, "\x1b[0;1;37;44m"},
        {0x9E, ColourMode::Eight, kBright, "\x1b[0;1;33;44;5m"},
        {0x9E, ColourMode::Eight, kBlink, "\x1b[0;1;33;44;5m"},
        {0x1E, ColourMode::Eight, kBlink, "\x1b[0;1;33;44m"},
        // Elsewhere 8 colours blink only where bit 7 means blinking.
        {0x9E, ColourMode::EightSteady, kBright, "\x1b[0;1;33;44m"},
        {0x9E, ColourMode::EightSteady, kBlink, "\x1b[0;1;33;44;5m"},
        {0xF8, ColourMode::EightSteady, kBright, "\x1b[0;1;30;47m"},
        {0x07, ColourMode::Monochrome, kBright, "\x1b[0m"},
        {0x00, ColourMode::Monochrome, kBright, "\x1b[0m"},
        {0x1F, ColourMode::Monochrome, kBright, "\x1b[0;1m"},
        {0x70, ColourMode::Monochrome, kBright, "\x1b[0;7m"},
        {0x71, ColourMode::Monochrome, kBlink, "\x1b[0;7m"},
        {0x87, ColourMode::Monochrome, kBlink, "\x1b[0;5m"},
    };
    for (const Case& c : cases) {
        // The attribute is widened to int because a std::uint8_t would be streamed as a character,
        // and std::dec is restored so that the mode prints in decimal.
        EXPECT_EQ(Sgr(c.attribute, c.mode, c.bit7), c.expected)
            << "attribute 0x" << std::hex << int{c.attribute} << std::dec << ", mode " << static_cast<int>(c.mode)
            << (c.bit7 == kBlink ? ", blink" : ", bright background");
    }
}

// Splits "\x1b[0;a;b;...m" into its numbers; empty when it is not one such sequence.
std::vector<int> Parameters(const std::string& sgr) {
    // The shortest sequence with a number has four bytes, ESC [ 0 m. The length is tested first,
    // so back() is not reached on an empty string.
    if (sgr.size() < 4 || sgr.compare(0, 2, "\x1b[") != 0 || sgr.back() != 'm') return {};
    std::vector<int> numbers;
    // -1 means no digit seen yet, which keeps a parameter of 0 apart from an empty one.
    int current = -1;
    for (std::size_t i = 2; i + 1 < sgr.size(); ++i) {
        const char c = sgr[i];
        if (c >= '0' && c <= '9') {
            // The first digit replaces the -1 and later ones shift it up: "38" goes from -1 to 3
            // to 38.
            current = (current < 0 ? 0 : current * 10) + (c - '0');
        } else if (c == ';' && current >= 0) {
            numbers.push_back(current);
            current = -1;
        } else {
            // An empty parameter ends up here, and so does any other byte. Two sequences in a row
            // are rejected at the first one's "m", which is how a caller can tell that it got
            // exactly one.
            return {};
        }
    }
    // A semicolon right before the closing "m" leaves no number pending, and the sequence is
    // rejected as well.
    if (current < 0) return {};
    numbers.push_back(current);
    return numbers;
}

// Naming both colours after a reset makes a sequence independent of what the terminal showed
// before. The loops cover 2 meanings of bit 7, 5 modes and 256 attributes, 2560 sequences;
// Monochrome is left out because it names no colours.
TEST(ColourMode, EveryAttributeResetsAndSetsBothColours) {
    const ColourMode colourModes[] = {ColourMode::Eight, ColourMode::EightSteady, ColourMode::Sixteen,
                                      ColourMode::Palette256, ColourMode::TrueColour};
    for (const Bit7 bit7 : {Bit7::BrightBackground, Bit7::Blink}) {
        for (const ColourMode mode : colourModes) {
            for (int a = 0; a < 256; ++a) {
                const std::string sgr = Sgr(static_cast<std::uint8_t>(a), mode, bit7);
                const std::vector<int> p = Parameters(sgr);
                SCOPED_TRACE(testing::Message() << "attribute " << a << " mode " << static_cast<int>(mode));
                // An assertion that ends the test, since front() below must not be called on an
                // empty vector.
                ASSERT_FALSE(p.empty()) << "not one SGR sequence";
                EXPECT_EQ(p.front(), 0);
                bool foreground = false, background = false, blink = false;
                for (std::size_t i = 1; i < p.size(); ++i) {
                    // 38 here and 48 below count as colours too: they open the longer forms for
                    // the palette and for direct colour.
                    if ((p[i] >= 30 && p[i] <= 38) || (p[i] >= 90 && p[i] <= 97)) foreground = true;
                    if ((p[i] >= 40 && p[i] <= 48) || (p[i] >= 100 && p[i] <= 107)) background = true;
                    // 38;2;r;g;b has four more numbers and 38;5;n has two; the loop's own step
                    // then moves on to the next parameter. Without the skip the 5 in 38;5;n would
                    // pass for blinking, and a palette index such as 34 for a foreground.
                    if ((p[i] == 38 || p[i] == 48) && i + 1 < p.size())
                        i += p[i + 1] == 2 ? 4 : 2;  // skip the colour's values
                    else if (p[i] == 5)
                        blink = true;
                }
                // The message leaves out the ESC, so that a failure prints the sequence as text
                // and does not recolour the terminal.
                EXPECT_TRUE(foreground && background) << sgr.substr(1);
                // Where bit 7 means a bright background, blinking depends on the mode: for 0x9E,
                // Eight still sends 5 to brighten the background and EightSteady does not. The
                // rule that blinking follows bit 7 is therefore checked for Bit7::Blink alone.
                if (bit7 == Bit7::Blink) {
                    EXPECT_EQ(blink, a >= 0x80) << sgr.substr(1);
                }
            }
        }
    }
}

// One colour's parameter by itself, without ESC, reset or "m". Bright colours in 16-colour form
// count from 90 and 100, with red and blue trading places between PC and ANSI order: background 12
// is 8 + 4, PC 4 is ANSI 1, so 101.
TEST(ColourMode, ColourParametersInEachModesForm) {
    struct Case {
        bool background;
        std::uint8_t colour;
        ColourMode mode;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {false, 0, ColourMode::TrueColour, "38;2;0;0;0"},       {true, 15, ColourMode::TrueColour, "48;2;255;255;255"},
        {false, 6, ColourMode::TrueColour, "38;2;170;85;0"},    {false, 7, ColourMode::Palette256, "38;5;248"},
        {true, 1, ColourMode::Palette256, "48;5;19"},           {false, 6, ColourMode::Sixteen, "33"},
        {false, 14, ColourMode::Sixteen, "93"},                 {true, 1, ColourMode::Sixteen, "44"},
        {true, 12, ColourMode::Sixteen, "101"},                 {false, 4, ColourMode::Eight, "31"},
        {true, 7, ColourMode::Eight, "47"},                     {false, 9, ColourMode::Monochrome, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        char text[kColourParameterSize];
        // The string below is built from the returned length and does not rely on a terminating
        // zero. For Monochrome the length is 0 and the text empty.
        const int length = ColourParameter(text, c.background, c.colour, c.mode);
        EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), c.expected)
            << "colour " << int{c.colour} << " mode " << static_cast<int>(c.mode);
    }
}

// The pen of an attribute, sent from a reset, shows what AppendSgr shows:
// the same parameters, whatever their order.
TEST(ColourMode, PenAgreesWithTheFullSequence) {
    // Monochrome is included here, unlike in the test of both colours, because a pen can also
    // consist of bold, blink or reverse alone.
    const ColourMode modes[] = {ColourMode::Monochrome, ColourMode::Eight,      ColourMode::EightSteady,
                                ColourMode::Sixteen,    ColourMode::Palette256, ColourMode::TrueColour};
    for (const Bit7 bit7 : {Bit7::BrightBackground, Bit7::Blink}) {
        for (const ColourMode mode : modes) {
            for (int a = 0; a < 256; ++a) {
                const auto attribute = static_cast<std::uint8_t>(a);
                const Pen pen = PenFor(attribute, mode, bit7);
                // The full sequence begins with a reset, so the pen's list has to begin with one
                // too, or the two could never match.
                std::vector<std::string> fromPen = {"0"};
                if (pen.bold) fromPen.push_back("1");
                if (pen.blink) fromPen.push_back("5");
                if (pen.reverse) fromPen.push_back("7");
                char text[kColourParameterSize];
                // A colour left at kOwnColour adds no parameter. It has to be skipped before the
                // cast, which would turn the marker into some colour number.
                if (pen.foreground != Pen::kOwnColour) {
                    // ColourParameter fills the array while the arguments are evaluated, before
                    // the new string copies from it, so the same array can serve both colours.
                    fromPen.emplace_back(text, static_cast<std::size_t>(ColourParameter(
                                                   text, false, static_cast<std::uint8_t>(pen.foreground), mode)));
                }
                if (pen.background != Pen::kOwnColour) {
                    fromPen.emplace_back(text, static_cast<std::size_t>(ColourParameter(
                                                   text, true, static_cast<std::uint8_t>(pen.background), mode)));
                }
                // AppendSgr's parameters, a colour's numbers kept together.
                const std::string sgr = Sgr(attribute, mode, bit7);
                std::vector<std::string> fromSgr;
                // Drops the two bytes ESC [ and the final "m", three in all: ESC [ 0 m becomes
                // "0".
                std::string body = sgr.substr(2, sgr.size() - 3);
                // The last part ends at body.size(), which puts start one past it and ends the
                // loop.
                for (std::size_t start = 0; start <= body.size();) {
                    std::size_t end = body.find(';', start);
                    if (end == std::string::npos) end = body.size();
                    std::string part = body.substr(start, end - start);
                    if (part == "38" || part == "48") {
                        // The number behind 38 or 48 tells how many more belong to the colour:
                        // after 2 come three values, so four in all, otherwise two.
                        const int more = body.compare(end + 1, 1, "2") == 0 ? 4 : 2;
                        // Moves the end of the part on by one separator at a time. In
                        // "0;38;5;248;48;5;16" it goes from 4 to 6 to 10, and the part is
                        // "38;5;248". For a colour at the very end the last search finds nothing,
                        // and the end is set to the body's size.
                        for (int i = 0; i < more; ++i) end = body.find(';', end + 1);
                        if (end == std::string::npos) end = body.size();
                        part = body.substr(start, end - start);
                    }
                    fromSgr.push_back(part);
                    start = end + 1;
                }
                // The pen lists bold and blink before the colours, AppendSgr puts blinking last:
                // 0x9E in Eight gives 0, 1, 5, 33, 44 here and 0, 1, 33, 44, 5 there. Sorting
                // removes that difference but keeps duplicates, so a parameter sent twice would
                // still fail.
                std::sort(fromPen.begin(), fromPen.end());
                std::sort(fromSgr.begin(), fromSgr.end());
                EXPECT_EQ(fromPen, fromSgr)
                    << "attribute " << a << " mode " << static_cast<int>(mode) << " " << sgr.substr(1);
            }
        }
    }
}

}  // namespace
}  // namespace tintlab
