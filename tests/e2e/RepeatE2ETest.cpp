// Runs of one glyph are sent as REP only where the terminal showed at start
// that it repeats right: the test plays the terminal and answers the probe
// as terminals that repeat, that do not, and that lose their margin do. The
// program waits for no answer: the frames after it use REP.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "Programs.h"

namespace tintlab::e2e {
namespace {

constexpr std::string_view kProbeEnd = "x\x1b[6n";
const char kStatus[] = "Current work area: Border colour (#112=$70)";

// Whether the program sent a repeat after the probe.
bool Repeated(const PtySession& s) {
    const std::size_t probe = s.Output().find(kProbeEnd);
    const std::string after = s.Output().substr(probe == std::string::npos ? 0 : probe + kProbeEnd.size());
    return std::regex_search(after, std::regex("\x1b\\[[0-9]+b"));
}

class RepeatE2E : public ::testing::TestWithParam<Program> {};

TEST_P(RepeatE2E, RepeatsOnlyWhereTheTerminalShowedItRepeatsRight) {
    struct Case {
        const char* name;
        const char* term;
        const char* answer;  // the terminal's answer to the probe
        bool probed;
        bool repeats;
        bool colourAsked = false;  // COLORTERM unset: the colour question too
    };
    // clang-format off
    const Case cases[] = {
        {"repeats: the letter waits at the margin", "xterm-256color", "\x1b[1;80R", true, true},
        {"no REP: the letter lands in column 78", "xterm-256color", "\x1b[1;79R", true, false},
        {"the margin lost after a repeat", "xterm-256color", "\x1b[2;2R", true, false},
        {"no position report", "xterm-256color", "", true, false},
        {"a report of another row", "xterm-256color", "\x1b[3;80R", true, false},
        {"terminfo without rep: never asked", "screen-256color", "", false, false},
        {"answered in the colour question's wait", "xterm-256color", "\x1b[1;80R\x1bP0$r\x1b\\\x1b[?62;22c", true, true, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::string where = std::string(c.name) + ": ";
        SessionOptions options =
            Launch(GetParam().path, {},
                   {std::string("TERM=") + c.term, c.colourAsked ? "COLORTERM" : "COLORTERM=truecolor"});
        // The terminal behaves as it answers: one that repeats right draws
        // the repeats in front of libvterm; the others are libvterm as it is,
        // which loses its margin after a repeat that ends next to it.
        options.repeats = c.repeats;
        options.silent = true;  // the answers are the test's
        PtySession s(options);
        if (c.probed) {
            const std::string_view last = c.colourAsked ? "\x1b[c" : kProbeEnd;
            ASSERT_TRUE(s.WaitUntil([&] { return s.Output().find(last) != std::string::npos; }))
                << where << "no probe came";
            EXPECT_NE(s.Output().find(kProbeEnd), std::string::npos) << where;
            // A terminal that reports positions first answers the one asked
            // before the alternate screen, on the empty screen's first cell.
            if (*c.answer != '\0') s.Send("\x1b[1;1R");
            s.Send(c.answer);
        }
        ASSERT_TRUE(s.WaitForText(kStatus)) << where << s.ScreenText();
        if (!c.probed) {
            EXPECT_EQ(s.Output().find(kProbeEnd), std::string::npos) << where;
        }
        // The answer comes before the keys, so their frames know it: a
        // window's frame of box lines changes colour.
        s.Press(EmulatorKey::PageDown);
        ASSERT_TRUE(s.WaitForText("Current Settings window (#009=$09)")) << where << s.ScreenText();
        s.Press(EmulatorKey::Right);
        ASSERT_TRUE(s.WaitForText("(#010=$0A)")) << where << s.ScreenText();
        EXPECT_EQ(Repeated(s), c.repeats) << where;
        EXPECT_EQ(PictureDifferences(s, ReadLayout("bt260")), "") << where;
        EXPECT_EQ(s.RowText(25), "Current work area: Current Settings window (#010=$0A)")
            << where << "nothing of the answer taken as a key";
        s.Press(EmulatorKey::Escape);
        ASSERT_TRUE(s.WaitForText("[y/N]?")) << where << s.ScreenText();
        EXPECT_NE(s.ScreenText().find("Colors 112 10 10 11 14 12 48 7"), std::string::npos) << where;
        s.Send("n");
        EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << where;
    }
}

// Over a slow link the probe's answer comes split right after its Esc,
// longer apart than the key wait: it is still the answer, no part of it a
// key (the Esc would leave the editor, the rest land in the shell).
TEST_P(RepeatE2E, AnAnswerSplitAfterItsEscIsNoKey) {
    SessionOptions options = Launch(GetParam().path, {}, {"TERM=xterm-256color", "COLORTERM=truecolor"});
    options.repeats = true;
    options.silent = true;  // the answers are the test's
    PtySession s(options);
    ASSERT_TRUE(s.WaitUntil([&] { return s.Output().find(kProbeEnd) != std::string::npos; })) << "no probe came";
    s.Send("\x1b[1;1R");
    ASSERT_TRUE(s.WaitForText(kStatus)) << s.ScreenText();
    s.Send("\x1b");
    s.Settle(std::chrono::milliseconds(100));
    s.Send("[1;80R");
    s.Settle(std::chrono::milliseconds(100));
    s.Press(EmulatorKey::PageDown);
    ASSERT_TRUE(s.WaitForText("Current Settings window (#009=$09)")) << s.ScreenText();
    s.Press(EmulatorKey::Right);
    ASSERT_TRUE(s.WaitForText("(#010=$0A)")) << s.ScreenText();
    EXPECT_EQ(s.RowText(25), "Current work area: Current Settings window (#010=$0A)") << "no part of it a key";
    EXPECT_EQ(PictureDifferences(s, ReadLayout("bt260")), "");
    EXPECT_TRUE(Repeated(s)) << "the answer said the terminal repeats";
    s.Press(EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
    s.Send("n");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
}

INSTANTIATE_TEST_SUITE_P(Programs, RepeatE2E, ::testing::ValuesIn(kPrograms), ProgramTestName);

}  // namespace
}  // namespace tintlab::e2e
