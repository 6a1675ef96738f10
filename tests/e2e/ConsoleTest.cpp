// The terminal console as a user's terminal shows it, through a small
// program that draws with it.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Programs.h"

namespace tintlab::e2e {
namespace {

using namespace std::chrono_literals;

// Each test runs once for every entry of kPrograms, through the instantiation at the end;
// GetParam() gives that entry's demo, name and os2 flag. The fixture holds no state: each test
// launches its own session, so none depends on another.
class ConsoleE2E : public ::testing::TestWithParam<Program> {};

TEST_P(ConsoleE2E, TextStaysInTheTerminalInItsOwnColours) {
    PtySession s(Launch(GetParam().demo, {"text"}));
    const int status = s.WaitExit();
    EXPECT_EQ(Describe(status), "exit 0");
    EXPECT_EQ(s.RowText(1), "line one");
    EXPECT_EQ(s.RowText(2), "line two");
    EXPECT_TRUE(s.Cell(1, 1).defaultForeground);
    EXPECT_TRUE(s.Cell(1, 1).defaultBackground);
    // Cells count from 1, so a 0 left here by a failed query would fail both checks below.
    int column = 0;
    int row = 0;
    s.CursorPosition(column, row);
    // The demo writes a line break between its two lines but none after the second, so the step to
    // row 3 has to come from the console.
    EXPECT_EQ(row, 3) << "the shell's prompt comes below the text";
    EXPECT_EQ(column, 1);
    EXPECT_TRUE(ModesEqual(s.Modes(), s.ModesBefore()));
    EXPECT_EQ(s.Output().find("\x1b[?1049h"), std::string::npos) << "no alternate screen for text";
}

TEST_P(ConsoleE2E, FullScreenShowsExactColoursAndKeys) {
    const Program& p = GetParam();
    // A key wait with room to spare: a loaded machine must not split the
    // sequence below that comes in two parts 15 ms apart.
    PtySession s(Launch(p.demo, {"full"}, {"ESCDELAY=200"}));
    // "keys:" is the last thing the demo draws before its first ReadKey, so once it shows, the
    // cells above can be checked without further waits.
    ASSERT_TRUE(s.WaitForText("keys:")) << s.ScreenText() << s.Stderr();
    EXPECT_TRUE(s.AltScreen());
    EXPECT_FALSE(s.CursorVisible());

    // The demo writes the code page 437 bytes DA C4 C4 BF; the terminal must get them as the
    // matching Unicode line characters.
    EXPECT_EQ(s.RowText(1), "┌──┐ box");
    const ShownCell corner = s.Cell(1, 1);
    // Attribute 0x1E: the low four bits give foreground 14, the next three background 1. In the
    // same way 0x4F on row 2 gives 15 on 4.
    EXPECT_EQ(corner.foreground, kVga[14]);
    EXPECT_EQ(corner.background, kVga[1]);
    EXPECT_EQ(s.Cell(80, 25).background, kVga[1]) << "the clear reaches every cell";
    EXPECT_EQ(s.Cell(1, 2).background, kVga[4]);
    EXPECT_EQ(s.Cell(1, 2).foreground, kVga[15]);
    EXPECT_EQ(s.Cell(1, 3).foreground, kVga[6]) << "brown, not dark yellow";
    EXPECT_EQ(s.Cell(1, 4).foreground, kVga[0]);
    // Attribute 0x00 must be sent as a real black: a terminal's default background may be any
    // colour.
    EXPECT_FALSE(s.Cell(1, 4).defaultBackground) << "black is explicit";
    EXPECT_EQ(s.Cell(1, 4).background, kVga[0]);
    const ShownCell bit7 = s.Cell(1, 5);
    EXPECT_EQ(bit7.foreground, kVga[10]);
    // 0x9A has foreground 10 and a high half of 9. Read as four bits, that is background 9; read
    // as three bits and a flag, it is background 1 with blinking.
    if (p.os2) {
        EXPECT_EQ(bit7.background, kVga[9]) << "bright background";
        EXPECT_FALSE(bit7.blink);
    } else {
        EXPECT_EQ(bit7.background, kVga[1]);
        EXPECT_TRUE(bit7.blink);
    }

    s.Press(EmulatorKey::Up);
    s.Press(EmulatorKey::PageDown);
    s.Send("a\x7f\r");
    // A special key reaches the demo as two reads, 0 and then its code: Up is 0 72, PageDown 0 81.
    // The byte 7F comes back as 8, the code for Backspace.
    ASSERT_TRUE(s.WaitForText("keys: 0 72 0 81 97 8 13")) << s.ScreenText();

    // A sequence whose bytes come apart within the key wait is one key.
    s.Send("\x1b[");
    std::this_thread::sleep_for(15ms);
    s.Send("D");
    // Left is 0 75. Had the first part been taken for a lone Esc, ReadKey would have given 27 and
    // the demo would have ended.
    ASSERT_TRUE(s.WaitForText("13 0 75")) << s.ScreenText();
    s.Send("\x1b[99~x");  // unknown: swallowed
    // The x sent right behind makes the swallowing visible: 120 directly after 75 shows that the
    // unknown sequence gave no key code.
    ASSERT_TRUE(s.WaitForText("0 75 120")) << s.ScreenText();

    const auto start = std::chrono::steady_clock::now();
    s.Send("\x1b");
    const int status = s.WaitExit();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "a lone Esc comes promptly";
    EXPECT_EQ(Describe(status), "exit 0");
    EXPECT_FALSE(s.AltScreen());
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_EQ(s.RowText(1), "bye");
    EXPECT_TRUE(ModesEqual(s.Modes(), s.ModesBefore()));
}

TEST_P(ConsoleE2E, SignalsRestoreTheTerminal) {
    // The signal ends the program, so each one needs a new session.
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) {
        SessionOptions options = Launch(GetParam().demo, {"full"});
        // Several of these signals dump core by default; a limit of zero keeps the runs from
        // leaving core files.
        options.inChild = [] {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
        };
        PtySession s(options);
        ASSERT_TRUE(s.WaitForText("keys:")) << strsignal(sig);
        s.Signal(sig);
        const int status = s.WaitExit();
        // The program must die of the signal itself, so that its parent sees the true cause;
        // tidying up and then calling exit, even with a status like 143, would fail here.
        ASSERT_TRUE(WIFSIGNALED(status)) << Describe(status);
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_FALSE(s.AltScreen()) << strsignal(sig);
        EXPECT_TRUE(s.CursorVisible()) << strsignal(sig);
        EXPECT_TRUE(ModesEqual(s.Modes(), s.ModesBefore())) << strsignal(sig);
    }
}

TEST_P(ConsoleE2E, StopAndContinueGiveTheTerminalBackAndRepaint) {
    // A job, so that the stop is real. The continue comes once the program
    // has stopped, as a shell's fg does: one sent while the stop is still
    // being handled can be lost (the stop discards it).
    SessionOptions options = Launch(GetParam().demo, {"full"});
    options.asJob = true;
    PtySession s(options);
    ASSERT_TRUE(s.WaitForText("keys:"));
    s.StopForeground();
    ASSERT_TRUE(s.WaitUntil([&] { return !s.AltScreen(); })) << "the shell's screen while stopped";
    EXPECT_TRUE(ModesEqual(s.Modes(), s.ModesBefore()));
    // The screen is given back before the process stops, so the wait above does not yet prove the
    // stop.
    ASSERT_TRUE(s.WaitUntil([&] { return s.Stopped(); })) << "stopped";
    s.Signal(SIGCONT);
    // The demo draws its cells once and then sits in ReadKey, so the picture can only come back
    // from what the console itself remembers.
    ASSERT_TRUE(s.WaitUntil([&] { return s.AltScreen() && s.RowText(1) == "┌──┐ box"; })) << s.ScreenText();
    EXPECT_EQ(s.RowText(24), "keys:");
    // A key read correctly after the continue shows that input works again, not just the picture.
    s.Press(EmulatorKey::Right);
    ASSERT_TRUE(s.WaitForText("keys: 0 77"));
    s.Send("\x1b");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
}

TEST_P(ConsoleE2E, WindowSize) {
    {
        // Too small to start: one line on stderr, the terminal untouched.
        SessionOptions small = Launch(GetParam().demo, {"full"});
        small.columns = 70;
        small.rows = 20;
        PtySession s(small);
        // BeginFullScreen fails, Full returns 1, and main passes that on as the exit status.
        EXPECT_EQ(Describe(s.WaitExit()), "exit 1");
        EXPECT_EQ(s.Stderr(), std::string(GetParam().name) +
                                  ": the colour editor needs a window of at least 80x25; this one is 70x20\n");
        EXPECT_EQ(s.Output(), "");
    }
    // Larger: the screen at the top-left; made smaller and larger again.
    SessionOptions large = Launch(GetParam().demo, {"full"});
    large.columns = 100;
    large.rows = 30;
    PtySession s(large);
    ASSERT_TRUE(s.WaitForText("keys:"));
    EXPECT_EQ(s.Cell(80, 25).background, kVga[1]);
    // Column 81 and row 26 are the first cells outside the 80x25 screen; blue there would mean
    // that the clear had filled the whole window.
    EXPECT_TRUE(s.Cell(81, 25).defaultBackground);
    EXPECT_TRUE(s.Cell(1, 26).defaultBackground);
    s.Resize(60, 20);
    ASSERT_TRUE(s.WaitForText("at least 80x25")) << s.ScreenText();
    // Exactly the minimum size is enough for the picture to return, again without a redraw by the
    // demo.
    s.Resize(80, 25);
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(1) == "┌──┐ box"; })) << s.ScreenText();
    EXPECT_EQ(s.RowText(24), "keys:");
    s.Send("\x1b");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
}

TEST_P(ConsoleE2E, NeedsATerminalThatCanShowColours) {
    struct Case {
        // An entry without "=" removes the variable, as the first case's message shows.
        std::vector<std::string> env;
        const char* message;
    };
    const std::string name = GetParam().name;
    // In order: no type at all, a type that can do too little, a known type without colours, and a
    // type without a terminfo entry.
    const Case cases[] = {
        {{"TERM"}, ": TERM is not set, so the terminal type is unknown\n"},
        {{"TERM=dumb"}, ": the colour editor cannot run on a dumb terminal (TERM=dumb)\n"},
        {{"TERM=vt100", "COLORTERM="}, ": the colour editor needs a colour terminal; TERM=vt100 has no colours\n"},
        {{"TERM=no-such-terminal"}, ": unknown terminal type \"no-such-terminal\" (no terminfo entry)\n"},
    };
    for (const Case& c : cases) {
        PtySession s(Launch(GetParam().demo, {"full"}, c.env));
        EXPECT_EQ(Describe(s.WaitExit()), "exit 1") << c.message;
        EXPECT_EQ(s.Stderr(), name + c.message);
        // The refusal must come before any byte is written: on such terminals even a control
        // sequence could show up as stray characters.
        EXPECT_EQ(s.Output(), "") << c.message;
        EXPECT_TRUE(ModesEqual(s.Modes(), s.ModesBefore()));
    }
}

TEST_P(ConsoleE2E, HangUpEndsTheProgram) {
    PtySession s(Launch(GetParam().demo, {"full"}));
    ASSERT_TRUE(s.WaitForText("keys:"));
    // Closing the master side hangs up the terminal: SIGHUP may arrive, and reads no longer bring
    // keys. A key loop that simply tried again would run for ever.
    s.CloseMaster();
    const int status = s.WaitExit(5s);
    // Only the end itself is checked; death by signal and a normal exit both pass.
    EXPECT_NE(status, -1) << "the program ends without spinning";
}

INSTANTIATE_TEST_SUITE_P(Programs, ConsoleE2E, ::testing::ValuesIn(kPrograms), ProgramTestName);

}  // namespace
}  // namespace tintlab::e2e
