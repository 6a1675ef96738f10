// The programs on the terminals users have, under the signals and faults
// that reach them there.
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Fixtures.h"
#include "Programs.h"

namespace tintlab::e2e {
namespace {

using namespace std::chrono_literals;

// How a colour is expected to reach the screen. Exact compares RGB values, the others compare
// palette indexes, and the two 8-colour kinds differ in what becomes of a bright background: blink
// in Ansi8, the dark colour in Ansi8Steady.
enum class Palette { Exact, Fixed256, Ansi16, Ansi8, Ansi8Steady };

// The entry of xterm's fixed palette (16 to 255) nearest to a colour.
int Nearest256(const Rgb& c) {
    // Entries 16 to 231 are a 6x6x6 cube, numbered 16 + 36r + 6g + b over these levels. Entry 67
    // gives n = 51, so the steps are 1, 2 and 3 and the colour is 95, 135, 175. From 232 on follow
    // 24 greys, from 8 to 238 in steps of 10.
    static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    int best = 16;
    long bestDistance = -1;
    for (int i = 16; i < 256; ++i) {
        const int n = i - 16;
        Rgb entry = i < 232 ? Rgb{std::uint8_t(kLevels[n / 36]), std::uint8_t(kLevels[n / 6 % 6]),
                                  std::uint8_t(kLevels[n % 6])}
                            : Rgb{std::uint8_t(8 + 10 * (i - 232)), std::uint8_t(8 + 10 * (i - 232)),
                                  std::uint8_t(8 + 10 * (i - 232))};
        // The squared distance is enough, since only the order counts. For a grey of 170 the
        // cube's 175 is 75 away and the ramp's 168 only 12, so the answer is 248.
        const long d = long(entry.r - c.r) * (entry.r - c.r) + long(entry.g - c.g) * (entry.g - c.g) +
                       long(entry.b - c.b) * (entry.b - c.b);
        // The negative start value lets the first entry in. After that only a strictly nearer one
        // replaces it, so a tie keeps the lower index.
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Takes fg and bg as the two halves of a text attribute, 0 to 15 each. The checks do not stop the
// test, so one run reports each mismatch, with where naming the terminal and the cell.
void ExpectColours(const ShownCell& c, int fg, int bg, Palette palette, const std::string& where) {
    switch (palette) {
    case Palette::Exact:
        EXPECT_EQ(c.foreground, kVga[fg]) << where;
        EXPECT_EQ(c.background, kVga[bg]) << where;
        break;
    case Palette::Fixed256:
        // The nearest fixed entry, which themes do not change.
        EXPECT_EQ(c.foregroundIndex, Nearest256(kVga[fg])) << where;
        EXPECT_EQ(c.backgroundIndex, Nearest256(kVga[bg])) << where;
        break;
    case Palette::Ansi16:
        EXPECT_EQ(c.foregroundIndex, AnsiColour(fg)) << where;
        EXPECT_EQ(c.backgroundIndex, AnsiColour(bg)) << where;
        break;
    case Palette::Ansi8:
        // With eight colours the brightness bit (8) travels apart from the hue: foreground 9 is
        // expected as colour 1 in bold, background 8 as colour 0 with blink.
        EXPECT_EQ(c.foregroundIndex, AnsiColour(fg & 7)) << where;
        EXPECT_EQ(c.bold, fg >= 8) << where;
        EXPECT_EQ(c.backgroundIndex, AnsiColour(bg & 7)) << where;
        EXPECT_EQ(c.blink, bg >= 8) << where << ": the Linux console shows blink as a bright background";
        break;
    case Palette::Ansi8Steady:
        // Other 8-colour terminals blink where asked to: a bright background
        // shows dark instead. A blank shows no foreground.
        if (c.text != " ") {
            EXPECT_EQ(c.foregroundIndex, AnsiColour(fg & 7)) << where;
            EXPECT_EQ(c.bold, fg >= 8) << where;
        }
        EXPECT_EQ(c.backgroundIndex, AnsiColour(bg & 7)) << where;
        EXPECT_FALSE(c.blink) << where;
        break;
    }
}

class TerminalsE2E : public ::testing::TestWithParam<Program> {};

// Runs the whole path from editor to statement once for each environment. The text and line
// drawing checks are the same for all of them, so the LANG=C cases must draw real lines too; only
// the colours depend on the palette.
TEST_P(TerminalsE2E, EachTerminalShowsTheColoursItCan) {
    struct Case {
        std::vector<std::string> env;
        Palette palette;
    };
    const Case cases[] = {
        {{"TERM=xterm-256color", "COLORTERM=truecolor"}, Palette::Exact},
        {{"TERM=xterm-256color", "COLORTERM=24bit", "LANG=C"}, Palette::Exact},
        {{"TERM=xterm-256color", "COLORTERM"}, Palette::Fixed256},
        {{"TERM=screen-256color", "COLORTERM"}, Palette::Fixed256},
        {{"TERM=tmux-256color", "COLORTERM", "LANG=C"}, Palette::Fixed256},
        {{"TERM=xterm", "COLORTERM"}, Palette::Ansi16},
        {{"TERM=xterm", "COLORTERM", "LANG=C"}, Palette::Ansi16},
        {{"TERM=linux", "COLORTERM"}, Palette::Ansi8},
        {{"TERM=linux", "COLORTERM", "LANG=C"}, Palette::Ansi8},
        // NetBSD's console entries pad the alternate character set ($<2>).
        {{"TERM=wsvt25", "COLORTERM", "LANG=C"}, Palette::Ansi8Steady},
        {{"TERM=netbsd6", "COLORTERM", "LANG=C"}, Palette::Ansi8Steady},
        {{"TERM=crt", "COLORTERM", "LANG=C"}, Palette::Ansi8Steady},
        {{"TERM=mlterm", "COLORTERM", "LANG=C"}, Palette::Ansi8Steady},
    };
    for (const Case& c : cases) {
        std::string where;
        for (const auto& e : c.env) where += e + " ";
        // Slot 1 white on light grey, slot 2 light blue on a bright background.
        PtySession s(Launch(GetParam().path, {"127", "57", "10", "11", "14", "12", "48", "7"}, c.env));
        ASSERT_TRUE(s.WaitForText("Current work area: Border colour (#127=$7F)")) << where << s.ScreenText();
        EXPECT_EQ(s.RowText(2), " ┌ Current Settings ──┐┌ Today at a Glance ──┐┌ Pending Outbound Mail ────────┐")
            << where << ": line drawing, never mojibake";
        // The N of "Node:" (a blank shows no foreground).
        ExpectColours(s.Cell(2, 1), 15, 7, c.palette, where + "(2,1)");
        // Argument 57 is 0x39, so foreground 9 on background 3. In the 8-colour palettes that is
        // colour 1 in bold on colour 3, without blink.
        ExpectColours(s.Cell(3, 3), 9, 3, c.palette, where + "(3,3)");
        ExpectColours(s.Cell(1, 25), 7, 0, c.palette, where + "status line");

        // Down adds 16, one step in the background half: 0x7F becomes 0x8F. This sets bit 7, on
        // which the programs differ.
        s.Press(EmulatorKey::Down);  // slot 1: light grey to black background
        ASSERT_TRUE(s.WaitForText("(#143=$8F)")) << where;
        // Where bit 7 means a bright background, the palette's own rule applies. On the Linux
        // console that rule already expects blink, so it serves both kinds of program. Elsewhere
        // the DOS program has to ask for real blinking, even on the terminals of Ansi8Steady.
        if (GetParam().os2 || c.palette == Palette::Ansi8) {
            ExpectColours(s.Cell(2, 1), 15, 8, c.palette, where + "after Down");
        } else {
            EXPECT_TRUE(s.Cell(2, 1).blink) << where << ": bit 7 blinks on tintlab-dos";
        }
        s.Press(EmulatorKey::Escape);
        ASSERT_TRUE(s.WaitForText("[y/N]?")) << where;
        s.Send("n");
        EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << where;
        // The statement has the arguments in decimal, with only the first changed by the Down
        // above (127 + 16 = 143).
        EXPECT_EQ(s.RowText(2), "Colors 143 57 10 11 14 12 48 7") << where;
        EXPECT_TRUE(ModesEqual(s.Modes(), s.ModesBefore())) << where;
        EXPECT_EQ(s.Output().find("$<"), std::string::npos) << where << ": terminfo padding sent as text";
    }
}

TEST_P(TerminalsE2E, LargerTerminalAndResizing) {
    SessionOptions options = Launch(GetParam().path, {"/XE1"});
    options.columns = 100;
    options.rows = 30;
    PtySession s(options);
    ASSERT_TRUE(s.WaitForText("Current work area: Border colour"));
    // Cells are given as column, row. The corner in column 80 shows that the picture keeps its
    // size in a terminal of 100 columns; column 81 and row 26 are the first outside it.
    EXPECT_EQ(s.Cell(80, 23).text, "┘");
    EXPECT_TRUE(s.Cell(81, 1).defaultBackground) << "the rest is blank";
    EXPECT_TRUE(s.Cell(1, 26).defaultBackground);

    // One column short of the minimum, to test the limit itself.
    s.Resize(79, 25);
    ASSERT_TRUE(s.WaitForText("at least 80x25; this one is 79x25")) << s.ScreenText();
    // The effect can be seen only after the next resize, when the status line names the second
    // work area. Had the key been dropped, it would still name the border.
    s.Press(EmulatorKey::PageDown);  // keys still work while the notice shows
    s.Resize(80, 25);
    ASSERT_TRUE(s.WaitForText("Current work area: Current Settings window")) << s.ScreenText();
    EXPECT_EQ(s.RowText(9), "┌ Recent Activity ─────────────────────────────────────────────────────────────┐");
    EXPECT_EQ(s.Cell(1, 1).background, kVga[7]) << "painted again in full";
    s.Press(EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?"));
    s.Send("n");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
}

TEST_P(TerminalsE2E, SlowInputStillGivesWholeKeys) {
    PtySession s(Launch(GetParam().path, {}, {"ESCDELAY=200"}));
    ASSERT_TRUE(s.WaitForText("Border colour (#112=$70)"));
    // Each gap is 40 ms, well within the 200 ms allowed after Esc, so the three bytes must count
    // as one key and raise the attribute from 112 to 113.
    for (const char* part : {"\x1b", "[", "C"}) {  // Right, a byte at a time
        s.Send(part);
        std::this_thread::sleep_for(40ms);
    }
    ASSERT_TRUE(s.WaitForText("Border colour (#113=$71)")) << s.ScreenText();
    // Had the Esc been taken alone, the rest of the sequence could turn up as typed text.
    EXPECT_EQ(s.ScreenText().find("[C"), std::string::npos);
    // The other side of the wait: an Esc with nothing after it must count as a key once the delay
    // is over. The limit of 2 s leaves ample room above 200 ms.
    const auto start = std::chrono::steady_clock::now();
    s.Send("\x1b");
    ASSERT_TRUE(s.WaitForText("[y/N]?"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "a lone Esc still ends the editor";
    s.Send("n");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
}

// A slow link: ESCDELAY raised as the README advises, and a cursor key whose
// bytes come further apart than the default wait. The key is one key, and
// the editor stays.
TEST_P(TerminalsE2E, ARaisedEscDelayKeepsAKeyWhoseBytesComeSlowly) {
    PtySession s(Launch(GetParam().path, {}, {"ESCDELAY=3000"}));
    ASSERT_TRUE(s.WaitForText("Border colour (#112=$70)"));
    s.Send("\x1b");
    std::this_thread::sleep_for(300ms);  // six times the default wait
    s.Send("[C");
    ASSERT_TRUE(s.WaitForText("Border colour (#113=$71)")) << s.ScreenText();
    // An Esc taken as a key of its own would have left the editor and brought up the question.
    EXPECT_EQ(s.ScreenText().find("[y/N]"), std::string::npos) << "the editor stays";
    s.Send("\x1b");  // a lone Esc, after the longer wait
    // This wait has to outlast the 3000 ms that the program holds a lone Esc.
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
    s.Send("n");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
}

// Twelve runs, four signals in three phases, share one directory and its file, so damage done by
// one run would show in the later ones as well.
TEST_P(TerminalsE2E, EndingSignalsInEveryPhaseRestoreTheTerminalAndKeepFiles) {
    // In the order a user meets them: a later phase is reached through the earlier ones. Failure
    // messages show the number, 0 to 2.
    enum Phase { Editor, Question, Prompt };
    const TempDirectory dir;
    WriteBytes(dir / "keep.cfg", "old content\r\n");
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        for (Phase phase : {Editor, Question, Prompt}) {
            const std::string where = std::string(strsignal(sig)) + " phase " + std::to_string(phase);
            SessionOptions options = Launch(GetParam().path);
            options.directory = dir.Path();
            PtySession s(options);
            ASSERT_TRUE(s.WaitForText("Current work area")) << where;
            if (phase != Editor) {
                s.Send("\x1b");
                ASSERT_TRUE(s.WaitForText("[y/N]?")) << where;
            }
            if (phase == Prompt) {
                s.Send("y");
                ASSERT_TRUE(s.WaitForText("Please enter a file name:")) << where;
                // The name of the existing file, typed without Enter: nothing is confirmed yet, so
                // the signal must leave the old content alone.
                s.Send("keep.cfg");
                ASSERT_TRUE(s.WaitForText("name: keep.cfg")) << where;
            }
            s.Signal(sig);
            const int status = s.WaitExit();
            // The program must die of the signal itself, not exit with a status of its own after
            // cleaning up, so that its parent can tell what ended it.
            ASSERT_TRUE(WIFSIGNALED(status)) << where << ": " << Describe(status);
            EXPECT_EQ(WTERMSIG(status), sig) << where;
            EXPECT_TRUE(ModesEqual(s.Modes(), s.ModesBefore())) << where;
            EXPECT_FALSE(s.AltScreen()) << where;
            EXPECT_TRUE(s.CursorVisible()) << where;
            // The exact list also rules out a temporary file left behind.
            EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"keep.cfg"}) << where;
            EXPECT_EQ(ReadFile(dir / "keep.cfg"), "old content\r\n") << where;
        }
    }
}

TEST_P(TerminalsE2E, StoppedByAJobControlShellAndContinued) {
    SessionOptions options = Launch("/bin/bash", {"--norc", "--noprofile", "-i"}, {"PS1=$ "});
    // An interactive bash writes its prompt and its job messages to stderr, and the waits below
    // read both from the screen.
    options.stderrToTerminal = true;
    PtySession shell(options);
    ASSERT_TRUE(shell.WaitForText("$"));
    shell.Send(std::string(GetParam().path) + " /XE5\r");
    ASSERT_TRUE(shell.WaitForText("Current work area: Border colour")) << shell.ScreenText();

    // What Ctrl-Z would send, had the editor not taken the key for itself.
    ASSERT_NE(StopShellJob(shell), 0);
    // The shell reports this once the job has stopped, so the checks that follow see the terminal
    // as the program left it.
    ASSERT_TRUE(shell.WaitForText("Stopped")) << shell.ScreenText();
    EXPECT_FALSE(shell.AltScreen()) << "the shell's screen while stopped";
    EXPECT_TRUE(shell.CursorVisible());

    shell.Send("fg\r");
    // The alternate screen can be there before anything is drawn on it, so the wait also asks for
    // the status line.
    ASSERT_TRUE(shell.WaitUntil([&] {
        return shell.AltScreen() && shell.RowText(25).find("Border colour") != std::string::npos;
    })) << shell.ScreenText();
    EXPECT_EQ(shell.RowText(23),
              "└───────────────────────────────────────────────────────────┴──────────────────┘")
        << "the screen comes back whole";
    // Shows that input works again after the stop: the arrow arrives as a key and raises 112 to
    // 113.
    shell.Press(EmulatorKey::Right);
    ASSERT_TRUE(shell.WaitForText("(#113=$71)")) << shell.ScreenText();
    shell.Press(EmulatorKey::Escape);
    ASSERT_TRUE(shell.WaitForText("[y/N]?"));
    shell.Send("n");
    // The shell's prompt must start the row right after the answer, so the program ends its last
    // line itself.
    ASSERT_TRUE(shell.WaitForText("[y/N]? n\n$")) << shell.ScreenText();
    shell.Send("exit\r");
    EXPECT_NE(shell.WaitExit(), -1);
}

TEST_P(TerminalsE2E, DroppedLinkWhileTheNameIsTypedWritesNothing) {
    const TempDirectory dir;
    SessionOptions options = Launch(GetParam().path);
    options.directory = dir.Path();
    PtySession s(options);
    ASSERT_TRUE(s.WaitForText("Current work area"));
    s.Send("\x1b");
    ASSERT_TRUE(s.WaitForText("[y/N]?"));
    s.Send("y");
    ASSERT_TRUE(s.WaitForText("Please enter a file name:"));
    s.Send("half.cfg");
    ASSERT_TRUE(s.WaitForText("name: half.cfg"));
    // Closing the master hangs up the terminal: the program can get SIGHUP and finds its input at
    // an end or failing.
    s.CloseMaster();
    // How it ends is left open; it only has to be gone within five seconds, not go on reading a
    // dead terminal.
    EXPECT_NE(s.WaitExit(5s), -1) << "ends without spinning";
    // No Enter was sent, so neither the half-typed name nor a temporary file may exist.
    EXPECT_TRUE(DirectoryEntries(dir.Path()).empty());
}

// Each test above runs once for each entry of kPrograms, so a program added there must pass them
// all.
INSTANTIATE_TEST_SUITE_P(Programs, TerminalsE2E, ::testing::ValuesIn(kPrograms), ProgramTestName);

}  // namespace
}  // namespace tintlab::e2e
