// The Windows console programs, tintlab-os2.exe and tintlab-dos.exe, run
// under Wine in a pseudo-terminal and read back through libvterm.
//
// Wine shows a Windows console on a Unix terminal itself: it sends the
// active screen buffer as text with the 16 ANSI colours (light grey text
// and a black background as the terminal's own colours), and the console's
// colour table does not reach the terminal. So the colours compared here are
// the ANSI colour numbers of each cell's text and background; the exact VGA
// palette cannot be seen through Wine. Wine writes light grey text as a full
// colour reset, which takes the background of the cells that follow with
// it: the attributes used here never put light grey text on a background
// other than black. Wine's console keeps the size it started with, so
// resizing is not tried here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Fixtures.h"
#include "tests/support/UsageText.h"

namespace tintlab::e2e {
namespace {

struct WindowsProgram {
    const char* name;
    const char* path;
    bool os2;  // bit 7 a bright background; else shown as steady text over bits 4-6
};

void PrintTo(const WindowsProgram& program, std::ostream* out) { *out << program.name; }

const WindowsProgram kWindowsPrograms[] = {
    {"tintlab-os2.exe", TINTLAB_OS2_PROGRAM, true},
    {"tintlab-dos.exe", TINTLAB_DOS_PROGRAM, false},
};

SessionOptions UnderWine(const WindowsProgram& program, std::vector<std::string> args = {},
                         const std::string& directory = "") {
    SessionOptions options;
    options.argv = {TINTLAB_WINE, program.path};
    for (auto& a : args) options.argv.push_back(std::move(a));
    options.environment = {std::string("WINEPREFIX=") + TINTLAB_WINEPREFIX, "WINEDEBUG=-all", "DISPLAY"};
    options.directory = directory;
    return options;
}

class WindowsE2E : public ::testing::TestWithParam<WindowsProgram> {
protected:
    void SetUp() override {
        struct stat st {};
        ASSERT_EQ(stat(GetParam().path, &st), 0)
            << GetParam().path << " is missing: bash scripts/build-windows.sh";
        ASSERT_EQ(stat(TINTLAB_WINEPREFIX "/system.reg", &st), 0)
            << "no Wine prefix in " TINTLAB_WINEPREFIX ": bash scripts/build-windows.sh --tests";
    }
};

// --- colours as Wine shows them --------------------------------------------

// The ANSI colour number of a PC colour (red and blue change places).
int AnsiColour(int pc) {
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsi[pc & 7] + (pc & 8);
}

struct WineLook {
    int foreground;  // ANSI colour number
    int background;
    friend bool operator==(const WineLook&, const WineLook&) = default;
};

WineLook WineLookOf(unsigned attribute, bool os2) {
    attribute &= 0xFF;
    // tintlab-dos: no blink in the console; bit 7 is left out.
    if (!os2) attribute &= 0x7F;
    return {AnsiColour(static_cast<int>(attribute & 15)), AnsiColour(static_cast<int>(attribute >> 4))};
}

// Wine sends light grey text and a black background either as the
// terminal's own colours or as ANSI 7 and 0: the same to see.
WineLook WineLookOf(const ShownCell& cell) {
    return {cell.defaultForeground ? 7 : cell.foregroundIndex, cell.defaultBackground ? 0 : cell.backgroundIndex};
}

// A blank shows its background alone.
bool ShowsTheSame(const WineLook& a, const WineLook& b, bool blank) {
    return blank ? a.background == b.background : a == b;
}

std::string Describe(const WineLook& look) {
    return "fg " + std::to_string(look.foreground) + " bg " + std::to_string(look.background);
}

std::string WineColourDifferences(const PtySession& s, const LayoutFixture& layout,
                                  const std::vector<unsigned>& slots, bool os2) {
    std::string report;
    int wrong = 0;
    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const int slot = layout.SlotAt(column, row);
            const WineLook wanted = WineLookOf(slots[static_cast<std::size_t>(slot - 1)], os2);
            const ShownCell cell = s.Cell(column, row);
            if (ShowsTheSame(WineLookOf(cell), wanted, cell.text == " ")) continue;
            if (++wrong <= 8) {
                report += "(" + std::to_string(column) + "," + std::to_string(row) + ") slot " +
                          std::to_string(slot) + ": want " + Describe(wanted) + ", got " +
                          Describe(WineLookOf(cell)) + "\n";
            }
        }
    }
    if (wrong > 8) report += "... " + std::to_string(wrong) + " cells in all\n";
    return report;
}

std::string StatusLine(const char* area, unsigned value) {
    char text[96];
    std::snprintf(text, sizeof text, "Current work area: %s (#%03u=$%02X)", area, value, value);
    return text;
}

// --- the editor ------------------------------------------------------------

struct EditorCase {
    const char* label;
    std::vector<std::string> args;
    const char* layout;
    std::vector<unsigned> slots;
    int pageDowns;  // to reach the work area
    EmulatorKey colourKey;
    const char* areaName;
    int slot;
    unsigned newValue;
};

void PrintTo(const EditorCase& c, std::ostream* out) { *out << c.label; }

const EditorCase kEditorCases[] = {
    {"Eight", Numbers(8), "bt260", DistinctThenBuiltIn(8), 6, EmulatorKey::Up, "Reverse video colour", 7, 0x60},
    {"Ten", Numbers(10), "xer1", DistinctThenBuiltIn(10), 9, EmulatorKey::Down, "Window border", 10, 0x71},
    {"Twelve", Numbers(12), "xer5", DistinctThenBuiltIn(12), 11, EmulatorKey::Up, "Received modem data", 12, 0xBE},
    {"Xe1", {"/XE1"}, "xer1", kBuiltIn, 0, EmulatorKey::Right, "Border colour", 1, 113},
};

// Wine's console has the terminal in raw mode only while the program waits
// for a key; what arrives in between is echoed by the terminal. So a key is
// sent, as a user types, once the program waits for it.
void WaitForKeyWait(PtySession& s) {
    s.WaitUntil([&] { return (s.Modes().c_lflag & ECHO) == 0 || !s.Running(); }, std::chrono::seconds(5));
}

void Type(PtySession& s, const std::string& bytes) {
    WaitForKeyWait(s);
    s.Send(bytes);
}

void Type(PtySession& s, EmulatorKey key) {
    WaitForKeyWait(s);
    s.Press(key);
}

// clang-format off
const char* const kAreaNames[] = {
    "Border colour",        "Current Settings window", "Today at a Glance window", "Pending Outbound Mail window",
    "Recent Activity window", "Transfer Status window", "Reverse video colour",    "Pop-Up window colour",
    "Window border text",   "Window border",           "Sent modem data",          "Received modem data",
};
// clang-format on

std::vector<ShownCell> TakeCells(const PtySession& s) {
    std::vector<ShownCell> taken;
    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) taken.push_back(s.Cell(column, row));
    }
    return taken;
}

class WindowsEditorE2E : public ::testing::TestWithParam<std::tuple<WindowsProgram, EditorCase>> {};

TEST_P(WindowsEditorE2E, PictureColoursAndOneWorkAreaRecoloured) {
    const WindowsProgram& program = std::get<0>(GetParam());
    const EditorCase& c = std::get<1>(GetParam());
    const LayoutFixture layout = ReadLayout(c.layout);

    PtySession s(UnderWine(program, c.args));
    const std::string firstStatus = StatusLine("Border colour", c.slots[0]);
    ASSERT_TRUE(s.WaitForText(firstStatus)) << s.ScreenText() << s.Stderr();
    // The whole picture is there once the status line is (one update).
    s.WaitUntil([&] { return PictureDifferences(s, layout).empty(); }, std::chrono::seconds(5));
    EXPECT_FALSE(s.CursorVisible());
    const std::string picture = PictureDifferences(s, layout);
    EXPECT_TRUE(picture.empty()) << picture;
    const std::string colours = WineColourDifferences(s, layout, c.slots, program.os2);
    EXPECT_TRUE(colours.empty()) << colours;
    EXPECT_EQ(s.RowText(25), firstStatus);

    // One key at a time, as a user types: Wine's console has the terminal
    // echo what arrives while the program is not waiting for a key.
    for (int i = 1; i <= c.pageDowns; ++i) {
        Type(s, EmulatorKey::PageDown);
        const std::string status = StatusLine(kAreaNames[i], c.slots[static_cast<std::size_t>(i)]);
        ASSERT_TRUE(s.WaitForText(status)) << s.ScreenText();
    }
    ASSERT_EQ(std::string(kAreaNames[c.slot - 1]), c.areaName);
    const std::vector<ShownCell> before = TakeCells(s);

    Type(s, c.colourKey);
    const std::string changedStatus = StatusLine(c.areaName, c.newValue);
    ASSERT_TRUE(s.WaitForText(changedStatus)) << s.ScreenText();
    std::vector<unsigned> slotsAfter = c.slots;
    slotsAfter[static_cast<std::size_t>(c.slot - 1)] = c.newValue;
    s.WaitUntil([&] { return WineColourDifferences(s, layout, slotsAfter, program.os2).empty(); },
                std::chrono::seconds(5));
    const std::vector<ShownCell> after = TakeCells(s);

    // Every cell of the work area changes where the change shows, and no
    // cell of any other.
    const WineLook oldLook = WineLookOf(c.slots[static_cast<std::size_t>(c.slot - 1)], program.os2);
    const WineLook newLook = WineLookOf(c.newValue, program.os2);
    int changes = 0;
    std::string strays;
    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const std::size_t i = static_cast<std::size_t>((row - 1) * 80 + column - 1);
            const bool blank = before[i].text == " ";
            const bool changed = before[i].text != after[i].text ||
                                 !ShowsTheSame(WineLookOf(before[i]), WineLookOf(after[i]), blank);
            const bool shouldChange =
                layout.SlotAt(column, row) == c.slot && !ShowsTheSame(oldLook, newLook, blank);
            changes += changed ? 1 : 0;
            if (changed != shouldChange && strays.size() < 400) {
                strays += "(" + std::to_string(column) + "," + std::to_string(row) + ") " +
                          (changed ? "changed" : "unchanged") + "; ";
            }
        }
    }
    EXPECT_TRUE(strays.empty()) << "cells of other work areas changed, or of this one not: " << strays;
    EXPECT_GT(changes, 0);
    const std::string coloursAfter = WineColourDifferences(s, layout, slotsAfter, program.os2);
    EXPECT_TRUE(coloursAfter.empty()) << coloursAfter;
    EXPECT_TRUE(PictureDifferences(s, layout).empty()) << PictureDifferences(s, layout);

    // Esc at once: the statement replaces the editor.
    Type(s, EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
    EXPECT_TRUE(s.CursorVisible());
    Type(s, "n");
    EXPECT_EQ(tintlab::e2e::Describe(s.WaitExit()), "exit 0");
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowsEditorE2E,
                         ::testing::Combine(::testing::ValuesIn(kWindowsPrograms),
                                            ::testing::ValuesIn(kEditorCases)),
                         [](const ::testing::TestParamInfo<std::tuple<WindowsProgram, EditorCase>>& p) {
                             return std::string(std::get<0>(p.param).os2 ? "Os2" : "Dos") +
                                    std::get<1>(p.param).label;
                         });

// --- whole runs ------------------------------------------------------------

void LeaveEditor(PtySession& s) {
    if (!s.WaitForText("Current work area:")) {
        const int status = s.WaitExit(std::chrono::seconds(2));
        FAIL() << "no editor; " << tintlab::e2e::Describe(status) << "\n"
               << s.ScreenText() << "stderr: " << s.Stderr();
    }
    Type(s, EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
}

void SaveAs(PtySession& s, const std::string& name) {
    LeaveEditor(s);
    Type(s, "y");
    ASSERT_TRUE(s.WaitForText("Please enter a file name:")) << s.ScreenText();
    Type(s, name + "\r");
}

// Wine's console is a process of its own: what the program wrote last can
// reach the terminal just after the program has ended.
void WaitForRow(PtySession& s, const std::string& text) {
    s.WaitUntil([&] { return RowOf(s, text) != 0; }, std::chrono::seconds(5));
}

TEST_P(WindowsE2E, StatementStaysInTheUsersBufferAfterNo) {
    TempDirectory dir;
    PtySession s(UnderWine(GetParam(), {}, dir.Path()));
    LeaveEditor(s);
    Type(s, "n");
    EXPECT_EQ(tintlab::e2e::Describe(s.WaitExit()), "exit 0");
    WaitForRow(s, std::string(kQuestion) + "n");

    const int heading = RowOf(s, kHeading);
    ASSERT_NE(heading, 0) << s.ScreenText();
    EXPECT_EQ(s.RowText(heading + 1), kBuiltInStatement);
    EXPECT_EQ(s.RowText(heading + 2), "");
    EXPECT_EQ(s.RowText(heading + 3), std::string(kQuestion) + "n");
    for (int row = heading + 4; row <= 25; ++row) EXPECT_EQ(s.RowText(row), "") << "row " << row;
    for (int row = 1; row < heading; ++row) EXPECT_EQ(s.RowText(row), "") << "nothing of the editor is left";
    EXPECT_TRUE(s.Cell(1, heading).defaultForeground) << "in the user's own colours";
    EXPECT_TRUE(s.Cell(1, heading).defaultBackground);
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_TRUE(DirectoryEntries(dir.Path()).empty());
}

TEST_P(WindowsE2E, SavedFileHoldsTheCommentAndTheStatement) {
    const std::string kHandWritten = "; kept by hand\r\nColors 1 2 3 4 5 6 7 8\r\n" + std::string(300, 'x');
    struct Case {
        const char* label;
        std::vector<std::string> args;
        bool fileExists;
        std::string statement;
    };
    const Case cases[] = {
        {"/XE5, new file", {"/XE5"}, false, "Colors 112 9 10 11 14 12 48 7 7 7 7 7"},
        {"ten numbers over a longer file",
         {"31", "46", "60", "75", "90", "105", "112", "7", "13", "97"},
         true,
         "Colors 31 46 60 75 90 105 112 7 13 97"},
    };
    for (const Case& c : cases) {
        TempDirectory dir;
        if (c.fileExists) WriteBytes(dir / "binkley.cfg", kHandWritten);
        PtySession s(UnderWine(GetParam(), c.args, dir.Path()));
        SaveAs(s, "binkley.cfg");
        EXPECT_EQ(tintlab::e2e::Describe(s.WaitExit()), "exit 0") << c.label;
        WaitForRow(s, std::string(kPrompt) + "binkley.cfg");

        const int heading = RowOf(s, kHeading);
        ASSERT_NE(heading, 0) << c.label << "\n" << s.ScreenText();
        EXPECT_EQ(s.RowText(heading + 1), c.statement) << c.label;
        EXPECT_EQ(s.RowText(heading + 3), std::string(kQuestion) + "y") << c.label;
        EXPECT_EQ(s.RowText(heading + 4), kWarning) << c.label;
        EXPECT_EQ(s.RowText(heading + 6), std::string(kPrompt) + "binkley.cfg") << c.label;
        EXPECT_EQ(ReadFile(dir / "binkley.cfg"), SavedFile(c.statement)) << c.label;
        // The file written by hand is kept beside it, and each outcome said.
        std::vector<std::string> entries{"binkley.cfg"};
        int line = heading + 7;
        if (c.fileExists) {
            entries.push_back("binkley.cfg.bak");
            EXPECT_EQ(ReadFile(dir / "binkley.cfg.bak"), kHandWritten) << c.label;
            EXPECT_EQ(s.RowText(line).rfind("Kept the old content as \"", 0), 0u) << s.ScreenText();
            EXPECT_NE(s.RowText(line).find("binkley.cfg.bak\"."), std::string::npos) << s.ScreenText();
            ++line;
        }
        EXPECT_EQ(s.RowText(line), "Wrote \"binkley.cfg\".") << s.ScreenText();
        EXPECT_EQ(DirectoryEntries(dir.Path()), entries) << c.label << ": no temporary file";
    }
}

TEST_P(WindowsE2E, SavingThroughALinkReplacesTheFileBehindIt) {
    TempDirectory dir;
    WriteBytes(dir / "real.cfg", "; old\r\n");
    ASSERT_EQ(symlink("real.cfg", (dir / "link.cfg").c_str()), 0);
    PtySession s(UnderWine(GetParam(), {}, dir.Path()));
    SaveAs(s, "link.cfg");
    EXPECT_EQ(tintlab::e2e::Describe(s.WaitExit()), "exit 0");
    struct stat st {};
    ASSERT_EQ(lstat((dir / "link.cfg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays";
    EXPECT_EQ(ReadFile(dir / "real.cfg"), SavedFile(kBuiltInStatement));
    // The old content is kept beside the file replaced, not beside the link.
    EXPECT_EQ(ReadFile(dir / "real.cfg.bak"), "; old\r\n");
    EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"link.cfg", "real.cfg", "real.cfg.bak"}));
}

TEST_P(WindowsE2E, AHardLinkedFileIsWrittenInPlaceAndStaysOneFile) {
    // A replace would give the name a new file and leave the other name
    // with the old content; as on Unix, the file itself is written.
    for (const bool foreign : {false, true}) {
        SCOPED_TRACE(foreign ? "a foreign file" : "a file of TintLab's");
        TempDirectory dir;
        WriteBytes(dir / "a.cfg", foreign ? "; by hand\r\nColors 1 2 3 4 5 6 7 8\r\nPort 2\r\n"
                                          : SavedFile("Colors 1 2 3 4 5 6 7 8"));
        const std::string old = ReadFile(dir / "a.cfg");
        ASSERT_EQ(link((dir / "a.cfg").c_str(), (dir / "b.cfg").c_str()), 0);
        PtySession s(UnderWine(GetParam(), {}, dir.Path()));
        SaveAs(s, "a.cfg");
        EXPECT_EQ(tintlab::e2e::Describe(s.WaitExit()), "exit 0");
        WaitForRow(s, "Wrote \"a.cfg\".");
        EXPECT_NE(RowOf(s, "Wrote \"a.cfg\"."), 0) << s.ScreenText();
        EXPECT_EQ(ReadFile(dir / "a.cfg"), SavedFile(kBuiltInStatement));
        EXPECT_EQ(ReadFile(dir / "b.cfg"), SavedFile(kBuiltInStatement)) << "the other name sees it";
        struct stat a {};
        struct stat b {};
        ASSERT_EQ(stat((dir / "a.cfg").c_str(), &a), 0);
        ASSERT_EQ(stat((dir / "b.cfg").c_str(), &b), 0);
        EXPECT_EQ(a.st_ino, b.st_ino);
        std::vector<std::string> entries{"a.cfg", "b.cfg"};
        if (foreign) {
            entries.insert(entries.begin() + 1, "a.cfg.bak");
            EXPECT_EQ(ReadFile(dir / "a.cfg.bak"), old);
        }
        EXPECT_EQ(DirectoryEntries(dir.Path()), entries) << "no temporary file";
    }
}

TEST_P(WindowsE2E, FileNameRunsOnToTheNextRowAndTakesAtMost57Characters) {
    std::string name;
    while (name.size() < 57) name += "abcdefghij";
    name.resize(57);
    TempDirectory dir;
    PtySession s(UnderWine(GetParam(), {}, dir.Path()));
    SaveAs(s, name + "Z");
    EXPECT_EQ(tintlab::e2e::Describe(s.WaitExit()), "exit 0");
    WaitForRow(s, name.substr(54));

    // The prompt and the name fill the row's 80 columns and 3 more.
    const int heading = RowOf(s, kHeading);
    ASSERT_NE(heading, 0) << s.ScreenText();
    EXPECT_EQ(s.RowText(heading + 6), kPrompt + name.substr(0, 54)) << s.ScreenText();
    EXPECT_EQ(s.RowText(heading + 7), name.substr(54)) << "the 58th character is not echoed";
    EXPECT_EQ(s.RowText(heading + 8), "Wrote \"" + name + "\".");
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{name});
    EXPECT_EQ(ReadFile(dir / name), SavedFile(kBuiltInStatement));
}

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
        PtySession s(UnderWine(GetParam(), {}, dir.Path()));
        SaveAs(s, c.name);
        EXPECT_EQ(tintlab::e2e::Describe(s.WaitExit()), "exit 1") << c.label;
        const std::string message = std::string("Could not write \"") + c.name + "\": " + c.reason;
        WaitForRow(s, message);
        const int heading = RowOf(s, kHeading);
        ASSERT_NE(heading, 0) << c.label << "\n" << s.ScreenText();
        EXPECT_EQ(s.RowText(heading + 7), message) << c.label << "\n" << s.ScreenText();
        EXPECT_EQ(ReadFile(dir / "locked.cfg"), old) << c.label;
        EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"folder", "locked.cfg"})) << c.label;
    }
}

TEST_P(WindowsE2E, CtrlCIsAnOrdinaryKeyInTheEditorAndAtTheQuestion) {
    PtySession s(UnderWine(GetParam()));
    ASSERT_TRUE(s.WaitForText("Current work area: Border colour")) << s.ScreenText() << s.Stderr();
    Type(s, EmulatorKey::PageDown);
    ASSERT_TRUE(s.WaitForText("Current Settings window")) << s.ScreenText();
    Type(s, "\x03");
    Type(s, EmulatorKey::PageDown);
    ASSERT_TRUE(s.WaitForText("Today at a Glance window")) << "the editor goes on after Ctrl-C\n"
                                                           << s.ScreenText();
    Type(s, EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
    Type(s, "\x03");
    EXPECT_EQ(tintlab::e2e::Describe(s.WaitExit()), "exit 0") << "Ctrl-C answers no";
    WaitForRow(s, kBuiltInStatement);
    EXPECT_NE(RowOf(s, kBuiltInStatement), 0) << s.ScreenText();
    EXPECT_EQ(s.ScreenText().find("OVERWRITE"), std::string::npos);
}

TEST_P(WindowsE2E, UsageTextAndExitZero) {
    PtySession s(UnderWine(GetParam(), {"/?"}));
    EXPECT_EQ(tintlab::e2e::Describe(s.WaitExit()), "exit 0");
    WaitForRow(s, "/XE5                        Define colours for the XE-R5 version");
    const std::vector<std::string> usage(kUsageRows.begin(), kUsageRows.end());
    for (std::size_t i = 0; i < usage.size(); ++i) EXPECT_EQ(s.RowText(static_cast<int>(i) + 1), usage[i]);
    EXPECT_EQ(s.RowText(static_cast<int>(usage.size()) + 1), "");
}

TEST_P(WindowsE2E, UsageTextScrollsAShortBuffer) {
    SessionOptions options = UnderWine(GetParam(), {"/?"});
    options.rows = 8;
    PtySession s(options);
    EXPECT_EQ(tintlab::e2e::Describe(s.WaitExit()), "exit 0");
    // Eleven lines and the line for the prompt: the last seven and that one.
    const std::string last = "/XE5                        Define colours for the XE-R5 version";
    s.WaitUntil([&] { return s.RowText(7) == last; }, std::chrono::seconds(5));
    EXPECT_EQ(s.RowText(1), "           [msent mrecv]]]") << s.ScreenText();
    EXPECT_EQ(s.RowText(2), "  TINTLAB [[drive:][path]binkley.cfg|/XE1|/XE5]");
    EXPECT_EQ(s.RowText(3), "");
    EXPECT_EQ(s.RowText(7), last);
    EXPECT_EQ(s.RowText(8), "");
}

// Into a file the usage text is the text alone, line by line with LF as on
// Unix: the page that the console would show, written forward only.
TEST_P(WindowsE2E, UsageTextIntoAFileIsTextAlone) {
    TempDirectory dir;
    const std::string path = dir / "usage.txt";
    SessionOptions options = UnderWine(GetParam(), {"/?"});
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
        PtySession s(UnderWine(GetParam(), {name}, dir.Path()));
        ASSERT_TRUE(s.WaitForText(StatusLine("Border colour", 1))) << name << "\n" << s.ScreenText() << s.Stderr();
        LeaveEditor(s);
        Type(s, "n");
        EXPECT_EQ(tintlab::e2e::Describe(s.WaitExit()), "exit 0") << name;
        WaitForRow(s, std::string(kQuestion) + "n");
        EXPECT_NE(RowOf(s, "Colors 1 2 3 4 5 6 7 8 9 10"), 0) << name << "\n" << s.ScreenText();

        const std::string line = "\"no-" + name + "\": No such file or directory";
        PtySession missing(UnderWine(GetParam(), {"no-" + name}, dir.Path()));
        EXPECT_EQ(tintlab::e2e::Describe(missing.WaitExit()), "exit 1") << name;
        missing.WaitUntil([&] { return missing.Stderr().find('\n') != std::string::npos; },
                          std::chrono::seconds(5));
        EXPECT_NE(missing.Stderr().find(line), std::string::npos) << missing.Stderr();
        EXPECT_EQ(missing.ScreenText().find("Colour configuration program"), std::string::npos) << "no usage text";
        if (!consoleLineReadable) continue;

        SessionOptions options = UnderWine(GetParam(), {"no-" + name}, dir.Path());
        options.stderrToTerminal = true;
        PtySession onConsole(options);
        EXPECT_EQ(tintlab::e2e::Describe(onConsole.WaitExit()), "exit 1") << name;
        // Wine's console wraps a long line oddly: the name and what follows
        // it stand on one row.
        EXPECT_TRUE(onConsole.WaitForText("\"no-" + name + "\": No such file", std::chrono::seconds(5)))
            << onConsole.ScreenText();
    }
}

TEST_P(WindowsE2E, BackspaceAndLeftEraseAtTheFileNamePrompt) {
    TempDirectory dir;
    PtySession s(UnderWine(GetParam(), {}, dir.Path()));
    LeaveEditor(s);
    Type(s, "y");
    ASSERT_TRUE(s.WaitForText("Please enter a file name:")) << s.ScreenText();
    for (const char* key : {"a", "b", "x", "\x7f", "c", "y"}) Type(s, key);
    Type(s, EmulatorKey::Left);
    Type(s, "d\r");
    EXPECT_EQ(tintlab::e2e::Describe(s.WaitExit()), "exit 0");
    WaitForRow(s, std::string(kPrompt) + "abcd");
    EXPECT_NE(RowOf(s, std::string(kPrompt) + "abcd"), 0) << s.ScreenText();
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"abcd"});
}

// Whether the editor can run is known before a configuration file is read,
// as on a Unix terminal: a file that is not there is not what stops it.
TEST_P(WindowsE2E, SmallWindowGetsOneLineAndExitOne) {
    const std::vector<std::string> arguments[] = {{}, {"missing.cfg"}};
    for (const std::vector<std::string>& args : arguments) {
        TempDirectory dir;
        SessionOptions options = UnderWine(GetParam(), args, dir.Path());
        options.columns = 79;
        options.rows = 24;
        PtySession s(options);
        EXPECT_EQ(tintlab::e2e::Describe(s.WaitExit()), "exit 1");
        const std::string expected = std::string(GetParam().os2 ? "tintlab-os2" : "tintlab-dos") +
                                     ": the colour editor needs a window of at least 80x25; this one is 79x24\r\n";
        // A Windows program ends its lines in CR LF.
        s.WaitUntil([&] { return s.Stderr().find('\n') != std::string::npos; }, std::chrono::seconds(5));
        EXPECT_EQ(s.Stderr(), expected) << args.size();
        EXPECT_EQ(s.ScreenText().find("Current work area"), std::string::npos);
    }
}

TEST_P(WindowsE2E, LargerWindowShowsTheScreenTopLeft) {
    SessionOptions options = UnderWine(GetParam(), {"/XE5"});
    options.columns = 100;
    options.rows = 30;
    PtySession s(options);
    ASSERT_TRUE(s.WaitForText("Current work area: Border colour")) << s.ScreenText() << s.Stderr();
    const LayoutFixture layout = ReadLayout("xer5");
    s.WaitUntil([&] { return PictureDifferences(s, layout).empty(); }, std::chrono::seconds(5));
    EXPECT_TRUE(PictureDifferences(s, layout).empty()) << PictureDifferences(s, layout);
    EXPECT_EQ(s.RowText(25), StatusLine("Border colour", 112));
    for (int row = 1; row <= 30; ++row) {
        for (int column = 81; column <= 100; ++column) {
            ASSERT_EQ(s.Cell(column, row).text, " ") << column << "," << row;
        }
    }
    Type(s, EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
    Type(s, "n");
    EXPECT_EQ(tintlab::e2e::Describe(s.WaitExit()), "exit 0");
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
    FedProgram(const WindowsProgram& program, std::vector<std::string> args, const std::string& directory = "") {
        WriteBytes(files_ / "feed", "");
        std::vector<std::string> feederArgs = {WinePath(files_ / "feed"), WinePath(files_ / "modes"),
                                               WinePath(program.path)};
        for (auto& a : args) feederArgs.push_back(std::move(a));
        SessionOptions options = UnderWine(program, std::move(feederArgs), directory);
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
void CellOfSlot(const LayoutFixture& layout, int slot, int& column, int& row) {
    int middle = layout.CellsOfSlot(slot) / 2;
    for (row = 1; row <= 24; ++row) {
        for (column = 1; column <= 80; ++column) {
            if (layout.SlotAt(column, row) == slot && middle-- == 0) return;
        }
    }
}

bool ShowsArea(const PtySession& s, int slot, unsigned value) {
    return s.RowText(25) == StatusLine(kAreaNames[slot - 1], value);
}
bool ShowsArea(const PtySession& s, int slot) {
    return ShowsArea(s, slot, kBuiltIn[static_cast<std::size_t>(slot - 1)]);
}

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
    EXPECT_EQ(tintlab::e2e::Describe(s.WaitExit()), "exit 0");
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
    EXPECT_EQ(tintlab::e2e::Describe(s.WaitExit()), "exit 0");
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
    const WindowsProgram demo{"console_demo_windows.exe", TINTLAB_WINDOWS_DEMO, true};
    struct stat st {};
    ASSERT_EQ(stat(demo.path, &st), 0) << demo.path << " is missing: bash scripts/build-windows.sh --tests";
    PtySession s(UnderWine(demo));
    ASSERT_TRUE(s.WaitForText("full screen")) << s.ScreenText() << s.Stderr();
    Type(s, "!");
    const int status = s.WaitExit(std::chrono::seconds(30));
    // The status that Wine's debugger leaves varies (5, or 0): not checked.
    EXPECT_NE(tintlab::e2e::Describe(status), "still running");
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
    const WindowsProgram demo{"console_demo_windows.exe", TINTLAB_WINDOWS_DEMO, true};
    FedProgram fed(demo, {});
    PtySession& s = fed.Session();
    ASSERT_TRUE(s.WaitForText("full screen")) << s.ScreenText() << s.Stderr();
    ASSERT_TRUE(fed.WaitForMouseMode(true));
    fed.Feed(CharacterRecord('!'));
    EXPECT_NE(tintlab::e2e::Describe(s.WaitExit(std::chrono::seconds(30))), "still running");
    unsigned user = 0;
    unsigned end = 0;
    ASSERT_TRUE(fed.LastMode("user", user));
    ASSERT_TRUE(fed.LastMode("end", end));
    EXPECT_EQ(end, user) << std::hex << end << " for " << user;
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowsE2E, ::testing::ValuesIn(kWindowsPrograms),
                         [](const ::testing::TestParamInfo<WindowsProgram>& p) {
                             return std::string(p.param.os2 ? "Os2" : "Dos");
                         });

}  // namespace
}  // namespace tintlab::e2e
