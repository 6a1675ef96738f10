// Whole runs of both programs, as a new user tries them: start, leave the
// editor, read the statement, answer the question, name a file, ask for the
// usage; and what becomes of the screen and of the files. Built for the
// Unix programs and for the Windows programs under Wine; where the two ways
// differ (the terminal's modes and alternate screen, which Wine's console
// keeps to itself), only the terminal's is checked.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "Programs.h"
#include "tests/support/UsageText.h"

namespace tintlab::e2e {
namespace {

// Its first line is not the header a save writes, so the program must treat this file as someone
// else's and keep a copy of it before writing. The tests compare that copy byte for byte, line
// ends included.
const char kOldContent[] = "; kept by hand\r\nColors 1 2 3 4 5 6 7 8\r\nPort 2\r\n";
// Tells the usage tests that the whole text has arrived: once this row is on the screen, the rows
// above it can be read.
const char kLastUsageRow[] = "/XE5                        Define colours for the XE-R5 version";

// Binds the helpers of Programs.h to the program under test, so that one test body serves each way
// of running it. A test that needs a difference between them asks program() or OnTerminal().
class RunE2E : public EachProgram {
protected:
    const Program& program() const { return GetParam(); }
    bool OnTerminal() const { return program().way == Way::Terminal; }

    // A test that saves passes its own TempDirectory, so that relative names typed at the prompt
    // land there and the directory's entries can be compared as a whole.
    SessionOptions Start(std::vector<std::string> args = {}, const std::string& directory = "") const {
        return Launch(program(), std::move(args), directory);
    }
    // The e2e:: is needed: inside the class the member's name hides the function of the namespace,
    // and the call with three arguments would not compile without it. The same holds for the other
    // helpers here.
    void Type(PtySession& s, const std::string& bytes) const { e2e::Type(s, program(), bytes); }
    void Type(PtySession& s, EmulatorKey key) const { e2e::Type(s, program(), key); }

    void LeaveEditor(PtySession& s) const { e2e::LeaveEditor(s, program()); }
    void SaveAs(PtySession& s, const std::string& name, const char* yes = "y") const {
        e2e::SaveAs(s, program(), name, yes);
    }

    // The terminal as it was; Wine's console keeps its modes to itself.
    void ExpectTerminalRestored(PtySession& s, const std::string& where = "") const {
        if (OnTerminal()) {
            e2e::ExpectTerminalRestored(s, where);
        } else {
            // The modes cannot be compared here, so a visible cursor is the one thing checked.
            EXPECT_TRUE(s.CursorVisible()) << where;
        }
    }
};

TEST_P(RunE2E, BuiltInStatementStaysOnTheScreenAfterNo) {
    TempDirectory dir;
    // Declared after the directory and so destroyed before it: the session is gone by the time its
    // working directory is removed. The other tests keep this order too.
    PtySession s(Start({}, dir.Path()));
    LeaveEditor(s);
    Type(s, "n");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    // The exit status alone does not show that the last output has reached the screen, so the row
    // is waited for before the screen is read.
    WaitForRow(s, std::string(kQuestion) + "n");

    // Rows count from 1 and 0 means not found. Without the assertion below, a missing heading
    // would compare the screen's top rows with the dialogue. The dialogue is laid out from here:
    // statement at +1, a blank row, question at +3, file name prompt at +6, outcome from +7.
    const int heading = RowOf(s, kHeading);
    ASSERT_NE(heading, 0) << s.ScreenText();
    EXPECT_EQ(s.RowText(heading + 1), kBuiltInStatement);
    EXPECT_EQ(s.RowText(heading + 2), "");
    EXPECT_EQ(s.RowText(heading + 3), std::string(kQuestion) + "n");
    for (int row = heading + 4; row <= 25; ++row) EXPECT_EQ(s.RowText(row), "") << "nothing after the answer";
    for (int row = 1; row < heading; ++row) EXPECT_EQ(s.RowText(row), "") << "nothing of the editor is left";
    EXPECT_TRUE(s.Cell(1, heading).defaultForeground) << "in the user's own colours";
    EXPECT_TRUE(s.Cell(1, heading).defaultBackground);
    if (OnTerminal()) {
        int column = 0;
        int row = 0;
        s.CursorPosition(column, row);
        EXPECT_EQ(row, heading + 4) << "the shell's prompt comes below the statement";
        EXPECT_EQ(column, 1);
    }
    ExpectTerminalRestored(s);
    EXPECT_EQ(ProgramStderr(s, GetParam()), "");
    EXPECT_TRUE(DirectoryEntries(dir.Path()).empty());
}

TEST_P(RunE2E, SavedFileHoldsTheCommentAndTheStatement) {
    // 48 bytes of old content, 300 of filler and a line end make 350, far more than a save writes.
    // Were the file overwritten without being cut to its new length, the tail would show in the
    // comparison.
    const std::string longer = std::string(kOldContent) + std::string(300, 'x') + "\r\n";
    struct Case {
        const char* label;
        std::vector<std::string> args;
        bool fileExists;
        std::string statement;
    };
    // The statement has as many numbers as the form chosen: ten for /XE1, twelve for /XE5, and for
    // plain numbers as many as were given.
    const Case cases[] = {
        {"/XE1, new file", {"/XE1"}, false, "Colors 112 9 10 11 14 12 48 7 7 7"},
        {"/XE1 over a longer file", {"/XE1"}, true, "Colors 112 9 10 11 14 12 48 7 7 7"},
        {"/XE5", {"/XE5"}, false, "Colors 112 9 10 11 14 12 48 7 7 7 7 7"},
        {"ten numbers over a longer file",
         {"31", "46", "60", "75", "90", "105", "112", "7", "13", "97"},
         true,
         "Colors 31 46 60 75 90 105 112 7 13 97"},
        {"twelve numbers over a longer file",
         {"31", "46", "60", "75", "90", "105", "112", "7", "13", "97", "52", "79"},
         true,
         "Colors 31 46 60 75 90 105 112 7 13 97 52 79"},
    };
    for (const Case& c : cases) {
        TempDirectory dir;
        if (c.fileExists) WriteBytes(dir / "binkley.cfg", longer);
        PtySession s(Start(c.args, dir.Path()));
        // The capital letter must be taken as yes, and the dialogue must echo it as it was typed.
        SaveAs(s, "binkley.cfg", "Y");
        EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << c.label;
        WaitForRow(s, "Wrote \"binkley.cfg\".");

        const int heading = RowOf(s, kHeading);
        ExpectDialogue(s, heading, c.statement, "Y", "binkley.cfg", c.label);
        EXPECT_EQ(ReadFile(dir / "binkley.cfg"), SavedFile(c.statement)) << c.label;
        // Not a file of TintLab's: its old content is kept beside it, and
        // each outcome is said.
        std::vector<std::string> entries{"binkley.cfg"};
        // The first row under the prompt. With an old file the message about the copy takes this
        // row and moves "Wrote" one further down, to heading + 8.
        int line = heading + 7;
        if (c.fileExists) {
            entries.push_back("binkley.cfg.bak");
            EXPECT_EQ(ReadFile(dir / "binkley.cfg.bak"), longer) << c.label;
            EXPECT_EQ(s.RowText(line++), "Kept the old content as \"binkley.cfg.bak\".") << s.ScreenText();
        }
        EXPECT_EQ(s.RowText(line), "Wrote \"binkley.cfg\".") << s.ScreenText();
        EXPECT_EQ(DirectoryEntries(dir.Path()), entries) << c.label << ": no temporary file";
        ExpectTerminalRestored(s, c.label);
    }
}

TEST_P(RunE2E, FileNameRunsOnToTheNextRowAndTakesAtMost57Characters) {
    // Tens are added until the length reaches 60, then the name is cut to 57, the longest the
    // prompt takes.
    std::string name;
    while (name.size() < 57) name += "abcdefghij";
    name.resize(57);
    TempDirectory dir;
    PtySession s(Start({}, dir.Path()));
    // The Z is the 58th character. It must be dropped without ending the input, so the file gets
    // the name without it.
    SaveAs(s, name + "Z");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    WaitForRow(s, "Wrote \"" + name + "\".");

    // The prompt and the name fill the row's 80 columns and 3 more.
    const int heading = RowOf(s, kHeading);
    ASSERT_NE(heading, 0) << s.ScreenText();
    // The prompt with its blank is 26 characters, so 54 of the name fit into the 80 columns and
    // the last 3 go to the next row. That moves the outcome from heading + 7 to heading + 8.
    EXPECT_EQ(s.RowText(heading + 6), kPrompt + name.substr(0, 54)) << s.ScreenText();
    EXPECT_EQ(s.RowText(heading + 7), name.substr(54)) << "the 58th character is not echoed";
    EXPECT_EQ(s.RowText(heading + 8), "Wrote \"" + name + "\".");
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{name});
    EXPECT_EQ(ReadFile(dir / name), SavedFile(kBuiltInStatement));
    ExpectTerminalRestored(s);
}

TEST_P(RunE2E, BackspaceAndLeftEraseAtTheFileNamePrompt) {
    TempDirectory dir;
    PtySession s(Start({}, dir.Path()));
    LeaveEditor(s);
    Type(s, "y");
    ASSERT_TRUE(s.WaitForText("Please enter a file name:")) << s.ScreenText();
    // Step by step: "abx", the erase leaves "ab", then "abcy", Left leaves "abc", and the d makes
    // "abcd". Left must erase as Backspace does: if it only moved the cursor, the y would stay in
    // the name.
    for (const char* key : {"a", "b", "x", "\x7f", "c", "y"}) Type(s, key);
    Type(s, EmulatorKey::Left);
    Type(s, "d\r");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    WaitForRow(s, std::string(kPrompt) + "abcd");
    EXPECT_NE(RowOf(s, std::string(kPrompt) + "abcd"), 0) << s.ScreenText();
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"abcd"});
}

TEST_P(RunE2E, MinusOneIsTheLargestValueOfTheSlot) {
    const Program& p = GetParam();
    // -1 wraps around to all bits set: 32 bits for the OS/2 program, 16 for the other. The hex
    // form in the status line is as wide as the slot, eight digits or four.
    const std::string value = p.os2 ? "4294967295" : "65535";
    const std::string hex = p.os2 ? "FFFFFFFF" : "FFFF";
    const std::string statement = "Colors " + value + " 9 10 11 14 12 48 7";
    TempDirectory dir;
    PtySession s(Start({"-1", "9", "10", "11", "14", "12", "48", "7"}, dir.Path()));
    const std::string status = "Current work area: Border colour (#" + value + "=$" + hex + ")";
    ASSERT_TRUE(s.WaitForText(status)) << s.ScreenText();
    // The wait above is content with the text anywhere on the screen; this compares the whole
    // bottom row.
    EXPECT_EQ(s.RowText(25), status);
    SaveAs(s, "minus.cfg");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    WaitForRow(s, "Wrote \"minus.cfg\".");
    ExpectDialogue(s, RowOf(s, kHeading), statement, "y", "minus.cfg");
    EXPECT_EQ(ReadFile(dir / "minus.cfg"), SavedFile(statement));
    ExpectTerminalRestored(s);
}

TEST_P(RunE2E, FirstColorsLineOfTheFileWins) {
    const Program& p = GetParam();
    // Ten numbers, 1 to 10, then a line of twelve.
    PtySession s(Start({std::string(TINTLAB_FIXTURES) + "/config/ten-then-twelve.cfg"}));
    ASSERT_TRUE(s.WaitForText("Current work area: Border colour (#001=$01)")) << s.ScreenText() << s.Stderr();
    const LayoutFixture layout = ReadLayout("xer1");
    // The file's first line fills ten slots, and the last two hold 7. Numbers from the second line
    // would show up here as other colours.
    const std::vector<unsigned> slots = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 7, 7};
    // The status text can be there before the rest is drawn, so the colours get up to five
    // seconds. The result is not used: after a timeout the checks below fail and name the
    // differences.
    s.WaitUntil([&] { return ColourDifferences(s, layout, slots, p).empty(); }, std::chrono::seconds(5));
    const std::string picture = PictureDifferences(s, layout);
    EXPECT_TRUE(picture.empty()) << picture;
    const std::string colours = ColourDifferences(s, layout, slots, p);
    EXPECT_TRUE(colours.empty()) << colours;
    LeaveEditor(s);
    Type(s, "n");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    WaitForRow(s, "Colors 1 2 3 4 5 6 7 8 9 10");
    const int heading = RowOf(s, kHeading);
    ASSERT_NE(heading, 0) << s.ScreenText();
    // Ten numbers came in and ten go out: the two 7s that filled the remaining slots are not part
    // of the statement.
    EXPECT_EQ(s.RowText(heading + 1), "Colors 1 2 3 4 5 6 7 8 9 10");
    ExpectTerminalRestored(s);
}

TEST_P(RunE2E, SavingThroughALinkReplacesTheFileBehindIt) {
    TempDirectory dir;
    WriteBytes(dir / "real.cfg", kOldContent);
    // The target is relative, so it is looked up in the directory that holds the link.
    ASSERT_EQ(symlink("real.cfg", (dir / "link.cfg").c_str()), 0);
    PtySession s(Start({}, dir.Path()));
    SaveAs(s, "link.cfg");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and report the regular file even if the
    // link were intact.
    ASSERT_EQ(lstat((dir / "link.cfg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    char target[64] = {};
    // readlink gives the length, 8 for "real.cfg", and adds no terminator. The zeroed array, read
    // one byte short of its size, supplies it for the string comparison.
    EXPECT_EQ(readlink((dir / "link.cfg").c_str(), target, sizeof target - 1), 8);
    EXPECT_STREQ(target, "real.cfg");
    EXPECT_EQ(ReadFile(dir / "real.cfg"), SavedFile(kBuiltInStatement));
    EXPECT_EQ(ReadFile(dir / "real.cfg.bak"), kOldContent) << "kept beside the file itself, not beside the link";
    EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"link.cfg", "real.cfg", "real.cfg.bak"}));
}

TEST_P(RunE2E, AHardLinkedFileIsWrittenInPlaceAndStaysOneFile) {
    // A replace would give the name a new file and leave the other name
    // with the old content: the file itself is written.
    for (const bool foreign : {false, true}) {
        SCOPED_TRACE(foreign ? "a foreign file" : "a file of TintLab's");
        TempDirectory dir;
        // Content with the header of an earlier save needs no copy; the foreign content does. Both
        // must end up written through the same file.
        WriteBytes(dir / "a.cfg", foreign ? kOldContent : SavedFile("Colors 1 2 3 4 5 6 7 8"));
        const std::string old = ReadFile(dir / "a.cfg");
        ASSERT_EQ(link((dir / "a.cfg").c_str(), (dir / "b.cfg").c_str()), 0);
        PtySession s(Start({}, dir.Path()));
        SaveAs(s, "a.cfg");
        EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
        WaitForRow(s, "Wrote \"a.cfg\".");
        EXPECT_NE(RowOf(s, "Wrote \"a.cfg\"."), 0) << s.ScreenText();
        EXPECT_EQ(ReadFile(dir / "a.cfg"), SavedFile(kBuiltInStatement));
        EXPECT_EQ(ReadFile(dir / "b.cfg"), SavedFile(kBuiltInStatement)) << "the other name sees it";
        struct stat a {};
        struct stat b {};
        ASSERT_EQ(stat((dir / "a.cfg").c_str(), &a), 0);
        ASSERT_EQ(stat((dir / "b.cfg").c_str(), &b), 0);
        // Equal content could also come from two separate files; the same inode number proves that
        // the names still share one.
        EXPECT_EQ(a.st_ino, b.st_ino);
        std::vector<std::string> entries{"a.cfg", "b.cfg"};
        if (foreign) {
            // The lists are compared in order, so the copy goes between the two names, where it
            // sorts.
            entries.insert(entries.begin() + 1, "a.cfg.bak");
            EXPECT_EQ(ReadFile(dir / "a.cfg.bak"), old);
        }
        EXPECT_EQ(DirectoryEntries(dir.Path()), entries) << "no temporary file";
    }
}

TEST_P(RunE2E, CtrlCIsAnOrdinaryKeyInTheEditorAndAtTheQuestion) {
    PtySession s(Start());
    ASSERT_TRUE(s.WaitForText("Current work area: Border colour")) << s.ScreenText() << s.Stderr();
    Type(s, EmulatorKey::PageDown);
    ASSERT_TRUE(s.WaitForText("Current Settings window")) << s.ScreenText();
    // Sent only once the second window is shown, so it reaches the running editor. The next
    // PageDown must then still move on; a program ended by the signal would never show the third
    // window.
    Type(s, "\x03");
    Type(s, EmulatorKey::PageDown);
    ASSERT_TRUE(s.WaitForText("Today at a Glance window")) << "the editor goes on after Ctrl-C\n"
                                                           << s.ScreenText();
    Type(s, EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
    Type(s, "\x03");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << "Ctrl-C answers no";
    WaitForRow(s, kBuiltInStatement);
    EXPECT_NE(RowOf(s, kBuiltInStatement), 0) << s.ScreenText();
    EXPECT_EQ(s.ScreenText().find("OVERWRITE"), std::string::npos);
}

TEST_P(RunE2E, UsageTextAndExitZero) {
    PtySession s(Start({"/?"}));
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    WaitForRow(s, kLastUsageRow);
    const std::vector<std::string> usage(kUsageRows.begin(), kUsageRows.end());
    for (std::size_t i = 0; i < usage.size(); ++i) EXPECT_EQ(s.RowText(static_cast<int>(i) + 1), usage[i]);
    EXPECT_EQ(s.RowText(static_cast<int>(usage.size()) + 1), "");
}

TEST_P(RunE2E, UsageTextScrollsAShortWindow) {
    SessionOptions options = Start({"/?"});
    // Twelve rows are needed and eight are there, so four scroll away: row 1 shows the fifth line
    // of the usage and row 7 the eleventh.
    options.rows = 8;
    PtySession s(options);
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    // Eleven lines and the line for the prompt: the last seven and that one.
    s.WaitUntil([&] { return s.RowText(7) == kLastUsageRow; }, std::chrono::seconds(5));
    EXPECT_EQ(s.RowText(1), "           [msent mrecv]]]") << s.ScreenText();
    EXPECT_EQ(s.RowText(2), "  TINTLAB [[drive:][path]binkley.cfg|/XE1|/XE5]");
    EXPECT_EQ(s.RowText(3), "");
    EXPECT_EQ(s.RowText(7), kLastUsageRow);
    EXPECT_EQ(s.RowText(8), "");
}

// Whether the editor can run is known before a configuration file is read:
// a file that is not there is not what stops it.
TEST_P(RunE2E, SmallWindowGetsOneLineAndExitOne) {
    const std::vector<std::string> arguments[] = {{}, {"missing.cfg"}};
    for (const std::vector<std::string>& args : arguments) {
        TempDirectory dir;
        SessionOptions options = Start(args, dir.Path());
        // One column and one row short of the 80x25 that the editor needs.
        options.columns = 79;
        options.rows = 24;
        PtySession s(options);
        EXPECT_EQ(Describe(s.WaitExit()), "exit 1");
        const std::string expected = std::string(GetParam().name) +
                                     ": the colour editor needs a window of at least 80x25; this one is 79x24" +
                                     LineEnd(GetParam());
        // Waits for the line's end, so that a message that has only partly arrived is not
        // compared.
        s.WaitUntil([&] { return ProgramStderr(s, GetParam()).find('\n') != std::string::npos; },
                    std::chrono::seconds(5));
        EXPECT_EQ(ProgramStderr(s, GetParam()), expected) << args.size() << "\n" << s.Stderr();
        EXPECT_EQ(s.ScreenText().find("Current work area"), std::string::npos);
    }
}

TEST_P(RunE2E, LargerWindowShowsTheScreenTopLeft) {
    SessionOptions options = Start({"/XE5"});
    options.columns = 100;
    options.rows = 30;
    PtySession s(options);
    ASSERT_TRUE(s.WaitForText(StatusLine(1, 112))) << s.ScreenText() << s.Stderr();
    const LayoutFixture layout = ReadLayout("xer5");
    s.WaitUntil([&] { return PictureDifferences(s, layout).empty(); }, std::chrono::seconds(5));
    EXPECT_TRUE(PictureDifferences(s, layout).empty()) << PictureDifferences(s, layout);
    EXPECT_EQ(s.RowText(25), StatusLine(1, 112));
    for (int row = 1; row <= 30; ++row) {
        for (int column = 81; column <= 100; ++column) {
            // An assertion rather than an expectation: it stops at the first cell that is not
            // blank, where a wrongly drawn margin could otherwise report 600 cells.
            ASSERT_EQ(s.Cell(column, row).text, " ") << column << "," << row;
        }
    }
    Type(s, EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
    Type(s, "n");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
}

// Runs each TEST_P above once for each entry of kPrograms; a new test in this fixture needs no
// further registration.
INSTANTIATE_TEST_SUITE_P(Programs, RunE2E, ::testing::ValuesIn(kPrograms), ProgramTestName);

}  // namespace
}  // namespace tintlab::e2e
