// The real-mode DOS program, build-dos/TINTLAB.EXE, run in DOSBox with the
// test's scratch directory as C:, keys typed with xdotool and the screen
// read from screenshots: each 8x16 cell's glyph against the VGA font that
// DOSBox shows (tests/fixtures/dos/vga-font.txt) and its two colours against
// the exact VGA palette. Exit statuses come through a batch file
// (IF ERRORLEVEL), as a DOS user sees them. The editor's layouts run
// through the suite shared with the other programs (EditorE2ETest.cpp,
// DosBoxView.cpp); here is what only the DOS program does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "DosRun.h"
#include "Fixtures.h"
#include "tests/support/UsageText.h"

namespace tintlab::e2e {
namespace {

#define ASSERT_STARTED(session) ASSERT_TRUE((session).Started()) << (session).Failure()

// From the editor's start in the built-in colours: Esc, yes, the name and
// Enter, each step once the screen has come.
void SaveBuiltInColoursAs(DosBoxSession& s, const std::string& name) {
    ASSERT_TRUE(s.WaitForRow(StatusLine(1, 112))) << s.Last().Dump();
    s.Key("Escape");
    ASSERT_TRUE(s.WaitForRow(kBuiltInStatement)) << s.Last().Dump();
    s.Key("y");
    ASSERT_TRUE(s.WaitForRow(kPrompt)) << s.Last().Dump();
    s.Type(name);
    s.Key("Return");
}

// --- a whole run with a configuration file ---------------------------------

// The colours from the file's Colors line (-1: 65535 in a 16-bit slot),
// paging, the statement, "y" and the file's own name: its old content is
// kept as BINKLEY.BAK, and the file holds exactly the two lines.
TEST(DosRunE2E, ConfigurationReadEditedAndSavedOverWithBackup) {
    DosDirectory dir;
    const std::string old = "; my mailer\r\nColors -1 9 10 11 14 12 48 7\r\nBaud 38400\r\n\x1A";
    WriteBytes(dir / "BINKLEY.CFG", old);
    DosBoxSession s(dir.directory.Path(), {"TINTLAB.EXE BINKLEY.CFG"}, VgaFont());
    ASSERT_STARTED(s);

    ASSERT_TRUE(s.WaitForRow("Current work area: Border colour (#65535=$FFFF)")) << s.Last().Dump();
    s.Key("Next");
    ASSERT_TRUE(s.WaitForRow(StatusLine(2, 9))) << s.Last().Dump();
    s.Key("Prior");
    ASSERT_TRUE(s.WaitForRow("Current work area: Border colour (#65535=$FFFF)")) << s.Last().Dump();
    s.Key("Escape");
    ASSERT_TRUE(s.WaitForRow("Colors 65535 9 10 11 14 12 48 7")) << s.Last().Dump();
    s.Key("y");
    ASSERT_TRUE(s.WaitForRow(kPrompt)) << s.Last().Dump();
    s.Type("BINKLEY.CFG");
    s.Key("Return");
    EXPECT_EQ(s.Finish(), "0") << s.Last().Dump();
    const DosScreen& screen = s.Last();
    EXPECT_EQ(screen.RowText(1), kHeading);
    EXPECT_NE(screen.RowOf(kWarning), 0);
    const int kept = screen.RowOf("Kept the old content as \"BINKLEY.BAK\".");
    EXPECT_NE(kept, 0) << screen.Dump();
    EXPECT_EQ(screen.RowText(kept + 1), "Wrote \"BINKLEY.CFG\".") << screen.Dump();

    EXPECT_EQ(ReadFile(dir / "BINKLEY.CFG"), SavedFile("Colors 65535 9 10 11 14 12 48 7"));
    EXPECT_EQ(ReadFile(dir / "BINKLEY.BAK"), old);
    // No temporary file is left behind.
    EXPECT_EQ(DirectoryEntries(dir.directory.Path()),
              (std::vector<std::string>{"BINKLEY.BAK", "BINKLEY.CFG", "RC.TXT", "TINTLAB.EXE"}));
}

// The configuration file as DOS reads it, in blocks of 4 KB: a line of 99
// characters and more is read in parts, the second one a statement, where
// the parts straddle the first block's end; Ctrl-Z ends the text.
struct ConfigCase {
    const char* label;
    std::string content;
    const char* statement;
};

void PrintTo(const ConfigCase& c, std::ostream* out) { *out << c.label; }

std::string FillerLines(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += "; " + std::string(60, 'x') + "\r\n";
    return lines;
}

const ConfigCase kConfigCases[] = {
    // 63 lines of 64 bytes: the long line runs from byte 4032 past 4096.
    {"PartsAcrossBlocks", FillerLines(63) + std::string(99, 'y') + "Colors 1 2 3 4 5 6 7 8\r\n",
     "Colors 1 2 3 4 5 6 7 8"},
    {"CtrlZEndsTheText", "; mine\r\n\x1A\r\nColors 1 2 3 4 5 6 7 8\r\n", kBuiltInStatement},
};

class DosConfigE2E : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(DosConfigE2E, StatementFromTheTextAsDosReadsIt) {
    const ConfigCase& c = GetParam();
    DosDirectory dir;
    WriteBytes(dir / "BINKLEY.CFG", c.content);
    DosBoxSession s(dir.directory.Path(), {"TINTLAB.EXE BINKLEY.CFG"}, VgaFont());
    ASSERT_STARTED(s);
    ASSERT_TRUE(s.WaitFor([](const DosScreen& screen) {
        return screen.RowText(25).rfind("Current work area", 0) == 0;
    })) << s.Last().Dump();
    s.Key("Escape");
    EXPECT_TRUE(s.WaitForRow(c.statement)) << s.Last().Dump();
    s.Key("n");
    EXPECT_EQ(s.Finish(), "0") << s.Last().Dump();
}

INSTANTIATE_TEST_SUITE_P(Files, DosConfigE2E, ::testing::ValuesIn(kConfigCases),
                         [](const auto& p) { return std::string(p.param.label); });

// A file that TintLab wrote is replaced without a backup.
TEST(DosRunE2E, OwnFileReplacedWithoutBackup) {
    DosDirectory dir;
    WriteBytes(dir / "COLORS.CFG", SavedFile("Colors 1 2 3 4 5 6 7 8"));
    DosBoxSession s(dir.directory.Path(), {"TINTLAB.EXE /XE1"}, VgaFont());
    ASSERT_STARTED(s);
    ASSERT_TRUE(s.WaitForRow(StatusLine(1, 112))) << s.Last().Dump();
    s.Key("Escape");
    ASSERT_TRUE(s.WaitForRow("Colors 112 9 10 11 14 12 48 7 7 7")) << s.Last().Dump();
    s.Key("Y");
    ASSERT_TRUE(s.WaitForRow(kPrompt)) << s.Last().Dump();
    s.Type("colors.cfg");
    s.Key("Return");
    EXPECT_EQ(s.Finish(), "0") << s.Last().Dump();
    EXPECT_NE(s.Last().RowOf("Wrote \"colors.cfg\"."), 0) << s.Last().Dump();
    EXPECT_EQ(s.Last().RowOf("Kept the old content as \"COLORS.BAK\"."), 0) << s.Last().Dump();
    EXPECT_EQ(ReadFile(dir / "COLORS.CFG"), SavedFile("Colors 112 9 10 11 14 12 48 7 7 7"));
    EXPECT_EQ(DirectoryEntries(dir.directory.Path()),
              (std::vector<std::string>{"COLORS.CFG", "RC.TXT", "TINTLAB.EXE"}));
}

// --- saves that are refused ------------------------------------------------

struct RefusedCase {
    const char* label;
    const char* name;  // as typed
    const char* line;  // what the program says
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.label; }

// DOSBox shows no DOS attributes of the host's files: a file that the host
// does not let be changed (immutable for root, read-only otherwise) is the
// read-only file here, and its rename to the backup is what DOS refuses.
const RefusedCase kRefusedCases[] = {
    {"ReadOnly", "locked.cfg",
     "Could not keep the old content as \"LOCKED.BAK\": Permission denied. Nothing written."},
    {"Directory", "subdir", "Could not write \"subdir\": Is a directory"},
    {"Device", "nul", "Could not write \"nul\": This is the name of a device, not of a file"},
    {"DeviceWithExtension", "com1.cfg",
     "Could not write \"com1.cfg\": This is the name of a device, not of a file"},
    {"NoSuchDirectory", "NODIR\\BINKLEY.CFG", "Could not write \"NODIR\\BINKLEY.CFG\": No such directory"},
    {"NoSuchDrive", "Q:BINKLEY.CFG", "Could not write \"Q:BINKLEY.CFG\": No such drive"},
    // DEL *.CFG could not name it alone.
    {"Wildcard", "*.cfg", "Could not write \"*.cfg\": A DOS file name cannot hold \"*\""},
    // 60 characters typed, 57 taken.
    {"LongNameCut", "NODIR\\XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",
     "Could not write \"NODIR\\XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\": No such directory"},
};

// Makes a file unchangeable on the host for the test's length.
class LockedFile {
public:
    explicit LockedFile(const std::string& path) : path_(path) {
        EXPECT_EQ(chmod(path.c_str(), 0444), 0);
        if (geteuid() == 0) {
            locked_ = SetImmutable(true);
            EXPECT_TRUE(locked_) << "cannot make " << path << " immutable";
        }
    }
    ~LockedFile() {
        if (locked_) SetImmutable(false);
        chmod(path_.c_str(), 0644);
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

private:
    bool SetImmutable(bool on) {
        const int fd = open(path_.c_str(), O_RDONLY);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return done;
    }

    std::string path_;
    bool locked_ = false;
};

class DosRefusedE2E : public ::testing::TestWithParam<RefusedCase> {};

// A clear line, exit status 1, and nothing changed.
TEST_P(DosRefusedE2E, ClearMessageStatusOneNothingChanged) {
    const RefusedCase& c = GetParam();
    DosDirectory dir;
    WriteBytes(dir / "LOCKED.CFG", "keep me\r\n");
    std::filesystem::create_directory(dir / "SUBDIR");
    const LockedFile locked(dir / "LOCKED.CFG");
    std::vector<std::string> expected = DirectoryEntries(dir.directory.Path());
    expected.push_back("RC.TXT");
    std::sort(expected.begin(), expected.end());

    DosBoxSession s(dir.directory.Path(), {"TINTLAB.EXE"}, VgaFont());
    ASSERT_STARTED(s);
    ASSERT_NO_FATAL_FAILURE(SaveBuiltInColoursAs(s, c.name));
    EXPECT_EQ(s.Finish(), "1") << s.Last().Dump();
    EXPECT_TRUE(s.Last().Contains(c.line)) << s.Last().Dump();
    EXPECT_EQ(ReadFile(dir / "LOCKED.CFG"), "keep me\r\n");
    EXPECT_EQ(DirectoryEntries(dir.directory.Path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Names, DosRefusedE2E, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& p) { return std::string(p.param.label); });

// --- a full disk ------------------------------------------------------------

// A drive filled to the last byte: a tmpfs of 256 KB mounted at the path, in
// a mount namespace of the test's own, holding the file and a filler that
// takes every byte left. DOSBox then counts each write as done and the host
// keeps none of it.
class FullDrive {
public:
    FullDrive(const std::string& path, const std::string& file, const std::string& bytes) : path_(path) {
        if (geteuid() != 0) {
            reason_ = "needs root to mount a small file system";
            return;
        }
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            reason_ = "no mount namespace of its own here";
            return;
        }
        std::filesystem::create_directory(path);
        if (mount("tmpfs", path.c_str(), "tmpfs", 0, "size=256k") != 0) {
            reason_ = "cannot mount a tmpfs here";
            return;
        }
        mounted_ = true;
        WriteBytes(path + "/" + file, bytes);
        const int fd = open((path + "/FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        static const char kBlock[65536] = {};
        for (const std::size_t size : {sizeof kBlock, std::size_t{4096}, std::size_t{1}})
            while (write(fd, kBlock, size) == static_cast<ssize_t>(size)) {
            }
        close(fd);
    }
    ~FullDrive() {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    }
    FullDrive(const FullDrive&) = delete;
    FullDrive& operator=(const FullDrive&) = delete;

    // Why there is no full drive, or "".
    const std::string& Reason() const { return reason_; }

private:
    std::string path_;
    std::string reason_;
    bool mounted_ = false;
};

struct FullDiskCase {
    const char* label;
    std::string old;  // what the file holds before
};

void PrintTo(const FullDiskCase& c, std::ostream* out) { *out << c.label; }

// Saving over a file on the full drive: one line that says so, exit status
// 1, and the old file as it was, whether the save would have removed it
// (TintLab's own) or kept it as TL.BAK (any other).
const FullDiskCase kFullDiskCases[] = {
    {"OwnFile", SavedFile("Colors 1 2 3 4 5 6 7 8")},
    {"ForeignFile", "; my mailer\r\nColors 1 2 3 4 5 6 7 8\r\n"},
};

class DosFullDiskE2E : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(DosFullDiskE2E, NothingWrittenAndTheOldFileKept) {
    const FullDiskCase& c = GetParam();
    DosDirectory dir;
    const FullDrive full(dir / "FULL", "TL.CFG", c.old);
    if (!full.Reason().empty()) GTEST_SKIP() << full.Reason();
    DosBoxSession s(dir.directory.Path(), {"TINTLAB.EXE"}, VgaFont());
    ASSERT_STARTED(s);
    ASSERT_NO_FATAL_FAILURE(SaveBuiltInColoursAs(s, "FULL\\TL.CFG"));
    EXPECT_EQ(s.Finish(), "1") << s.Last().Dump();
    EXPECT_NE(s.Last().RowOf("Could not write \"FULL\\TL.CFG\": The disk is full"), 0) << s.Last().Dump();
    EXPECT_EQ(ReadFile(dir / "FULL/TL.CFG"), c.old);
    EXPECT_EQ(DirectoryEntries(dir / "FULL"), (std::vector<std::string>{"FILLER", "TL.CFG"}));
}

INSTANTIATE_TEST_SUITE_P(Files, DosFullDiskE2E, ::testing::ValuesIn(kFullDiskCases),
                         [](const auto& p) { return std::string(p.param.label); });

// --- the usage text and the break keys -------------------------------------

TEST(DosRunE2E, UsageTextAndStatusZero) {
    DosDirectory dir;
    DosBoxSession s(dir.directory.Path(), {"TINTLAB.EXE /?"}, VgaFont());
    ASSERT_STARTED(s);
    EXPECT_EQ(s.Finish(), "0");
    // The text ends without a line break, so the batch's pause follows it
    // on its last row.
    const DosScreen& screen = s.Last();
    const int first = screen.RowOf(kUsageRows.front());
    ASSERT_NE(first, 0) << screen.Dump() << s.Last().Dump();
    for (std::size_t i = 0; i + 1 < kUsageRows.size(); ++i)
        EXPECT_EQ(screen.RowText(first + static_cast<int>(i)), kUsageRows[i]) << screen.Dump();
    const std::string last = screen.RowText(first + static_cast<int>(kUsageRows.size()) - 1);
    EXPECT_EQ(last.substr(0, std::string(kUsageRows.back()).size()), kUsageRows.back()) << screen.Dump();
}

// A configuration file that cannot be read: one clear line, exit status 1.
// Double quotes group blanks into one argument, as DOS C runtimes split a
// command line: eight numbers in quotes are one argument, a path.
struct UnreadableCase {
    const char* label;
    const char* argument;
    const char* line;
};

void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.label; }

const UnreadableCase kUnreadableCases[] = {
    {"QuotedNumbers", "\"112 9 10 11 14 12 48 7\"",
     "tintlab-dos: cannot read configuration file \"112 9 10 11 14 12 48 7\": No such file or directory "
     "(tintlab-dos '-?' shows the usage)"},
    {"Directory", "SUBDIR",
     "tintlab-dos: cannot read configuration file \"SUBDIR\": Is a directory (tintlab-dos '-?' shows the usage)"},
};

class DosUnreadableE2E : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(DosUnreadableE2E, OneLineAndStatusOne) {
    const UnreadableCase& c = GetParam();
    DosDirectory dir;
    std::filesystem::create_directory(dir / "SUBDIR");
    DosBoxSession s(dir.directory.Path(), {std::string("TINTLAB.EXE ") + c.argument}, VgaFont());
    ASSERT_STARTED(s);
    EXPECT_EQ(s.Finish(), "1") << s.Last().Dump();
    EXPECT_TRUE(s.Last().Contains(c.line)) << s.Last().Dump();
}

INSTANTIATE_TEST_SUITE_P(Arguments, DosUnreadableE2E, ::testing::ValuesIn(kUnreadableCases),
                         [](const auto& p) { return std::string(p.param.label); });

// A screen that is not 80x25 colour text (a monochrome display's mode 7):
// the usage text still comes, through DOS; the editor does not start, and
// the exit status says so.
TEST(DosRunE2E, MonochromeScreenGetsNoEditor) {
    struct Case {
        const char* argument;
        const char* status;
    };
    for (const Case c : {Case{"", "1"}, Case{" /?", "0"}}) {
        DosDirectory dir;
        DosBoxSession s(dir.directory.Path(), {std::string("TINTLAB.EXE") + c.argument}, VgaFont(), "hercules");
        ASSERT_STARTED(s);
        EXPECT_EQ(s.Finish(), c.status) << "TINTLAB.EXE" << c.argument;
    }
}

// Ctrl-Break and Ctrl-C in the editor and at the prompt are no way out:
// the editor goes on, and so does the prompt.
TEST(DosRunE2E, BreakKeysDoNotEndTheProgram) {
    DosDirectory dir;
    DosBoxSession s(dir.directory.Path(), {"TINTLAB.EXE"}, VgaFont());
    ASSERT_STARTED(s);
    ASSERT_TRUE(s.WaitForRow(StatusLine(1, 112))) << s.Last().Dump();
    s.Key("ctrl+Pause");
    s.Key("ctrl+c");
    s.Key("Right");
    ASSERT_TRUE(s.WaitForRow(StatusLine(1, 113))) << s.Last().Dump();
    s.Key("Escape");
    ASSERT_TRUE(s.WaitForRow("Colors 113 9 10 11 14 12 48 7")) << s.Last().Dump();
    s.Key("y");
    ASSERT_TRUE(s.WaitForRow(kPrompt)) << s.Last().Dump();
    s.Key("ctrl+Pause");
    s.Key("ctrl+c");
    s.Type("out.cfg");
    s.Key("Return");
    EXPECT_EQ(s.Finish(), "0");
    EXPECT_NE(s.Last().RowOf("Wrote \"out.cfg\"."), 0) << s.Last().Dump();
    EXPECT_EQ(ReadFile(dir / "OUT.CFG"), SavedFile("Colors 113 9 10 11 14 12 48 7"));
}

}  // namespace
}  // namespace tintlab::e2e
