// What only the Windows console programs, tintlab-os2.exe and tintlab-dos.exe,
// do, run under Wine in a pseudo-terminal and read back through libvterm:
// device names refused as files, file names outside the ANSI code page,
// the mouse as the Windows console reports it, and a crash that gives the
// user's console back. What they share with the Unix programs is in the
// suites built for both (EditorE2ETest.cpp, RunE2ETest.cpp).
//
// Wine shows a Windows console on a Unix terminal itself: it sends the
// active screen buffer as text with the 16 ANSI colours (light grey text
// and a black background as the terminal's own colours), and the console's
// colour table does not reach the terminal. Wine's console keeps the size
// it started with, so resizing is not tried here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Fixtures.h"
#include "Programs.h"
#include "tests/support/UsageText.h"

namespace tintlab::e2e {
namespace {

class WindowsE2E : public EachProgram {};

TEST_P(WindowsE2E, FailedSaveChangesNothingAndSaysWhy) {
    struct Case {
        const char* label;
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"read-only file", "locked.cfg", "Permission denied"},
        {"directory", "folder", "Is a directory"},
        {"device NUL", "NUL", "Not a regular file (a device name)"},
        {"device CON with an extension", "con.cfg", "Not a regular file (a device name)"},
    };
    const std::string old = "; old\r\nColors 1 2 3 4 5 6 7 8\r\n";
    for (const Case& c : cases) {
        TempDirectory dir;
        WriteBytes(dir / "locked.cfg", old);
        ASSERT_EQ(chmod((dir / "locked.cfg").c_str(), 0444), 0);
        ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
        PtySession s(Launch(GetParam(), {}, dir.Path()));
        SaveAs(s, GetParam(), c.name);
        EXPECT_EQ(Describe(s.WaitExit()), "exit 1") << c.label;
        const std::string message = std::string("Could not write \"") + c.name + "\": " + c.reason;
        WaitForRow(s, message);
        const int heading = RowOf(s, kHeading);
        ASSERT_NE(heading, 0) << c.label << "\n" << s.ScreenText();
        EXPECT_EQ(s.RowText(heading + 7), message) << c.label << "\n" << s.ScreenText();
        EXPECT_EQ(ReadFile(dir / "locked.cfg"), old) << c.label;
        EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"folder", "locked.cfg"})) << c.label;
    }
}

// Into a file the usage text is the text alone, line by line with LF as on
// Unix: the page that the console would show, written forward only.
TEST_P(WindowsE2E, UsageTextIntoAFileIsTextAlone) {
    TempDirectory dir;
    const std::string path = dir / "usage.txt";
    SessionOptions options = Launch(GetParam(), {"/?"}, dir.Path());
    options.inChild = [path] {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, 1) < 0) _exit(125);
    };
    PtySession s(options);
    EXPECT_EQ(tintlab::e2e::Describe(s.WaitExit()), "exit 0");
    std::string expected;
    for (const char* row : kUsageRows) expected += std::string(row) + "\n";
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(s.ScreenText().find("Colour configuration program"), std::string::npos) << "nothing on the console";
}

// Names outside the ANSI code page, also beyond the BMP: each is the file's
// own name, never a name with '?' for what the code page lacks (which would
// also have asked for the usage text). One that does not exist is named in
// the one line on stderr: as UTF-8 into a pipe, as its characters on the
// console. (Wine's console gives wide and non-BMP characters cells of its
// own count, which libvterm does not share: that line is read for the
// Greek name.)
TEST_P(WindowsE2E, ConfigurationNamedOutsideTheAnsiCodePage) {
    const struct {
        std::string name;
        bool consoleLineReadable;
    } cases[] = {{"日本.cfg", false}, {"€ü\U0001D11E.cfg", false}, {"Ωμέγα.cfg", true}};
    for (const auto& [name, consoleLineReadable] : cases) {
        TempDirectory dir;
        WriteBytes(dir / name, "; read by its UTF-16 name\r\nColors 1 2 3 4 5 6 7 8 9 10\r\n");
        PtySession s(Launch(GetParam(), {name}, dir.Path()));
        ASSERT_TRUE(s.WaitForText(StatusLine("Border colour", 1))) << name << "\n" << s.ScreenText() << s.Stderr();
        LeaveEditor(s, GetParam());
        Type(s, GetParam(), "n");
        EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << name;
        WaitForRow(s, std::string(kQuestion) + "n");
        EXPECT_NE(RowOf(s, "Colors 1 2 3 4 5 6 7 8 9 10"), 0) << name << "\n" << s.ScreenText();

        const std::string line = "\"no-" + name + "\": No such file or directory";
        PtySession missing(Launch(GetParam(), {"no-" + name}, dir.Path()));
        EXPECT_EQ(Describe(missing.WaitExit()), "exit 1") << name;
        missing.WaitUntil([&] { return ProgramStderr(missing, GetParam()).find('\n') != std::string::npos; },
                          std::chrono::seconds(5));
        EXPECT_NE(missing.Stderr().find(line), std::string::npos) << missing.Stderr();
        EXPECT_EQ(missing.ScreenText().find("Colour configuration program"), std::string::npos) << "no usage text";
        if (!consoleLineReadable) continue;

        SessionOptions options = Launch(GetParam(), {"no-" + name}, dir.Path());
        options.stderrToTerminal = true;
        PtySession onConsole(options);
        EXPECT_EQ(Describe(onConsole.WaitExit()), "exit 1") << name;
        // Wine's console wraps a long line oddly: the name and what follows
        // it stand on one row.
        EXPECT_TRUE(onConsole.WaitForText("\"no-" + name + "\": No such file", std::chrono::seconds(5)))
            << onConsole.ScreenText();
    }
}

// --- the mouse -------------------------------------------------------------

// Wine's console on a Unix terminal makes no mouse event of what the terminal
// reports: it asks the terminal for no reports (it sends no ESC [ ? 1000 h
// when the program asks for mouse input) and takes a report that comes all
// the same as Alt-[ and characters. So the mouse events here come from
// mouse_feeder_windows.exe, which runs the program on its console and writes
// console input records into it as a Windows console reports the mouse, and
// which notes every change of the console's input mode.
constexpr unsigned kMouseInputMode = 0x0010;
constexpr unsigned kQuickEditMode = 0x0040;
constexpr unsigned kExtendedFlags = 0x0080;

// A path as Wine's programs name it (drive Z: is the Unix root).
std::string WinePath(const std::string& path) {
    std::string windows = "Z:" + path;
    for (char& c : windows) c = c == '/' ? '\\' : c;
    return windows;
}

class FedProgram {
public:
    FedProgram(const Program& program, std::vector<std::string> args, const std::string& directory = "") {
        WriteBytes(files_ / "feed", "");
        std::vector<std::string> feederArgs = {WinePath(files_ / "feed"), WinePath(files_ / "modes"),
                                               WinePath(program.path)};
        for (auto& a : args) feederArgs.push_back(std::move(a));
        SessionOptions options = Launch(program, std::move(feederArgs), directory);
        options.argv[1] = TINTLAB_WINDOWS_FEEDER;
        session_ = std::make_unique<PtySession>(options);
    }

    PtySession& Session() { return *session_; }
    // Console input records, written into the input in one call.
    void Feed(const std::string& records) {
        std::ofstream(files_ / "feed", std::ios::app) << records << "\n" << std::flush;
    }
    // The input modes noted: the user's, each one set while the program ran,
    // and the one it left ("user", "mode" and "end" lines).
    std::vector<std::pair<std::string, unsigned>> Modes() const {
        std::vector<std::pair<std::string, unsigned>> modes;
        const std::string text = ReadFile(files_ / "modes");
        // Whole lines only: the feeder may be writing the last one.
        for (std::size_t start = 0, end = text.find('\n'); end != std::string::npos;
             start = end + 1, end = text.find('\n', start)) {
            const std::string line = text.substr(start, end - start);
            const auto space = line.find(' ');
            if (space == std::string::npos) continue;
            modes.emplace_back(line.substr(0, space),
                               static_cast<unsigned>(std::stoul(line.substr(space + 1), nullptr, 16)));
        }
        return modes;
    }
    bool LastMode(const char* kind, unsigned& mode) const {
        const auto modes = Modes();
        for (auto it = modes.rbegin(); it != modes.rend(); ++it) {
            if (it->first == kind) {
                mode = it->second;
                return true;
            }
        }
        return false;
    }
    // Waits until the mode set last shows the mouse reported, or not.
    bool WaitForMouseMode(bool on) {
        return session_->WaitUntil(
            [&] {
                unsigned mode = 0;
                return LastMode("mode", mode) && ((mode & kMouseInputMode) != 0) == on;
            },
            std::chrono::seconds(5));
    }

private:
    TempDirectory files_;
    std::unique_ptr<PtySession> session_;
};

// Mouse events as MOUSE_EVENT_RECORDs: the cell 1-based here, 0-based there.
std::string MouseRecord(int column, int row, unsigned buttons, unsigned flags = 0, unsigned keys = 0) {
    char text[80];
    std::snprintf(text, sizeof text, "m %d %d 0x%X 0x%X 0x%X", column - 1, row - 1, buttons, flags, keys);
    return text;
}
// A press of the first button and its release.
std::string ClickRecords(int column, int row, unsigned keys = 0) {
    return MouseRecord(column, row, 1, 0, keys) + ";" + MouseRecord(column, row, 0, 0, keys);
}
constexpr unsigned kWheelAway = 0x00780000;     // a step of +120: wheel up
constexpr unsigned kWheelTowards = 0xFF880000;  // -120: wheel down
constexpr unsigned kWheeled = 0x0004;
constexpr char kPageDownRecord[] = "k 0x22 0x51 0";
constexpr char kRightRecord[] = "k 0x27 0x4D 0";
constexpr char kEscRecord[] = "k 0x1B 0x01 0x1B";
// A typed character: a letter or digit with its virtual key, others with none.
std::string CharacterRecord(char c) {
    const unsigned key = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<unsigned>(std::toupper(c)) : 0;
    char text[40];
    std::snprintf(text, sizeof text, "k 0x%X 0 0x%X", key, static_cast<unsigned>(c));
    return text;
}

// A cell of a work area: the middle one of its cells in reading order.
// A click on a cell selects the work area that owns it, the wheel pages,
// and every other mouse event is swallowed; the console reports the mouse,
// with quick edit off, only while the editor runs.
TEST_P(WindowsE2E, MouseClickSelectsTheWorkAreaUnderThePointer) {
    const LayoutFixture layout = ReadLayout("xer5");
    FedProgram fed(GetParam(), {"/XE5"});
    PtySession& s = fed.Session();
    ASSERT_TRUE(s.WaitForText(StatusLine("Border colour", 112))) << s.ScreenText() << s.Stderr();
    ASSERT_TRUE(fed.WaitForMouseMode(true));
    unsigned user = 0;
    unsigned editor = 0;
    ASSERT_TRUE(fed.LastMode("user", user));
    ASSERT_TRUE(fed.LastMode("mode", editor));
    EXPECT_EQ(editor & (kQuickEditMode | kExtendedFlags), kExtendedFlags) << std::hex << editor;

    // From the last work area down to the first, so that each click moves.
    for (int slot = 12; slot >= 1; --slot) {
        int column = 0;
        int row = 0;
        CellOfSlot(layout, slot, column, row);
        fed.Feed(ClickRecords(column, row));
        EXPECT_TRUE(s.WaitUntil([&] { return ShowsArea(s, slot); }))
            << "click on (" << column << "," << row << "): " << s.RowText(25);
    }
    fed.Feed(MouseRecord(40, 12, kWheelAway, kWheeled));
    ASSERT_TRUE(s.WaitUntil([&] { return ShowsArea(s, 12); })) << "wheel up: " << s.RowText(25);
    fed.Feed(MouseRecord(40, 12, kWheelTowards, kWheeled));
    ASSERT_TRUE(s.WaitUntil([&] { return ShowsArea(s, 1); })) << "wheel down: " << s.RowText(25);

    // Each followed by Page Down in the same write: the status line shows
    // that the event was read first and changed nothing. Cell (60,4) lies
    // in the highlighted entry, which is work area 7.
    const struct {
        const char* what;
        std::string records;
    } swallowed[] = {
        {"a click on the status line", ClickRecords(10, 25)},
        {"a click in the last cell", ClickRecords(80, 25)},
        {"the right button", MouseRecord(60, 4, 2) + ";" + MouseRecord(60, 4, 0)},
        {"the middle button", MouseRecord(60, 4, 4) + ";" + MouseRecord(60, 4, 0)},
        {"a release alone", MouseRecord(60, 4, 0)},
        {"Shift and a click", ClickRecords(60, 4, 0x0010)},
        {"Ctrl and a click", ClickRecords(60, 4, 0x0008)},
        {"Alt and a click", ClickRecords(60, 4, 0x0002)},
        {"Ctrl and the wheel", MouseRecord(60, 4, kWheelAway, kWheeled, 0x0008)},
        {"motion with the button held", MouseRecord(60, 4, 1, 0x0001) + ";" + MouseRecord(61, 4, 0, 0x0001)},
        {"the wheel sideways", MouseRecord(60, 4, kWheelAway, 0x0008)},
        {"a click off the buffer", ClickRecords(0, 4)},
    };
    int area = 1;
    for (const auto& e : swallowed) {
        fed.Feed(e.records + ";" + kPageDownRecord);
        area = area % 12 + 1;
        EXPECT_TRUE(s.WaitUntil([&] { return ShowsArea(s, area); })) << e.what << ": " << s.RowText(25);
    }
    // A click and Right in one write: Right acts on the work area clicked.
    fed.Feed(ClickRecords(60, 4) + ";" + kRightRecord);
    EXPECT_TRUE(s.WaitUntil([&] { return ShowsArea(s, 7, 49); })) << s.RowText(25);
    EXPECT_TRUE(PictureDifferences(s, layout).empty()) << PictureDifferences(s, layout);

    fed.Feed(kEscRecord);
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
    ASSERT_TRUE(fed.WaitForMouseMode(false));
    fed.Feed(CharacterRecord('n'));
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    WaitForRow(s, "Colors 112 9 10 11 14 12 49 7 7 7 7 7");
    EXPECT_NE(RowOf(s, "Colors 112 9 10 11 14 12 49 7 7 7 7 7"), 0) << s.ScreenText();
    unsigned end = 0;
    ASSERT_TRUE(fed.LastMode("end", end));
    EXPECT_EQ(end, user) << std::hex << "the user's input mode back: " << end << " for " << user;
    EXPECT_FALSE(s.MouseReported()) << "the terminal reports no mouse after the end";
}

// After the editor the console reports no mouse and quick edit is the
// user's again; mouse events that reach the input all the same are
// neither an answer nor part of the name.
TEST_P(WindowsE2E, MouseAtTheQuestionAndThePromptDoesNothing) {
    TempDirectory dir;
    FedProgram fed(GetParam(), {}, dir.Path());
    PtySession& s = fed.Session();
    ASSERT_TRUE(s.WaitForText("Current work area: Border colour")) << s.ScreenText() << s.Stderr();
    ASSERT_TRUE(fed.WaitForMouseMode(true));
    fed.Feed(kEscRecord);
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
    ASSERT_TRUE(fed.WaitForMouseMode(false));
    unsigned user = 0;
    unsigned keys = 0;
    ASSERT_TRUE(fed.LastMode("user", user));
    ASSERT_TRUE(fed.LastMode("mode", keys));
    EXPECT_EQ(keys & kQuickEditMode, user & kQuickEditMode) << std::hex << keys << " for " << user;

    const std::string mouse = ClickRecords(5, 5) + ";" + MouseRecord(5, 5, kWheelAway, kWheeled) + ";" +
                              MouseRecord(5, 5, kWheelTowards, kWheeled);
    fed.Feed(mouse + ";" + CharacterRecord('y'));
    ASSERT_TRUE(s.WaitForText("Please enter a file name:")) << s.ScreenText();
    fed.Feed(mouse + ";" + CharacterRecord('a') + ";" + mouse + ";" + CharacterRecord('b') + ";" + mouse +
             ";k 0x0D 0x1C 0x0D");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    WaitForRow(s, std::string(kPrompt) + "ab");
    EXPECT_NE(RowOf(s, std::string(kQuestion) + "y"), 0) << s.ScreenText();
    EXPECT_NE(RowOf(s, std::string(kPrompt) + "ab"), 0) << s.ScreenText();
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"ab"});
    unsigned end = 0;
    ASSERT_TRUE(fed.LastMode("end", end));
    EXPECT_EQ(end, user) << std::hex << end << " for " << user;
}

// A crash gives the user's buffer back before the crash takes its course
// (under Wine: its debugger's report, then the end of the program).
TEST(WindowsConsoleE2E, CrashInTheFullScreenGivesTheUsersBufferBack) {
    const Program demo{"console_demo_windows.exe", TINTLAB_WINDOWS_DEMO, "", true, Way::Wine};
    ASSERT_TRUE(Present(demo));
    PtySession s(Launch(demo, {}, ""));
    ASSERT_TRUE(s.WaitForText("full screen")) << s.ScreenText() << s.Stderr();
    Type(s, demo, "!");
    const int status = s.WaitExit(std::chrono::seconds(30));
    // The status that Wine's debugger leaves varies (5, or 0): not checked.
    EXPECT_NE(Describe(status), "still running");
    // What the terminal got after the full screen: the user's buffer painted
    // again, with its line, before anything of the crash report.
    const std::string& out = s.Output();
    const std::size_t painted = out.rfind("full screen");
    ASSERT_NE(painted, std::string::npos);
    const std::size_t restored = out.find("before the editor", painted);
    EXPECT_NE(restored, std::string::npos) << out.substr(painted);
    const std::size_t report = out.find("Unhandled exception", painted);
    if (report != std::string::npos) {
        EXPECT_LT(restored, report);
    }
}

// A crash gives the user's input mode back too. (Wine's console refuses to
// raise Ctrl-Break, so the control handler's way out, which gives back the
// same, is not tried here.)
TEST(WindowsConsoleE2E, CrashInTheFullScreenGivesTheInputModeBack) {
    const Program demo{"console_demo_windows.exe", TINTLAB_WINDOWS_DEMO, "", true, Way::Wine};
    FedProgram fed(demo, {});
    PtySession& s = fed.Session();
    ASSERT_TRUE(s.WaitForText("full screen")) << s.ScreenText() << s.Stderr();
    ASSERT_TRUE(fed.WaitForMouseMode(true));
    fed.Feed(CharacterRecord('!'));
    EXPECT_NE(Describe(s.WaitExit(std::chrono::seconds(30))), "still running");
    unsigned user = 0;
    unsigned end = 0;
    ASSERT_TRUE(fed.LastMode("user", user));
    ASSERT_TRUE(fed.LastMode("end", end));
    EXPECT_EQ(end, user) << std::hex << end << " for " << user;
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowsE2E, ::testing::ValuesIn(kPrograms), ProgramTestName);

}  // namespace
}  // namespace tintlab::e2e
