// The built tintlab-apply as a user runs it, on real files: what it writes
// byte for byte, what it says and its exit status, and every way the save
// refuses or fails, also as an unprivileged user and with a planted link.
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/picture/RunPicture.h"
#include "tests/support/CopyForOtherUsers.h"
#include "tests/support/TestFiles.h"

namespace tintlab {
namespace {

// Each test fills a fresh temporary directory, starts the program through Apply and compares
// status, both outputs, the bytes of the files and the names left behind with exact expectations.
// The constants belong together: the statement of kSaved put into kConfig must give kApplied, and
// kChangedLine reports just that change. Status 0 stands for done or nothing to do, 1 for a
// refusal or failure, 2 for bad usage. What needs another user or a resource limit is passed as a
// function to run in the child, so the test process keeps its own identity and limits.
constexpr uid_t kNobody = 65534;
// Two tests lean on the first line as well: a file with the same comment line and other numbers
// must become exactly this one.
const std::string kSaved = "; Colour configuration created by TintLab 1.03\r\nColors 31 27 26 30 23 29 63 79\r\n";
const std::string kConfig = "; Binkley.Cfg\r\nPort 2\r\n  colors 112 9 10 11 14 12 48 7\r\nBaud 38400\r\n\x1A";
const std::string kApplied = "; Binkley.Cfg\r\nPort 2\r\n  Colors 31 27 26 30 23 29 63 79\r\nBaud 38400\r\n\x1A";
// The old line is quoted without its indent, and the report ends in a bare LF although the file
// has CR LF.
const std::string kChangedLine =
    "binkley.cfg, line 3: colors 112 9 10 11 14 12 48 7 -> Colors 31 27 26 30 23 29 63 79\n";

// The order matters: setgroups and setgid need root, so after setuid they would fail and the
// groups of root would stay. 125 is a status that no test expects, so a failed change of user
// cannot pass for a result of the program.
void BecomeNobody() {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
}

// An aggregate, so that a test can write just the arguments in braces and leave the rest at their
// defaults. The program path is a bare pointer that is not owned: the string behind it must live
// until Apply returns.
struct Run {
    std::vector<std::string> args;
    std::function<void()> inChild = {};
    const char* program = TINTLAB_APPLY_PROGRAM;
};

// The program path becomes argv[0] and the arguments follow in order. No extra environment is
// given; a test that needs some calls RunPictureProgram itself.
Outcome Apply(const TempDirectory& dir, const Run& run) {
    std::vector<std::string> argv{run.program};
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    return RunPictureProgram(dir, argv, {}, run.inChild);
}

// A directory with the saved colours and the configuration to change.
void Prepare(const TempDirectory& dir) {
    // Others need search permission on the directory, or the runs as nobody would fail on the path
    // before they reach the case under test. A failed ASSERT here leaves only this function, and
    // the calling test goes on.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    WriteBytes(dir / "colours.cfg", kSaved);
    WriteBytes(dir / "binkley.cfg", kConfig);
}

TEST(ApplyProgram, PutsTheLineInAndKeepsTheOldFile) {
    TempDirectory dir;
    Prepare(dir);
    // The stale copy must be replaced by the content from just before this run, neither kept nor
    // given a second name.
    WriteBytes(dir / "binkley.cfg.bak", "an older copy\r\n");
    // A mode that a newly made file would hardly get by itself, so the check further down shows
    // that it was carried over.
    ASSERT_EQ(chmod((dir / "binkley.cfg").c_str(), 0640), 0);
    const Outcome run = Apply(dir, {{"colours.cfg", "binkley.cfg"}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kChangedLine);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(dir / "binkley.cfg"), kApplied);
    EXPECT_EQ(ReadFile(dir / "binkley.cfg.bak"), kConfig);
    // The full list of names is compared, so a temporary file left behind fails the test too.
    EXPECT_EQ(DirectoryEntries(dir.Path()),
              (std::vector<std::string>{"binkley.cfg", "binkley.cfg.bak", "colours.cfg"}));
    struct stat st {};
    ASSERT_EQ(stat((dir / "binkley.cfg").c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits,
    // so a bit gained there would show as well.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Again: the line holds the statement, and nothing is written.
    ASSERT_EQ(unlink((dir / "binkley.cfg.bak").c_str()), 0);
    const Outcome again = Apply(dir, {{"colours.cfg", "binkley.cfg"}});
    EXPECT_EQ(again.status, 0) << again.err;
    // The line in the file is still indented by two blanks; the indent does not count as a
    // difference.
    EXPECT_EQ(again.out, "binkley.cfg, line 3: Colors 31 27 26 30 23 29 63 79 already; nothing changed\n");
    EXPECT_EQ(ReadFile(dir / "binkley.cfg"), kApplied);
    EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"binkley.cfg", "colours.cfg"}));
}

TEST(ApplyProgram, AddsTheLineAndKeepsEvenATintLabFile) {
    TempDirectory dir;
    Prepare(dir);
    WriteBytes(dir / "plain.cfg", "Port 2\nBaud 38400");
    const Outcome added = Apply(dir, {{"colours.cfg", "plain.cfg"}});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, "plain.cfg, line 3: added Colors 31 27 26 30 23 29 63 79\n");
    EXPECT_EQ(ReadFile(dir / "plain.cfg"), "Port 2\nBaud 38400\nColors 31 27 26 30 23 29 63 79\n");
    EXPECT_EQ(ReadFile(dir / "plain.cfg.bak"), "Port 2\nBaud 38400");

    // An empty file is kept too, so that the copy is never an older one.
    WriteBytes(dir / "empty.cfg", "");
    // An older copy with content stands here first, so an empty one afterwards can only come from
    // this run.
    WriteBytes(dir / "empty.cfg.bak", "an older copy\r\n");
    EXPECT_EQ(Apply(dir, {{"colours.cfg", "empty.cfg"}}).status, 0);
    // With no line end in the file to go by, the new line gets CR LF.
    EXPECT_EQ(ReadFile(dir / "empty.cfg"), "Colors 31 27 26 30 23 29 63 79\r\n");
    EXPECT_EQ(ReadFile(dir / "empty.cfg.bak"), "");

    // A file that the editor saved is no exception: its copy is kept too.
    const std::string own = "; Colour configuration created by TintLab 1.03\r\nColors 1 2 3 4 5 6 7 8\r\n";
    WriteBytes(dir / "own.cfg", own);
    const Outcome replaced = Apply(dir, {{"colours.cfg", "own.cfg"}});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    // The comment line is the same in both files and only the numbers differ, so the result equals
    // the saved file byte for byte.
    EXPECT_EQ(ReadFile(dir / "own.cfg"), kSaved);
    EXPECT_EQ(ReadFile(dir / "own.cfg.bak"), own);
}

TEST(ApplyProgram, AnotherCountOfNumbersNeedsForce) {
    TempDirectory dir;
    Prepare(dir);
    // Ten old numbers against the eight of kSaved. The values themselves are harmless, so the
    // count alone causes the refusal.
    const std::string ten = "Port 2\r\nColors 1 2 3 4 5 6 7 8 9 10\r\n";
    WriteBytes(dir / "xe1.cfg", ten);
    const Outcome refused = Apply(dir, {{"colours.cfg", "xe1.cfg"}});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "tintlab-apply: xe1.cfg, line 2: its Colors line has 10 numbers, the new one 8 (another release of "
              "the mailer?); --force replaces it all the same\n");
    EXPECT_EQ(ReadFile(dir / "xe1.cfg"), ten);
    // No .bak has appeared: the refusal comes before anything is kept or written.
    EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"binkley.cfg", "colours.cfg", "xe1.cfg"}));

    const Outcome forced = Apply(dir, {{"--force", "colours.cfg", "xe1.cfg"}});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(forced.out, "xe1.cfg, line 2: Colors 1 2 3 4 5 6 7 8 9 10 -> Colors 31 27 26 30 23 29 63 79\n");
    EXPECT_EQ(ReadFile(dir / "xe1.cfg"), "Port 2\r\nColors 31 27 26 30 23 29 63 79\r\n");
    // Force lifts the count check but not the copy: the ten numbers can still be had back from the
    // .bak file.
    EXPECT_EQ(ReadFile(dir / "xe1.cfg.bak"), ten);
}

TEST(ApplyProgram, TheWidthsOfEachProgram) {
    TempDirectory dir;
    Prepare(dir);
    // 70000 does not fit 16 bits: 70000 - 65536 = 4464, the number that the message names.
    WriteBytes(dir / "big.cfg", "Colors 112 9 70000 11 14 12 48 7\r\n");
    WriteBytes(dir / "minus.cfg", "Colors -1 9 10 11 14 12 48 7\r\n");
    const Outcome dos = Apply(dir, {{"--dos", "big.cfg", "binkley.cfg"}});
    EXPECT_EQ(dos.status, 1);
    EXPECT_EQ(dos.err,
              "tintlab-apply: \"big.cfg\": 70000 (tday) is above 65535, the largest value of tintlab-dos, which "
              "would take it as 4464\n");
    EXPECT_EQ(ReadFile(dir / "binkley.cfg"), kConfig);
    // The same file goes through with --os2 below, where -1 becomes 4294967295; that is far above
    // the 65535 allowed here.
    EXPECT_EQ(Apply(dir, {{"--dos", "minus.cfg", "binkley.cfg"}}).status, 1);
    EXPECT_EQ(ReadFile(dir / "binkley.cfg"), kConfig);
    // The last value is checked as the first.
    WriteBytes(dir / "last.cfg", "Colors 112 9 10 11 14 12 48 70000\r\n");
    EXPECT_EQ(Apply(dir, {{"--dos", "last.cfg", "binkley.cfg"}}).status, 1);
    EXPECT_EQ(ReadFile(dir / "binkley.cfg"), kConfig);

    // This is the one run of the test that writes binkley.cfg, so it has to come after the
    // comparisons with kConfig.
    const Outcome os2 = Apply(dir, {{"--os2", "minus.cfg", "binkley.cfg"}});
    EXPECT_EQ(os2.status, 0) << os2.err;
    // -1 is taken as a 32-bit unsigned number, 2^32 - 1 = 4294967295, and written out in that form
    // instead of being copied as text.
    EXPECT_EQ(ReadFile(dir / "binkley.cfg"),
              "; Binkley.Cfg\r\nPort 2\r\n  Colors 4294967295 9 10 11 14 12 48 7\r\nBaud 38400\r\n\x1A");
}

TEST(ApplyProgram, BadUsageAndFilesThatCannotBeRead) {
    TempDirectory dir;
    Prepare(dir);
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
    // An ordinary open of a FIFO for reading waits until a writer comes, and none does here. The
    // program has to report it as no regular file instead of hanging.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    WriteBytes(dir / "none.cfg", "Port 2\r\n");
    // Taken after the setup and before the first run, so that it can be compared once all the
    // failing runs are over.
    const std::vector<std::string> entries = DirectoryEntries(dir.Path());

    // No name, one name, one too many, and an unknown option in front of two good names.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{},
                                               {"colours.cfg"},
                                               {"colours.cfg", "binkley.cfg", "third"},
                                               {"--fast", "colours.cfg", "binkley.cfg"}}) {
        const Outcome run = Apply(dir, {args});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.out, "");
        // The newline in front of the usage text means that another line, the reason, has to come
        // before it.
        EXPECT_NE(run.err.find("\nUsage: tintlab-apply [--os2|--dos] [--force] FROM INTO\n"), std::string::npos)
            << run.err;
    }
    const Outcome help = Apply(dir, {{"--help"}});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match at the very start only, so this is a test for a prefix.
    // Asked for, the usage goes to standard output with status 0, not to standard error with 2.
    EXPECT_EQ(help.out.rfind("Usage: tintlab-apply", 0), 0u) << help.out;

    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The first two cases fail on the file read from, the others on the file to change. Where the
    // system gives the reason, strerror supplies its wording, so the texts need not be spelled out
    // for one C library.
    const Case cases[] = {
        {{"missing.cfg", "binkley.cfg"},
         std::string("tintlab-apply: cannot read \"missing.cfg\": ") + std::strerror(ENOENT) + "\n"},
        {{"none.cfg", "binkley.cfg"}, "tintlab-apply: \"none.cfg\" has no Colors line\n"},
        {{"colours.cfg", "missing.cfg"},
         std::string("tintlab-apply: cannot read \"missing.cfg\": ") + std::strerror(ENOENT) + "\n"},
        {{"colours.cfg", "sub"},
         std::string("tintlab-apply: cannot read \"sub\": ") + std::strerror(EISDIR) + "\n"},
        {{"colours.cfg", "pipe"}, "tintlab-apply: cannot read \"pipe\": Not a regular file\n"},
        {{"colours.cfg", "/dev/null"}, "tintlab-apply: cannot read \"/dev/null\": Not a regular file\n"},
    };
    for (const Case& c : cases) {
        const Outcome run = Apply(dir, {c.args});
        // The second argument is the label, so each case needs at least two.
        EXPECT_EQ(run.status, 1) << c.args[1];
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_EQ(ReadFile(dir / "binkley.cfg"), kConfig);
    EXPECT_EQ(DirectoryEntries(dir.Path()), entries);
}

TEST(ApplyProgram, LinksAreFollowedAndANameIsTakenAsGiven) {
    TempDirectory dir;
    Prepare(dir);
    ASSERT_EQ(mkdir((dir / "etc").c_str(), 0755), 0);
    WriteBytes(dir / "etc/binkley.cfg", kConfig);
    ASSERT_EQ(unlink((dir / "binkley.cfg").c_str()), 0);
    // A relative target is resolved from the directory that holds the link, so this reaches
    // etc/binkley.cfg whatever the working directory is.
    ASSERT_EQ(symlink("etc/binkley.cfg", (dir / "binkley.cfg").c_str()), 0);
    // A second name for the same inode. Renaming a new file over etc/binkley.cfg would leave the
    // old content under this name, so finding the new bytes here as well shows that the inode
    // itself was written.
    ASSERT_EQ(link((dir / "etc/binkley.cfg").c_str(), (dir / "etc/hard.cfg").c_str()), 0);
    const Outcome run = Apply(dir, {{"colours.cfg", "binkley.cfg"}});
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and report a regular file even if the
    // link were still there.
    ASSERT_EQ(lstat((dir / "binkley.cfg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays";
    EXPECT_EQ(ReadFile(dir / "etc/binkley.cfg"), kApplied);
    EXPECT_EQ(ReadFile(dir / "etc/hard.cfg"), kApplied) << "a hard-linked file is written in place";
    // The copy lies beside the target in etc, not beside the link.
    EXPECT_EQ(ReadFile(dir / "etc/binkley.cfg.bak"), kConfig);

    // "~" in front is part of the name here, as the shell left it.
    ASSERT_EQ(mkdir((dir / "~").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "home").c_str(), 0755), 0);
    WriteBytes(dir / "~/b.cfg", kConfig);
    WriteBytes(dir / "home/b.cfg", kConfig);
    // HOME names a directory that holds a b.cfg of its own. If the program expanded the tilde,
    // that file would change and the one in the directory called "~" would not.
    const Outcome tilde =
        RunPictureProgram(dir, {TINTLAB_APPLY_PROGRAM, "colours.cfg", "~/b.cfg"}, {"HOME=" + (dir / "home")});
    EXPECT_EQ(tilde.status, 0) << tilde.err;
    EXPECT_EQ(ReadFile(dir / "~/b.cfg"), kApplied);
    EXPECT_EQ(ReadFile(dir / "home/b.cfg"), kConfig);
    EXPECT_EQ(DirectoryEntries(dir / "home"), std::vector<std::string>{"b.cfg"});
}

// The save's refusals and failures, in its own words; the file as it was
// and no temporary file left.
TEST(ApplyProgram, EveryRefusalOfTheSaveLeavesTheFileAsItWas) {
    // The setup runs in the test process after Prepare, inChild in the program's process.
    // needsRoot marks the cases that switch the user or give a file away.
    struct Case {
        const char* label;
        std::function<void(const TempDirectory&)> setup;
        std::string into;
        std::function<void()> inChild;
        std::string err;
        bool needsRoot = false;
    };
    // The file itself may be written by anyone, but no name can be added to its directory. So
    // making the copy is the step that fails, and the file must not be changed without one.
    const auto nobodysDirectory = [](const TempDirectory& dir) {
        ASSERT_EQ(mkdir((dir / "ro").c_str(), 0755), 0);
        WriteBytes(dir / "ro/f.cfg", kConfig);
        ASSERT_EQ(chmod((dir / "ro/f.cfg").c_str(), 0666), 0);
        ASSERT_EQ(chmod((dir / "ro").c_str(), 0555), 0);
    };
    // Nobody cannot create a copy in this directory either, yet the expected message names the
    // file and not the copy: write permission is looked at before the copy is tried.
    const auto readOnly = [](const TempDirectory& dir) {
        WriteBytes(dir / "ro.cfg", kConfig);
        ASSERT_EQ(chmod((dir / "ro.cfg").c_str(), 0444), 0);
    };
    const auto planted = [](const TempDirectory& dir) {
        ASSERT_EQ(mkdir((dir / "d").c_str(), 0755), 0);
        ASSERT_EQ(chmod((dir / "d").c_str(), 01777), 0);
        ASSERT_EQ(symlink("../binkley.cfg", (dir / "d/binkley.cfg").c_str()), 0);
        // lchown changes the owner of the link; chown would follow it and give away binkley.cfg.
        // The program runs as root in this case and could write the target, so the refusal rests
        // on the link's owner and the directory's mode.
        ASSERT_EQ(lchown((dir / "d/binkley.cfg").c_str(), kNobody, kNobody), 0);
    };
    // Below the new content, above the lines said on standard error (a file here).
    const auto large = [](const TempDirectory& dir) {
        // The first line alone takes 602 bytes, which is past the limit of 400 set below.
        WriteBytes(dir / "binkley.cfg", std::string(600, ';') + "\r\n" + kConfig);
    };
    const auto smallFiles = [] {
        // Lowering both the soft and the hard limit needs no privilege, so this case runs without
        // root too. Going past the limit raises SIGXFSZ, which ends a process by default; status 1
        // with the text for EFBIG shows that the write failed instead.
        const rlimit small{400, 400};
        setrlimit(RLIMIT_FSIZE, &small);
    };
    const Case cases[] = {
        {"a directory the user may not write: no room for the copy", nobodysDirectory, "ro/f.cfg", BecomeNobody,
         std::string("tintlab-apply: Could not keep the old content as \"ro/f.cfg.bak\": ") +
             std::strerror(EACCES) + ". Nothing written.\n",
         true},
        {"a file the user may not write", readOnly, "ro.cfg", BecomeNobody,
         std::string("tintlab-apply: Could not write \"ro.cfg\": ") + std::strerror(EACCES) + "\n", true},
        {"a link another user planted in a shared directory", planted, "d/binkley.cfg", nullptr,
         "tintlab-apply: Could not write \"d/binkley.cfg\": Link \"d/binkley.cfg\" not followed: another user's, "
         "in a world-writable sticky directory\n",
         true},
        {"a file-size limit", large, "binkley.cfg", smallFiles,
         std::string("tintlab-apply: Could not write \"binkley.cfg\": ") + std::strerror(EFBIG) + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Only this case is passed over. GTEST_SKIP would leave the whole test and lose the
        // file-size case, which does not need root.
        if (c.needsRoot && geteuid() != 0) {
            std::printf("skipped as not root: %s\n", c.label);
            continue;
        }
        TempDirectory dir;
        Prepare(dir);
        if (c.setup) c.setup(dir);
        // Readable by nobody too.
        ASSERT_EQ(chmod((dir / "colours.cfg").c_str(), 0644), 0);
        std::vector<std::string> before = DirectoryEntries(dir.Path());
        // Read through the name given, so for the planted link this is the content of the target,
        // binkley.cfg.
        const std::string old = ReadFile(dir / c.into);
        // As nobody, a copy that nobody may run, wherever the build lies.
        const CopyForOtherUsers copy(TINTLAB_APPLY_PROGRAM);
        const Outcome run = Apply(dir, {{"colours.cfg", c.into}, c.inChild, copy.Path().c_str()});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(ReadFile(dir / c.into), old);
        EXPECT_EQ(DirectoryEntries(dir.Path()), before) << "no temporary file or copy left";
        // The subdirectory is checked by itself: "ro/f.cfg" gives "ro", where the setup left one
        // entry, so a count of one means that nothing was added.
        if (c.into.find('/') != std::string::npos) {
            const std::string sub = c.into.substr(0, c.into.find('/'));
            EXPECT_EQ(DirectoryEntries(dir / sub).size(), 1u) << "no temporary file or copy left in " << sub;
        }
    }
}

// strace, where it is installed and may trace: one call of the program
// fails as a failing disk would.
bool CanInject() {
    // Finding the program is not enough, as tracing may be forbidden or the inject option unknown.
    // A trial run on /bin/true settles both: system returns 0 only if strace accepted the option,
    // traced the child and ended well.
    if (access("/usr/bin/strace", X_OK) != 0) return false;
    return std::system("/usr/bin/strace -qq -o /dev/null -e inject=ftruncate:error=EIO /bin/true 2>/dev/null") ==
           0;
}

TEST(ApplyProgram, ADiskErrorWritingInPlaceIsUndoneFromTheCopy) {
    if (!CanInject()) GTEST_SKIP() << "strace cannot inject errors here";
    TempDirectory dir;
    Prepare(dir);
    // A hard-linked file is written in place; its second write fails.
    ASSERT_EQ(link((dir / "binkley.cfg").c_str(), (dir / "other.cfg").c_str()), 0);
    // when=2 makes the second pwrite64 call fail and no later one, so the writes that put the old
    // content back go through. strace passes on the exit status of the program it traces. The leak
    // check is turned off because LeakSanitizer does not work under ptrace.
    const Outcome run = RunPictureProgram(
        dir,
        {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=pwrite64:error=EIO:when=2",
         TINTLAB_APPLY_PROGRAM, "colours.cfg", "binkley.cfg"},
        {"LSAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // Unlike in the refusals above, the copy stays and is announced on a line of its own before
    // the error.
    EXPECT_EQ(run.err,
              "tintlab-apply: Kept the old content as \"binkley.cfg.bak\".\n"
              "tintlab-apply: Could not write \"binkley.cfg\": Input/output error. Its old content was written "
              "back.\n");
    EXPECT_EQ(ReadFile(dir / "binkley.cfg"), kConfig);
    // Both names share one inode, so the second one has to show the restored content as well.
    EXPECT_EQ(ReadFile(dir / "other.cfg"), kConfig);
    EXPECT_EQ(ReadFile(dir / "binkley.cfg.bak"), kConfig);
}

}  // namespace
}  // namespace tintlab
