// How the programs find out that a terminal shows exact colours where the
// environment does not say: terminfo, and else the terminal's answer to a
// question. The test plays the terminal and answers as a script says; the
// emulator's own answers never reach the program.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "Programs.h"

namespace tintlab::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kColoursRequest = "\x1bP$qm\x1b\\";
constexpr std::string_view kAttributesRequest = "\x1b[c";

// Slot 1, the border, black on brown: #AA5500 where the colours are exact,
// palette entry 130 (#AF5F00) in 256 colours.
const std::vector<std::string> kArguments = {"96", "9", "10", "11", "14", "12", "48", "7"};
const std::vector<unsigned> kSlots = {96, 9, 10, 11, 14, 12, 48, 7};
const char kStatus[] = "Current work area: Border colour (#096=$60)";

// The test plays the terminal: the emulator answers nothing itself.
SessionOptions Playing(SessionOptions options) {
    options.silent = true;
    return options;
}

bool Asked(const PtySession& s) { return s.Output().find(kColoursRequest) != std::string::npos; }

// Plays the terminal: answers with these bytes as soon as the whole
// question has come (its last request asks for the device attributes).
void Answer(PtySession& s, std::string_view answers) {
    ASSERT_TRUE(s.WaitUntil([&] { return s.Output().find(kAttributesRequest) != std::string::npos; }))
        << "no question came";
    if (!answers.empty()) s.Send(answers);
}

// Empty when the screen shows the picture and status line in exact colours
// (exact) or in the nearest entries of the 256-colour palette.
std::string ColourProblems(const PtySession& s, bool exact, bool os2) {
    if (exact) return ColourDifferences(s, ReadLayout("bt260"), kSlots, os2);
    // The N of "Node:": a blank shows no foreground.
    const ShownCell border = s.Cell(2, 1);
    if (border.backgroundIndex == 130 && border.foregroundIndex == 16) return "";
    return "the border shows palette entries " + std::to_string(border.foregroundIndex) + " on " +
           std::to_string(border.backgroundIndex) + ", not 16 on 130";
}

void Leave(PtySession& s, const std::string& where) {
    s.Press(EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << where << s.ScreenText();
    s.Send("n");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << where;
    EXPECT_TRUE(ModesEqual(s.Modes(), s.ModesBefore())) << where;
}

class ColourQueryE2E : public ::testing::TestWithParam<Program> {};

TEST_P(ColourQueryE2E, TheTerminalsAnswerDecidesWhereNothingElseDoes) {
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        const char* answers;  // null: the terminal answers nothing
        bool exact;
    };
    const Case cases[] = {
        {"colours reported back",
         {"TERM=xterm-256color", "COLORTERM"},
         "\x1bP1$r0;38:2::1:2:3m\x1b\\\x1bP0+r524742\x1b\\\x1b[?64;1;2;6;22c",
         true},
        {"RGB reported, on a 16-colour entry",
         {"TERM=xterm", "COLORTERM"},
         "\x1bP0$r\x1b\\\x1bP1+r524742=38\x1b\\\x1b[?1;2c",
         true},
        {"colours from the 256-colour palette, no RGB",
         {"TERM=xterm-256color", "COLORTERM"},
         "\x1bP1$r0;38;5;16m\x1b\\\x1bP0+r524742\x1b\\\x1b[?1;2c",
         false},
        {"only the device attributes", {"TERM=tmux-256color", "COLORTERM"}, "\x1b[?1;2c", false},
        {"no answer at all", {"TERM=xterm-256color", "COLORTERM"}, nullptr, false},
        // Terminals that say who they are (as measured): VTE, alacritty, tmux, konsole.
        {"VTE by its attributes",
         {"TERM=xterm-256color", "COLORTERM"},
         "\x1bP0$r\x1b\\\x1b[>65;7006;1c\x1b[?65;1;9c",
         true},
        {"alacritty by its attributes", {"TERM=xterm-256color", "COLORTERM"}, "\x1b[>0;1700;1c\x1b[?6c", true},
        {"tmux by XTVERSION",
         {"TERM=tmux-256color", "COLORTERM"},
         "\x1b[>84;0;0c\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c",
         true},
        {"konsole by XTVERSION",
         {"TERM=xterm-256color", "COLORTERM"},
         "\x1b[>1;115;0c\x1bP>|Konsole 22.12.3\x1b\\\x1b[?62;22c",
         true},
        // GNU screen under another name: the colour report came from the
        // terminal it runs in, which screen printed the question on.
        {"GNU screen by its attributes, the colours reported from behind it",
         {"TERM=xterm-256color", "COLORTERM"},
         "\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[>83;40900;0c\x1b[?1;2c",
         false},
        {"urxvt, whose attributes every version gives",
         {"TERM=rxvt-unicode-256color", "COLORTERM"},
         "\x1b[>85;95;0c\x1b[?1;2c",
         false},
        // mlterm's 8-colour entry: the colour comes back as a palette entry.
        {"mlterm's palette",
         {"TERM=mlterm", "COLORTERM"},
         "\x1bP1$r0;38;5;16m\x1b\\\x1bP0+r\x1b\\\x1b[?63;1;2;3;4;6;7;15;18;22;29c",
         false},
    };
    for (const Case& c : cases) {
        const std::string where = std::string(c.name) + ": ";
        PtySession s(Playing(Launch(GetParam().path, kArguments, c.environment)));
        Answer(s, c.answers != nullptr ? c.answers : "");
        const auto asked = Clock::now();
        ASSERT_TRUE(s.WaitForText(kStatus, 5s)) << where << s.ScreenText();
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
        std::printf("[ %-10s ] %s: the editor showed after %lld ms\n", GetParam().name, c.name,
                    static_cast<long long>(waited.count()));
        EXPECT_EQ(ColourProblems(s, c.exact, GetParam().os2), "") << where;
        // Nothing of the question or the answers shows.
        EXPECT_EQ(PictureDifferences(s, ReadLayout("bt260")), "") << where;
        EXPECT_EQ(s.RowText(25), kStatus) << where;
        Leave(s, where);
    }
}

TEST_P(ColourQueryE2E, NoQuestionWhereTheEnvironmentOrTerminfoDecides) {
    // A terminfo entry of our own with tmux's Tc flag.
    const TempDirectory terminfo;
    WriteBytes(terminfo / "tc.src", "xterm-tc|xterm with direct colour by Tc,\n\tTc,\n\tuse=xterm-256color,\n");
    const std::string compile = "tic -x -o '" + terminfo.Path() + "' '" + (terminfo / "tc.src") + "'";
    ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
    struct Case {
        std::vector<std::string> environment;
        bool exact;
    };
    const Case cases[] = {
        {{"TERM=xterm-direct", "COLORTERM"}, true},
        {{"TERM=xterm-tc", "COLORTERM", "TERMINFO=" + terminfo.Path()}, true},
        {{"TERM=xterm-256color", "COLORTERM=truecolor"}, true},
        {{"TERM=xterm-256color", "COLORTERM=24bit"}, true},
        {{"TERM=screen-256color", "COLORTERM"}, false},
    };
    for (const Case& c : cases) {
        std::string where;
        for (const auto& e : c.environment) where += e + " ";
        PtySession s(Launch(GetParam().path, kArguments, c.environment));
        ASSERT_TRUE(s.WaitForText(kStatus)) << where << s.ScreenText();
        EXPECT_FALSE(Asked(s)) << where;
        EXPECT_EQ(ColourProblems(s, c.exact, GetParam().os2), "") << where;
        Leave(s, where);
    }
    // The Linux console has 8 colours and is never asked.
    PtySession console(Launch(GetParam().path, kArguments, {"TERM=linux", "COLORTERM"}));
    ASSERT_TRUE(console.WaitForText(kStatus)) << console.ScreenText();
    EXPECT_FALSE(Asked(console));
    Leave(console, "TERM=linux");
}

TEST_P(ColourQueryE2E, KeysTypedWhileTheTerminalIsAskedAreKept) {
    // Right twice and Esc, typed between the answers: the editor takes them
    // after the first frame, and nothing of the answers reaches the prompt.
    const TempDirectory dir;
    SessionOptions options = Launch(GetParam().path, kArguments, {"TERM=xterm-256color", "COLORTERM"});
    options.directory = dir.Path();
    options.silent = true;
    PtySession s(options);
    Answer(s, "\x1b[C\x1bP1$r0;38;2;1;2;3m\x1b\\\x1b[C\x1bP1+r524742\x1b\\\x1b\x1b[?62;22c");
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
    EXPECT_EQ(RowOf(s, "Colors 98 9 10 11 14 12 48 7"), 2) << s.ScreenText();
    s.Send("y");
    ASSERT_TRUE(s.WaitForText("Please enter a file name:")) << s.ScreenText();
    s.Send("out.cfg\r");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << s.ScreenText();
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"out.cfg"});
    EXPECT_EQ(ReadFile(dir / "out.cfg"),
              "; Colour configuration created by TintLab 1.03\r\nColors 98 9 10 11 14 12 48 7\r\n");
    EXPECT_EQ(s.ScreenText().find("524742"), std::string::npos) << s.ScreenText();
}

TEST_P(ColourQueryE2E, ALateAnswerPaintsAgainAndNoPartOfItIsAKey) {
    // Over a slow link the answers come after the first frame, the device
    // attributes split right after their Esc, longer apart than the key wait.
    struct Case {
        const char* name;
        const char* answers;
        bool exact;
    };
    const Case cases[] = {
        {"a late yes", "\x1bP1$r0;38:2::1:2:3m\x1b\\\x1bP0+r524742\x1b\\\x1b[>41;379;0c\x1b", true},
        {"a late no", "\x1bP0$r\x1b\\\x1b", false},
        {"only the split attributes", "\x1b", false},
    };
    for (const Case& c : cases) {
        const std::string where = std::string(c.name) + ": ";
        PtySession s(
            Playing(Launch(GetParam().path, kArguments, {"TERM=xterm-256color", "COLORTERM", "ESCDELAY=20"})));
        Answer(s, "");
        ASSERT_TRUE(s.WaitForText(kStatus)) << where << s.ScreenText();
        EXPECT_EQ(ColourProblems(s, false, GetParam().os2), "") << where;
        s.Send(c.answers);
        // The terminal model's own gap: more than the key wait.
        s.Settle(100ms);
        s.Send("[?64;1;2;6;9;15;16;17;18;21;22;28c");
        EXPECT_TRUE(s.WaitUntil([&] { return ColourProblems(s, c.exact, GetParam().os2).empty(); }, 5s))
            << where << ColourProblems(s, c.exact, GetParam().os2);
        // Still the editor, and its keys still work.
        s.Press(EmulatorKey::Right);
        ASSERT_TRUE(s.WaitForText("Current work area: Border colour (#097=$61)")) << where << s.ScreenText();
        EXPECT_EQ(PictureDifferences(s, ReadLayout("bt260")), "") << where;
        Leave(s, where);
    }
}

// A late answer without the device attributes behind it (they were lost):
// the editor is painted again when the late wait ends, not on their arrival.
TEST_P(ColourQueryE2E, ALateAnswerWithoutItsFenceIsTakenWhenTheWaitEnds) {
    PtySession s(Playing(Launch(GetParam().path, kArguments, {"TERM=xterm-256color", "COLORTERM"})));
    Answer(s, "");
    ASSERT_TRUE(s.WaitForText(kStatus)) << s.ScreenText();
    s.Send("\x1bP1$r0;38:2::1:2:3m\x1b\\");
    s.Settle(200ms);
    EXPECT_EQ(ColourProblems(s, false, GetParam().os2), "") << "painted again before the wait ended";
    EXPECT_TRUE(s.WaitUntil([&] { return ColourProblems(s, true, GetParam().os2).empty(); }, 5s))
        << ColourProblems(s, true, GetParam().os2);
    Leave(s, "a late answer without its fence: ");
}

TEST_P(ColourQueryE2E, UnderScreensNamesTheMouseWaitsForWhoTheTerminalIs) {
    // TERM=screen is GNU screen, which gets no mouse, until the terminal
    // says it is tmux, however late: then the editor asks for the mouse.
    PtySession s(Playing(Launch(GetParam().path, kArguments, {"TERM=screen", "COLORTERM"})));
    ASSERT_TRUE(s.WaitUntil([&] { return s.Output().find("\x1b[>c\x1b[>q\x1b[c") != std::string::npos; }));
    EXPECT_EQ(s.Output().find("\x1bP"), std::string::npos) << "screen is asked only who it is";
    ASSERT_TRUE(s.WaitForText(kStatus)) << s.ScreenText();
    s.Settle(50ms);
    EXPECT_FALSE(s.MouseReported());
    s.Send("\x1b[>84;0;0c\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c");
    ASSERT_TRUE(s.WaitUntil([&] { return s.MouseReported(); })) << "no mouse after tmux said who it is";
    s.Click(30, 3);
    EXPECT_TRUE(s.WaitForText("Current work area: Today at a Glance window")) << s.ScreenText();
    Leave(s, "TERM=screen, tmux late: ");
}

TEST_P(ColourQueryE2E, AnEscAndAKeyWhileAnswersAreAwaitedStayTwoKeys) {
    // The terminal answers nothing; the Esc, which might begin an answer, is
    // held until the next key, which comes later than the key wait: Esc
    // leaves the editor and the key answers the question.
    PtySession s(
        Playing(Launch(GetParam().path, kArguments, {"TERM=xterm-256color", "COLORTERM", "ESCDELAY=20"})));
    Answer(s, "");
    ASSERT_TRUE(s.WaitForText(kStatus)) << s.ScreenText();
    s.Send("\x1b");
    s.Settle(100ms);
    s.Send("n");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << s.ScreenText();
    EXPECT_EQ(RowOf(s, "Colors 96 9 10 11 14 12 48 7"), 2) << s.ScreenText();
}

TEST_P(ColourQueryE2E, KeysInTheSameReadAsTheLastAnswerAreKept) {
    // The device attributes end the wait; what came with them in one write
    // is keys.
    const struct {
        const char* answers;
        const char* status;
    } cases[] = {
        {"\x1b[?64;1;2;6;22c\x1b[C", "Current work area: Border colour (#097=$61)"},
        {"\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[?1;2c\x1b[C\x1b[C", "Current work area: Border colour (#098=$62)"},
        {"\x1b[?6c\x1b[6~", "Current work area: Current Settings window"},
    };
    for (const auto& c : cases) {
        PtySession s(Playing(Launch(GetParam().path, kArguments, {"TERM=xterm-256color", "COLORTERM"})));
        Answer(s, c.answers);
        ASSERT_TRUE(s.WaitForText(c.status)) << c.status << "\n" << s.ScreenText();
        Leave(s, c.status);
    }
}

// Eterm answers the cursor position but never the device attributes: at the
// end it is asked the position alone, and Esc brings the statement as soon
// as that has come, not after the late wait (1.5 s) for attributes that
// never come.
TEST_P(ColourQueryE2E, AtTheEndAttributesThatNeverCameAreNotAwaited) {
    PtySession s(Playing(Launch(GetParam().path, kArguments, {"TERM=Eterm", "COLORTERM=truecolor"})));
    ASSERT_TRUE(s.WaitUntil([&] { return s.Output().find("\x1b[6n") != std::string::npos; }));
    s.Send("\x1b[1;1R");
    ASSERT_TRUE(s.WaitForText(kStatus)) << s.ScreenText();
    // The wait for late answers at the start (1.6 s) runs out unanswered.
    s.Settle(1700ms);
    const std::size_t before = s.Output().size();
    s.Press(EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitUntil([&] { return s.Output().find("\x1b[6n", before) != std::string::npos; }))
        << "the position is asked at the end";
    const auto answered = Clock::now();
    s.Send("\x1b[1;1R");
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
    EXPECT_LT(Clock::now() - answered, 1s) << "the statement waited for the attributes";
    EXPECT_EQ(s.Output().find(kAttributesRequest, before), std::string::npos) << "asked again";
    s.Send("n");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    EXPECT_EQ(RowOf(s, "Colors 96 9 10 11 14 12 48 7"), 2) << s.ScreenText();
}

TEST_P(ColourQueryE2E, ASignalDuringTheWaitRestoresTheTerminal) {
    PtySession s(Playing(Launch(GetParam().path, kArguments, {"TERM=xterm-256color", "COLORTERM"})));
    Answer(s, "");
    s.Signal(SIGTERM);
    const int status = s.WaitExit();
    ASSERT_TRUE(WIFSIGNALED(status)) << Describe(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(ModesEqual(s.Modes(), s.ModesBefore()));
    EXPECT_FALSE(s.AltScreen());
    EXPECT_TRUE(s.CursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Programs, ColourQueryE2E, ::testing::ValuesIn(kPrograms), ProgramTestName);

}  // namespace
}  // namespace tintlab::e2e
