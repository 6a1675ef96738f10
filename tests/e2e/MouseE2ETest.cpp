// The mouse in both programs, as a user's terminal reports it: a click on
// the mock-up selects the work area under the pointer, the wheel pages, and
// everything else the mouse sends changes nothing. The reporting is on only
// while the editor runs, and off again on every way out.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "Programs.h"

namespace tintlab::e2e {
namespace {

const char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
const char kMouseOff[] = "\x1b[?1006l\x1b[?1000l";

struct LayoutRun {
    const char* name;
    std::vector<std::string> args;
    int workAreas;
};

const LayoutRun kLayouts[] = {
    {"bt260", {}, 8},
    {"xer1", {"/XE1"}, 10},
    {"xer5", {"/XE5"}, 12},
};

// The last time the program switched the mouse on, it switched it off later.
bool MouseSwitchedOffAfterwards(const std::string& output) {
    const auto on = output.rfind(kMouseOn);
    return on != std::string::npos && output.find(kMouseOff, on) != std::string::npos;
}

class MouseE2E : public ::testing::TestWithParam<Program> {};

// libvterm reports the mouse only once the program has asked for it, and in
// the SGR form only once it has asked for that: a click that selects proves
// both modes set.
TEST_P(MouseE2E, ClickOnEveryWorkAreaOfEveryLayoutSelectsIt) {
    for (const LayoutRun& run : kLayouts) {
        SCOPED_TRACE(run.name);
        const LayoutFixture layout = ReadLayout(run.name);
        PtySession s(Launch(GetParam().path, run.args));
        ASSERT_TRUE(s.WaitForText(StatusLine(1))) << s.ScreenText() << s.Stderr();
        EXPECT_TRUE(s.MouseReported());
        EXPECT_NE(s.Output().find(kMouseOn), std::string::npos);

        // From the last work area down to the first, so that each click moves.
        for (int slot = run.workAreas; slot >= 1; --slot) {
            int column = 0;
            int row = 0;
            CellOfSlot(layout, slot, column, row);
            s.Click(column, row);
            EXPECT_TRUE(s.WaitUntil([&] { return ShowsArea(s, slot); }))
                << "click on (" << column << "," << row << "): " << s.RowText(25);
        }
        const std::vector<unsigned> slots = kBuiltIn;
        const std::string picture = PictureDifferences(s, layout);
        EXPECT_TRUE(picture.empty()) << picture;
        const std::string colours = ColourDifferences(s, layout, slots, GetParam().os2);
        EXPECT_TRUE(colours.empty()) << colours;

        s.Press(EmulatorKey::Escape);
        ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
        s.Send("n");
        EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    }
}

// The wheel pages like Page Up and Page Down; presses off the mock-up, other
// buttons, modifiers, motion and releases change nothing, in either form, and none of their bytes is taken as a
// key. Each report is followed by a key whose result shows that the report was read first.
TEST_P(MouseE2E, WheelPagesAndEveryOtherReportIsSwallowed) {
    SessionOptions options = Launch(GetParam().path, {"/XE5"});
    options.columns = 100;
    options.rows = 30;
    PtySession s(options);
    ASSERT_TRUE(s.WaitForText(StatusLine(1))) << s.ScreenText() << s.Stderr();

    s.Click(40, 12, 4);  // wheel up: the last work area
    ASSERT_TRUE(s.WaitUntil([&] { return ShowsArea(s, 12); })) << s.RowText(25);
    s.Click(40, 12, 5);  // wheel down: past the last, the first
    ASSERT_TRUE(s.WaitUntil([&] { return ShowsArea(s, 1); })) << s.RowText(25);
    s.Click(40, 12, 5);
    ASSERT_TRUE(s.WaitUntil([&] { return ShowsArea(s, 2); })) << s.RowText(25);

    struct Report {
        const char* what;
        std::string bytes;
    };
    // Cell (60,4) lies in the highlighted entry, which is work area 7.
    const Report reports[] = {
        {"a click on the status line", "\x1b[<0;10;25M\x1b[<0;10;25m"},
        {"a click beside the screen", "\x1b[<0;90;4M\x1b[<0;90;4m"},
        {"a click below the screen", "\x1b[<0;60;28M\x1b[<0;60;28m"},
        {"the middle button", "\x1b[<1;60;4M\x1b[<1;60;4m"},
        {"the right button", "\x1b[<2;60;4M\x1b[<2;60;4m"},
        {"a release alone", "\x1b[<0;60;4m"},
        {"Shift and a click", "\x1b[<4;60;4M\x1b[<4;60;4m"},
        {"Alt and a click", "\x1b[<8;60;4M\x1b[<8;60;4m"},
        {"Ctrl and a click", "\x1b[<16;60;4M\x1b[<16;60;4m"},
        {"Ctrl and the wheel", "\x1b[<80;60;4M"},
        {"motion with the button held", "\x1b[<32;60;4M"},
        {"motion without a button", "\x1b[<35;60;4M"},
        {"the wheel sideways", "\x1b[<66;60;4M\x1b[<67;60;4M"},
        {"a ninth button", "\x1b[<128;60;4M\x1b[<128;60;4m"},
        // The X10 form: button, column and row as bytes 32 and up; 'H' (72)
        // and 'P' (80) would be Up and Down if taken as keys. A press below
        // the screen, its release, and the wheel sideways.
        {"an X10 press and release", std::string("\x1b[M") + ' ' + 'H' + 'P' + "\x1b[M" + '#' + 'H' + 'P'},
        {"the X10 wheel sideways", std::string("\x1b[M") + 'b' + '!' + '!'},
        {"a report with too many numbers", "\x1b[<0;60;4;1M"},
        {"a report without numbers", "\x1b[<M"},
    };
    int area = 2;
    for (const Report& r : reports) {
        s.Send(r.bytes);
        s.Press(EmulatorKey::PageDown);
        area = area % 12 + 1;
        EXPECT_TRUE(s.WaitUntil([&] { return ShowsArea(s, area); })) << r.what << ": " << s.RowText(25);
    }

    // A click as terminals send it, straight, still selects.
    s.Send("\x1b[<0;60;4M\x1b[<0;60;4m");
    EXPECT_TRUE(s.WaitUntil([&] { return ShowsArea(s, 7); })) << s.RowText(25);
    const std::string picture = PictureDifferences(s, ReadLayout("xer5"));
    EXPECT_TRUE(picture.empty()) << picture;

    // While the size notice covers the picture, a click (on Current
    // Settings) selects nothing: Right still acts on the highlighted entry.
    s.Resize(79, 25);
    ASSERT_TRUE(s.WaitForText("this one is 79x25")) << s.ScreenText();
    s.Send("\x1b[<0;3;3M\x1b[<0;3;3m");
    s.Press(EmulatorKey::Right);
    s.Press(EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?"));
    s.Send("n");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    EXPECT_NE(s.ScreenText().find("Colors 112 9 10 11 14 12 49 7 7 7 7 7"), std::string::npos)
        << "only the highlighted entry's colour changed: " << s.ScreenText();
}

// After the editor the terminal reports no mouse; a report that comes late
// (sent as the editor ended) is neither an answer nor part of the name.
// Eterm ignores the SGR form and reports in the old X10 form, each byte the
// button, column or row plus 32: the test plays it. Clicks select, the
// wheel pages, and no byte of a report is a key.
TEST_P(MouseE2E, X10ReportsWhereTheTerminalSendsThem) {
    const auto report = [](int button, int column, int row) {
        return std::string("\x1b[M") + static_cast<char>(32 + button) + static_cast<char>(32 + column) +
               static_cast<char>(32 + row);
    };
    const LayoutFixture layout = ReadLayout("bt260");
    PtySession s(Launch(GetParam().path, {}, {"TERM=Eterm", "COLORTERM=truecolor"}));
    ASSERT_TRUE(s.WaitForText(StatusLine(1))) << s.ScreenText() << s.Stderr();
    ASSERT_NE(s.Output().find(kMouseOn), std::string::npos);
    for (int slot = 8; slot >= 1; --slot) {
        int column = 0;
        int row = 0;
        CellOfSlot(layout, slot, column, row);
        s.Send(report(0, column, row) + report(3, column, row));
        ASSERT_TRUE(s.WaitUntil([&] { return ShowsArea(s, slot); }))
            << "click on (" << column << "," << row << "): " << s.RowText(25);
    }
    s.Send(report(64, 40, 12));  // the wheel up: the last work area
    EXPECT_TRUE(s.WaitUntil([&] { return ShowsArea(s, 8); })) << s.RowText(25);
    s.Send(report(65, 40, 12) + report(65, 40, 12));
    EXPECT_TRUE(s.WaitUntil([&] { return ShowsArea(s, 2); })) << s.RowText(25);
    EXPECT_EQ(PictureDifferences(s, layout), "");
    s.Press(EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
    s.Send("n");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    EXPECT_TRUE(MouseSwitchedOffAfterwards(s.Output()));
}

TEST_P(MouseE2E, ClicksAtTheQuestionAndThePromptDoNothing) {
    const TempDirectory dir;
    SessionOptions options = Launch(GetParam().path);
    options.directory = dir.Path();
    PtySession s(options);
    ASSERT_TRUE(s.WaitForText(StatusLine(1))) << s.ScreenText() << s.Stderr();
    s.Press(EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
    EXPECT_FALSE(s.MouseReported());
    EXPECT_TRUE(MouseSwitchedOffAfterwards(s.Output()));

    // In both forms; 'H' (72) as a key would be Up.
    const std::string late = std::string("\x1b[<0;5;5M\x1b[<0;5;5m\x1b[<65;5;5M\x1b[M") + ' ' + 'H' + 'H';
    s.Click(5, 5);  // sends nothing now
    s.Send(late + "y");
    ASSERT_TRUE(s.WaitForText("Please enter a file name:")) << s.ScreenText();
    s.Send("a" + late + "b" + late + "\r");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    EXPECT_NE(s.ScreenText().find("[y/N]? y\n"), std::string::npos) << s.ScreenText();
    EXPECT_NE(s.ScreenText().find("Please enter a file name: ab\n"), std::string::npos) << s.ScreenText();
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"ab"});
}

TEST_P(MouseE2E, ReportingEndsWithTheProgramAndWithAnEndingSignal) {
    for (const int sig : {0, SIGTERM, SIGHUP}) {
        const std::string where = sig == 0 ? "normal end" : strsignal(sig);
        PtySession s(Launch(GetParam().path));
        ASSERT_TRUE(s.WaitForText(StatusLine(1))) << where << s.ScreenText() << s.Stderr();
        ASSERT_TRUE(s.MouseReported()) << where;
        if (sig == 0) {
            s.Press(EmulatorKey::Escape);
            ASSERT_TRUE(s.WaitForText("[y/N]?")) << where;
            s.Send("n");
            EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << where;
        } else {
            s.Signal(sig);
            const int status = s.WaitExit();
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << where << ": " << Describe(status);
        }
        EXPECT_FALSE(s.MouseReported()) << where;
        EXPECT_TRUE(MouseSwitchedOffAfterwards(s.Output())) << where;
        EXPECT_FALSE(s.AltScreen()) << where;
    }
}

// Stopped, the shell gets a terminal that reports no mouse; continued, the
// editor has it again.
TEST_P(MouseE2E, StoppedWithoutTheMouseAndContinuedWithIt) {
    SessionOptions options = Launch("/bin/bash", {"--norc", "--noprofile", "-i"}, {"PS1=$ "});
    options.stderrToTerminal = true;
    PtySession shell(options);
    ASSERT_TRUE(shell.WaitForText("$"));
    shell.Send(std::string(GetParam().path) + " /XE1\r");
    ASSERT_TRUE(shell.WaitForText(StatusLine(1))) << shell.ScreenText();
    ASSERT_TRUE(shell.MouseReported());

    ASSERT_NE(StopShellJob(shell), 0);
    ASSERT_TRUE(shell.WaitForText("Stopped")) << shell.ScreenText();
    EXPECT_FALSE(shell.MouseReported()) << "the shell's terminal while stopped";

    shell.Send("fg\r");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AltScreen() && ShowsArea(shell, 1); })) << shell.ScreenText();
    EXPECT_TRUE(shell.MouseReported());
    shell.Click(3, 2);  // the title of Current Settings: Window border text
    ASSERT_TRUE(shell.WaitUntil([&] { return ShowsArea(shell, 9); })) << shell.RowText(25);
    shell.Press(EmulatorKey::Escape);
    ASSERT_TRUE(shell.WaitForText("[y/N]?"));
    EXPECT_FALSE(shell.MouseReported());
    shell.Send("n");
    ASSERT_TRUE(shell.WaitForText("[y/N]? n\n$")) << shell.ScreenText();
    shell.Send("exit\r");
    EXPECT_NE(shell.WaitExit(), -1);
}

// Where neither terminfo nor TERM speaks of the mouse, or on the Linux
// console, the program asks the terminal for nothing.
TEST_P(MouseE2E, NoReportingWhereTheTerminalHasNone) {
    for (const char* term : {"TERM=linux", "TERM=ansi"}) {
        PtySession s(Launch(GetParam().path, {}, {term, "COLORTERM"}));
        ASSERT_TRUE(s.WaitForText("Current work area: Border colour")) << term << s.ScreenText();
        EXPECT_FALSE(s.MouseReported()) << term;
        EXPECT_EQ(s.Output().find("\x1b[?1000"), std::string::npos) << term;
        EXPECT_EQ(s.Output().find("\x1b[?1006"), std::string::npos) << term;
        s.Press(EmulatorKey::Escape);
        ASSERT_TRUE(s.WaitForText("[y/N]?")) << term;
        s.Send("n");
        EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << term;
        EXPECT_EQ(s.Output().find("\x1b[?1000"), std::string::npos) << term;
    }
}

// On SCO-style terminals F1 is ESC [ M and Page Up ESC [ I, so a report
// would read as keys: a click as F1 and three characters, one of which
// ('M', column 45) is Right. Reporting that another program left on is
// switched off as the editor starts, and the mouse is never asked for.
TEST_P(MouseE2E, ScoKeysKeepEveryReportOff) {
    const TempDirectory dir;
    SessionOptions options = Launch(GetParam().path, {}, {"TERM=scoansi", "COLORTERM"});
    options.directory = dir.Path();
    options.inChild = [] {
        const char left[] = "\x1b[?1000h\x1b[?1004h";
        if (write(STDOUT_FILENO, left, sizeof left - 1) < 0) _exit(127);
    };
    PtySession s(options);
    ASSERT_TRUE(s.WaitForText(StatusLine(1))) << s.ScreenText() << s.Stderr();
    ASSERT_EQ(s.Output().find("\x1b[?1000h\x1b[?1004h"), 0u) << "left on before the program";
    EXPECT_FALSE(s.MouseReported());
    for (const char* off : {"\x1b[?1000l", "\x1b[?1004l"})
        EXPECT_NE(s.Output().find(off), std::string::npos) << off + 1;
    s.Click(45, 17);  // sends nothing now
    s.Press(EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
    EXPECT_NE(s.ScreenText().find(kBuiltInStatement), std::string::npos) << s.ScreenText();
    s.Send("y");
    ASSERT_TRUE(s.WaitForText("Please enter a file name:")) << s.ScreenText();
    s.Send("ab");
    ASSERT_TRUE(s.WaitForText("Please enter a file name: ab")) << s.ScreenText();
    s.Click(45, 17);
    s.Send("cd\r");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"abcd"});
    EXPECT_EQ(s.Output().find(kMouseOn), std::string::npos);
}

// What runs while the program is stopped may switch reporting on again: on
// a SCO terminal it is off again after fg, in the editor and at the prompt.
TEST_P(MouseE2E, ScoKeysKeepReportsOffAfterAStop) {
    SessionOptions options =
        Launch("/bin/bash", {"--norc", "--noprofile", "-i"}, {"PS1=$ ", "TERM=scoansi", "COLORTERM"});
    options.stderrToTerminal = true;
    PtySession shell(options);
    ASSERT_TRUE(shell.WaitForText("$"));
    shell.Send(std::string(GetParam().path) + "\r");
    ASSERT_TRUE(shell.WaitForText(StatusLine(1))) << shell.ScreenText();
    for (const char* phase : {"editor", "prompt"}) {
        // Each step waits for output that comes after what was there.
        std::size_t from = shell.Output().size();
        const auto after = [&](const char* text) {
            return shell.WaitUntil([&] {
                const std::size_t at = shell.Output().find(text, from);
                if (at != std::string::npos) from = at + std::strlen(text);
                return at != std::string::npos;
            });
        };
        ASSERT_NE(StopShellJob(shell), 0) << phase;
        ASSERT_TRUE(after("Stopped")) << phase << shell.ScreenText();
        shell.Send("printf '\\033[?1000h\\033[?1004h'; fg\r");
        ASSERT_TRUE(after("\x1b[?1000h\x1b[?1004h")) << phase;
        ASSERT_TRUE(after("\x1b[?1004l")) << phase << ": switched off again";
        EXPECT_FALSE(shell.MouseReported()) << phase;
        if (std::string(phase) == "editor") {
            ASSERT_TRUE(shell.WaitUntil([&] { return shell.AltScreen() || ShowsArea(shell, 1); })) << phase;
            shell.Press(EmulatorKey::Escape);
            ASSERT_TRUE(shell.WaitForText("[y/N]?")) << shell.ScreenText();
            shell.Send("y");
            ASSERT_TRUE(shell.WaitForText("Please enter a file name:")) << shell.ScreenText();
        }
    }
    shell.Send("\r");  // no name: nothing written
    ASSERT_TRUE(shell.WaitForText("Nothing written")) << shell.ScreenText();
    shell.Send("exit\r");
    EXPECT_NE(shell.WaitExit(), -1);
}

INSTANTIATE_TEST_SUITE_P(Programs, MouseE2E, ::testing::ValuesIn(kPrograms), ProgramTestName);

}  // namespace
}  // namespace tintlab::e2e
