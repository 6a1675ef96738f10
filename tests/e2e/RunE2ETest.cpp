// Whole runs of both programs, as a new user tries them: start, leave the
// editor, read the statement, answer the question, name a file; and what
// becomes of the terminal and of the files on every way out.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "Programs.h"

namespace tintlab::e2e {
namespace {

const char kOldContent[] = "; kept by hand\r\nColors 1 2 3 4 5 6 7 8\r\nPort 2\r\n";

// From the editor to the question under the statement.
void LeaveEditor(PtySession& s) {
    ASSERT_TRUE(s.WaitForText("Current work area:")) << s.ScreenText() << s.Stderr();
    s.Press(EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
}

// On to the file-name prompt, then the name and Enter.
void SaveAs(PtySession& s, const std::string& name, const char* yes = "y") {
    LeaveEditor(s);
    s.Send(yes);
    ASSERT_TRUE(s.WaitForText("Please enter a file name:")) << s.ScreenText();
    s.Send(name + "\r");
}

void ExpectTerminalRestored(PtySession& s, const std::string& where = "") {
    EXPECT_TRUE(ModesEqual(s.Modes(), s.ModesBefore())) << where;
    EXPECT_TRUE(s.CursorVisible()) << where;
    EXPECT_FALSE(s.AltScreen()) << where;
}

// Rows from the heading down: heading, statement, empty line, question
// with the answer, and on yes the warning, an empty line and the prompt.
void ExpectDialogue(const PtySession& s, int heading, const std::string& statement, const std::string& answer,
                    const std::string& name, const std::string& where = "") {
    ASSERT_NE(heading, 0) << where << "\n" << s.ScreenText();
    EXPECT_EQ(s.RowText(heading + 1), statement) << where;
    EXPECT_EQ(s.RowText(heading + 2), "") << where;
    EXPECT_EQ(s.RowText(heading + 3), kQuestion + answer) << where;
    EXPECT_EQ(s.RowText(heading + 4), kWarning) << where;
    EXPECT_EQ(s.RowText(heading + 5), "") << where;
    EXPECT_EQ(s.RowText(heading + 6), kPrompt + name) << where;
}

class RunE2E : public ::testing::TestWithParam<Program> {};

TEST_P(RunE2E, BuiltInStatementStaysOnTheScreenAfterNo) {
    TempDirectory dir;
    SessionOptions options = Launch(GetParam().path);
    options.directory = dir.Path();
    PtySession s(options);
    LeaveEditor(s);
    s.Send("n");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");

    const int heading = RowOf(s, kHeading);
    ASSERT_NE(heading, 0) << s.ScreenText();
    EXPECT_EQ(s.RowText(heading + 1), kBuiltInStatement);
    EXPECT_EQ(s.RowText(heading + 2), "");
    EXPECT_EQ(s.RowText(heading + 3), std::string(kQuestion) + "n");
    EXPECT_EQ(s.RowText(heading + 4), "") << "nothing after the answer";
    int column = 0;
    int row = 0;
    s.CursorPosition(column, row);
    EXPECT_EQ(row, heading + 4) << "the shell's prompt comes below the statement";
    EXPECT_EQ(column, 1);
    ExpectTerminalRestored(s);
    EXPECT_EQ(s.Stderr(), "");
    EXPECT_TRUE(DirectoryEntries(dir.Path()).empty());
}

TEST_P(RunE2E, SavedFileHoldsTheCommentAndTheStatement) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        bool fileExists;
        std::string statement;
    };
    const Case cases[] = {
        {"/XE1, new file", {"/XE1"}, false, "Colors 112 9 10 11 14 12 48 7 7 7"},
        {"/XE1 over a longer file", {"/XE1"}, true, "Colors 112 9 10 11 14 12 48 7 7 7"},
        {"/XE5", {"/XE5"}, false, "Colors 112 9 10 11 14 12 48 7 7 7 7 7"},
        {"twelve numbers over a longer file",
         {"31", "46", "60", "75", "90", "105", "112", "7", "13", "97", "52", "79"},
         true,
         "Colors 31 46 60 75 90 105 112 7 13 97 52 79"},
    };
    for (const Case& c : cases) {
        TempDirectory dir;
        if (c.fileExists)
            WriteBytes(dir / "binkley.cfg", std::string(kOldContent) + std::string(300, 'x') + "\r\n");
        SessionOptions options = Launch(GetParam().path, c.args);
        options.directory = dir.Path();
        PtySession s(options);
        SaveAs(s, "binkley.cfg", "Y");
        EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << c.label;

        ExpectDialogue(s, RowOf(s, kHeading), c.statement, "Y", "binkley.cfg", c.label);
        EXPECT_EQ(ReadFile(dir / "binkley.cfg"), SavedFile(c.statement)) << c.label;
        if (c.fileExists) {
            // Not a file of TintLab's: its old content is kept beside it.
            EXPECT_EQ(ReadFile(dir / "binkley.cfg.bak"), std::string(kOldContent) + std::string(300, 'x') + "\r\n")
                << c.label;
            EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"binkley.cfg", "binkley.cfg.bak"}))
                << c.label;
        } else {
            EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"binkley.cfg"}) << c.label;
        }
        ExpectTerminalRestored(s, c.label);
    }
}

TEST_P(RunE2E, EveryOtherAnswerWritesNothing) {
    struct Case {
        const char* label;
        const char* bytes;  // nullptr: the Up cursor key
    };
    const Case cases[] = {
        {"n", "n"}, {"Enter", "\r"}, {"Esc", "\x1b"}, {"space", " "}, {"Up", nullptr},
    };
    for (const Case& c : cases) {
        TempDirectory dir;
        SessionOptions options = Launch(GetParam().path);
        options.directory = dir.Path();
        PtySession s(options);
        LeaveEditor(s);
        if (c.bytes != nullptr) {
            s.Send(c.bytes);
        } else {
            s.Press(EmulatorKey::Up);
        }
        EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << c.label;
        EXPECT_TRUE(DirectoryEntries(dir.Path()).empty()) << c.label;
        const int heading = RowOf(s, kHeading);
        ASSERT_NE(heading, 0) << c.label << "\n" << s.ScreenText();
        EXPECT_EQ(s.RowText(heading + 1), kBuiltInStatement) << c.label;
        EXPECT_EQ(s.RowText(heading + 3).rfind(std::string(kQuestion).substr(0, 40), 0), 0u) << c.label;
        EXPECT_EQ(s.ScreenText().find("OVERWRITE"), std::string::npos) << c.label;
        EXPECT_EQ(s.RowText(heading + 4), "") << c.label;
        ExpectTerminalRestored(s, c.label);
    }
}

TEST_P(RunE2E, FileNameTakesAtMost57Characters) {
    std::string name;
    while (name.size() < 57) name += "abcdefghij";
    name.resize(57);
    TempDirectory dir;
    SessionOptions options = Launch(GetParam().path);
    options.directory = dir.Path();
    PtySession s(options);
    SaveAs(s, name + "Z");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");

    // The prompt and the name fill row 1's 80 columns and 3 more.
    const int heading = RowOf(s, kHeading);
    ASSERT_NE(heading, 0) << s.ScreenText();
    EXPECT_EQ(s.RowText(heading + 6), kPrompt + name.substr(0, 54));
    EXPECT_EQ(s.RowText(heading + 7), name.substr(54)) << "the 58th character is not echoed";
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{name});
    EXPECT_EQ(ReadFile(dir / name), SavedFile(kBuiltInStatement));
    ExpectTerminalRestored(s);
}

TEST_P(RunE2E, MinusOneIsTheLargestValueOfTheSlot) {
    const Program& p = GetParam();
    const std::string value = p.os2 ? "4294967295" : "65535";
    const std::string hex = p.os2 ? "FFFFFFFF" : "FFFF";
    const std::string statement = "Colors " + value + " 9 10 11 14 12 48 7";
    TempDirectory dir;
    SessionOptions options = Launch(p.path, {"-1", "9", "10", "11", "14", "12", "48", "7"});
    options.directory = dir.Path();
    PtySession s(options);
    const std::string status = "Current work area: Border colour (#" + value + "=$" + hex + ")";
    ASSERT_TRUE(s.WaitForText(status)) << s.ScreenText();
    EXPECT_EQ(s.RowText(25), status);
    SaveAs(s, "minus.cfg");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    ExpectDialogue(s, RowOf(s, kHeading), statement, "y", "minus.cfg");
    EXPECT_EQ(ReadFile(dir / "minus.cfg"), SavedFile(statement));
    ExpectTerminalRestored(s);
}

TEST_P(RunE2E, FirstColorsLineOfTheFileWins) {
    const Program& p = GetParam();
    // Ten numbers, 1 to 10, then a line of twelve.
    PtySession s(Launch(p.path, {std::string(TINTLAB_FIXTURES) + "/config/ten-then-twelve.cfg"}));
    ASSERT_TRUE(s.WaitForText("Current work area: Border colour (#001=$01)")) << s.ScreenText() << s.Stderr();
    const LayoutFixture layout = ReadLayout("xer1");
    const std::string picture = PictureDifferences(s, layout);
    EXPECT_TRUE(picture.empty()) << picture;
    const std::string colours = ColourDifferences(s, layout, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 7, 7}, p.os2);
    EXPECT_TRUE(colours.empty()) << colours;
    LeaveEditor(s);
    s.Send("n");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    const int heading = RowOf(s, kHeading);
    ASSERT_NE(heading, 0) << s.ScreenText();
    EXPECT_EQ(s.RowText(heading + 1), "Colors 1 2 3 4 5 6 7 8 9 10");
    ExpectTerminalRestored(s);
}

// A configuration on a slow stream (tail -f into a FIFO): the editor comes
// with the first Colors line, while the writer still holds the FIFO open
// and the line after it is only half written.
TEST_P(RunE2E, FifoWhoseWriterStaysOpenGivesTheEditorAtOnce) {
    TempDirectory dir;
    const std::string fifo = dir / "binkley.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PtySession s(Launch(GetParam().path, {fifo}));
    // Opened once the program reads it; refused (ENXIO) until then.
    int writer = -1;
    ASSERT_TRUE(s.WaitUntil([&] { return (writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }))
        << s.ScreenText() << s.Stderr();
    const std::string text = "; over a slow link\r\nColors 1 2 3 4 5 6 7 8\r\nPor";
    EXPECT_EQ(write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    EXPECT_TRUE(s.WaitForText("Current work area: Border colour (#001=$01)")) << s.ScreenText() << s.Stderr();
    LeaveEditor(s);
    s.Send("n");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    close(writer);
    const int heading = RowOf(s, kHeading);
    ASSERT_NE(heading, 0) << s.ScreenText();
    EXPECT_EQ(s.RowText(heading + 1), "Colors 1 2 3 4 5 6 7 8");
    ExpectTerminalRestored(s);
}

TEST_P(RunE2E, MissingConfigurationFileStopsBeforeTheEditor) {
    TempDirectory dir;
    const std::string path = dir / "no-such-binkley.cfg";
    PtySession s(Launch(GetParam().path, {path}));
    EXPECT_EQ(Describe(s.WaitExit()), "exit 1");
    const std::string message = s.Stderr();
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
    EXPECT_EQ(s.Output(), "") << "nothing on the screen";
    EXPECT_TRUE(ModesEqual(s.Modes(), s.ModesBefore()));
    EXPECT_TRUE(DirectoryEntries(dir.Path()).empty());
}

constexpr uid_t kNobody = 65534;

TEST_P(RunE2E, FailedSaveKeepsTheOldFileAndSaysWhy) {
    enum class Fault { FileSizeLimit, ReadOnlyDirectory, NameIsADirectory };
    struct Case {
        const char* label;
        Fault fault;
        const char* name;
        std::string message;
    };
    const Case cases[] = {
        {"file-size limit", Fault::FileSizeLimit, "old.cfg",
         std::string("Could not write \"old.cfg\": ") + std::strerror(EFBIG)},
        // The file itself could be written, but its old content kept nowhere.
        {"read-only directory", Fault::ReadOnlyDirectory, "old.cfg",
         std::string("Could not keep the old content as \"old.cfg.bak\": ") + std::strerror(EACCES) +
             ". Nothing written."},
        {"a directory's name", Fault::NameIsADirectory, "sub",
         std::string("Could not write \"sub\": ") + std::strerror(EISDIR)},
    };
    for (const Case& c : cases) {
        TempDirectory dir;
        WriteBytes(dir / "old.cfg", kOldContent);
        SessionOptions options = Launch(GetParam().path);
        options.directory = dir.Path();
        switch (c.fault) {
        case Fault::FileSizeLimit:
            // The program itself must keep SIGXFSZ from ending it.
            options.inChild = [] {
                const rlimit small{8, 8};
                setrlimit(RLIMIT_FSIZE, &small);
            };
            break;
        case Fault::ReadOnlyDirectory:
            if (geteuid() == 0) {
                // Root writes anywhere: run as nobody in a directory of nobody's.
                ASSERT_EQ(chown(dir.Path().c_str(), kNobody, kNobody), 0);
                ASSERT_EQ(chown((dir / "old.cfg").c_str(), kNobody, kNobody), 0);
                options.inChild = [] {
                    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
                };
            }
            ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
            break;
        case Fault::NameIsADirectory:
            ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
            WriteBytes(dir / "sub/inner.cfg", kOldContent);
            break;
        }
        const std::vector<std::string> entries = DirectoryEntries(dir.Path());
        PtySession s(options);
        SaveAs(s, c.name);
        EXPECT_EQ(Describe(s.WaitExit()), "exit 1") << c.label;

        const int heading = RowOf(s, kHeading);
        ExpectDialogue(s, heading, kBuiltInStatement, "y", c.name, c.label);
        EXPECT_EQ(s.RowText(heading + 7) + s.RowText(heading + 8), c.message) << c.label;
        EXPECT_EQ(ReadFile(dir / "old.cfg"), kOldContent) << c.label;
        EXPECT_EQ(DirectoryEntries(dir.Path()), entries) << c.label << ": no temporary file left";
        if (c.fault == Fault::NameIsADirectory) {
            EXPECT_EQ(DirectoryEntries(dir / "sub"), std::vector<std::string>{"inner.cfg"});
            EXPECT_EQ(ReadFile(dir / "sub/inner.cfg"), kOldContent);
        }
        ExpectTerminalRestored(s, c.label);
    }
}

TEST_P(RunE2E, SavingKeepsALinkAndTheFilesMode) {
    const std::string statement = kBuiltInStatement;
    {
        TempDirectory dir;
        WriteBytes(dir / "real.cfg", kOldContent);
        ASSERT_EQ(symlink("real.cfg", (dir / "link.cfg").c_str()), 0);
        SessionOptions options = Launch(GetParam().path);
        options.directory = dir.Path();
        PtySession s(options);
        SaveAs(s, "link.cfg");
        EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
        struct stat st {};
        ASSERT_EQ(lstat((dir / "link.cfg").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
        char target[64] = {};
        EXPECT_EQ(readlink((dir / "link.cfg").c_str(), target, sizeof target - 1), 8);
        EXPECT_STREQ(target, "real.cfg");
        EXPECT_EQ(ReadFile(dir / "real.cfg"), SavedFile(statement));
        EXPECT_EQ(ReadFile(dir / "real.cfg.bak"), kOldContent) << "kept beside the file itself";
        EXPECT_EQ(DirectoryEntries(dir.Path()),
                  (std::vector<std::string>{"link.cfg", "real.cfg", "real.cfg.bak"}));
    }
    {
        TempDirectory dir;
        WriteBytes(dir / "private.cfg", kOldContent);
        ASSERT_EQ(chmod((dir / "private.cfg").c_str(), 0600), 0);
        SessionOptions options = Launch(GetParam().path);
        options.directory = dir.Path();
        PtySession s(options);
        SaveAs(s, "private.cfg");
        EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
        struct stat st {};
        ASSERT_EQ(stat((dir / "private.cfg").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        ASSERT_EQ(stat((dir / "private.cfg.bak").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << "the copy of the old content as private as the file";
        EXPECT_EQ(ReadFile(dir / "private.cfg"), SavedFile(statement));
        EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"private.cfg", "private.cfg.bak"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, RunE2E, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& p) {
                             return std::string(p.param.os2 ? "Os2" : "Dos");
                         });

}  // namespace
}  // namespace tintlab::e2e
