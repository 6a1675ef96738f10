/*
 * Saves through SaveStatementFile into real temporary directories and compares everything there
 * before and after. RunCases prepares a directory, takes a snapshot, changes in it the one entry
 * that a successful save should write, saves, and expects a second snapshot to match. A refused
 * save must therefore leave the tree as it was and give the right reason. Umask and working
 * directory belong to the whole process, so the fixture sets them and puts them back. The last
 * test stands apart and checks the guard that holds signals back.
 */
#include "driver/SaveFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "console/DeferSignals.h"

namespace tintlab {
namespace {

namespace fs = std::filesystem;

const char* const kStatement = "Colors 112 9 10 11 14 12 48 7";
// The file expected after a save: a comment line and the statement, each ended by carriage return
// and line feed.
const std::string kContent =
    "; Colour configuration created by TintLab 1.03\r\nColors 112 9 10 11 14 12 48 7\r\n";
// Longer than the new content, so that a save which wrote over the old file without cutting it
// would leave a visible tail.
const std::string kOldContent = std::string(200, 'o') + "\nold second line\n";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& content, mode_t mode) {
    std::ofstream(path, std::ios::binary) << content;
    // The mode is set after writing, for two reasons: the umask has no say in chmod, and a file
    // made 0444 could no longer be opened for writing.
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// Everything under a directory, links not followed: kind, permission bits
// and content (a link's target).
struct Node {
    // f for a regular file, d for a directory, l for a link, p for a FIFO; anything else keeps the
    // question mark.
    char kind;
    mode_t mode;
    std::string content;
    // Compares kind, mode and content but not the inode, so a file replaced by a new one of the
    // same name can still match.
    friend bool operator==(const Node&, const Node&) = default;
};
using Tree = std::map<std::string, Node>;

Tree Snapshot(const std::string& dir) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string path = entry.path().string();
        struct stat st {};
        // Looks at the link itself; stat would report its target, and a link replaced by a file
        // would go unnoticed.
        lstat(path.c_str(), &st);
        Node node{'?', static_cast<mode_t>(st.st_mode & 07777), {}};
        if (S_ISREG(st.st_mode)) {
            node.kind = 'f';
            node.content = ReadFile(path);
        } else if (S_ISDIR(st.st_mode)) {
            node.kind = 'd';
        } else if (S_ISLNK(st.st_mode)) {
            node.kind = 'l';
            node.content = fs::read_symlink(entry.path()).string();
        } else if (S_ISFIFO(st.st_mode)) {
            node.kind = 'p';
        }
        // Names are relative to the directory, so that a case can name its entry as the save does.
        tree[entry.path().lexically_relative(dir).string()] = node;
    }
    return tree;
}

std::string Describe(const Tree& tree) {
    std::string text;
    for (const auto& [name, node] : tree) {
        // Meant for failure messages: it gives the size in place of the content, and the mode in
        // decimal, so 0644 appears as 420.
        text += name + " " + node.kind + " " + std::to_string(node.mode) + " " +
                std::to_string(node.content.size()) + "\n";
    }
    return text;
}

struct SaveCase {
    const char* name;
    std::function<void()> setup;  // runs in the case's own directory
    std::string fileName;         // relative to it, unless absolute below
    bool absolute = false;
    mode_t umask = 022;
    // Through a link this is the final target and not the name that was saved to.
    const char* written = nullptr;  // the file that gets the content; nullptr: the save fails
    mode_t mode = 0;
    std::string reason = {};
};

// Each case runs in a directory of its own; the save must change exactly
// the one file it names (or nothing) and leave no temporary file behind.
class SaveFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so the string must be writable and is read
        // again afterwards.
        std::string pattern = ::testing::TempDir() + "tintlab-save-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd_ = cwd;
        // A fixed umask gives the files and directories of the setups the same modes wherever the
        // tests run.
        oldUmask_ = umask(022);
    }
    void TearDown() override {
        umask(oldUmask_);
        // Leaves the temporary directory before it is removed.
        EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
            // A directory left at 0555 would not let its entries be deleted. Links are not
            // followed here, as chmod would otherwise change the directory a link points to.
            if (fs::is_directory(entry.symlink_status())) chmod(entry.path().c_str(), 0755);
        }
        fs::remove_all(dir_);
    }

    void RunCases(const std::vector<SaveCase>& cases) {
        int number = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string caseDir = dir_ + "/case" + std::to_string(++number);
            ASSERT_EQ(mkdir(caseDir.c_str(), 0755), 0);
            ASSERT_EQ(chdir(caseDir.c_str()), 0);
            if (c.setup) c.setup();
            // Taken after the setup, so what the setup made is part of what must stay.
            Tree expected = Snapshot(caseDir);
            // Replaces the entry of an existing file or adds one for a new file. For a failing
            // case the snapshot stays as it is, so even a leftover temporary file is a difference.
            if (c.written) expected[c.written] = Node{'f', c.mode, kContent};

            umask(c.umask);
            const std::string name = c.absolute ? caseDir + "/" + c.fileName : c.fileName;
            // A failed save that forgot to give a reason would leave this word behind and not
            // pass.
            char reason[128] = "untouched";
            const bool saved = SaveStatementFile(name.c_str(), kStatement, reason, sizeof reason);
            // Only the save itself runs under the case's umask; the next setup needs 022 again.
            umask(022);

            EXPECT_EQ(saved, c.written != nullptr);
            if (!c.written) {
                EXPECT_EQ(std::string(reason), c.reason);
            }
            const Tree after = Snapshot(caseDir);
            EXPECT_EQ(after, expected) << "found:\n" << Describe(after) << "expected:\n"
                                       << Describe(expected);
            ASSERT_EQ(chdir(dir_.c_str()), 0);
        }
    }

    std::string dir_;
    std::string oldCwd_;
    mode_t oldUmask_ = 022;
};

void MakeDir(const char* path) { ASSERT_EQ(mkdir(path, 0755), 0); }
// The target is stored as given and is resolved from the link's own directory, so "real.cfg" in
// sub/link.cfg means sub/real.cfg.
void MakeLink(const char* target, const char* link) { ASSERT_EQ(symlink(target, link), 0); }

// A new file gets 0666 less the umask: 0644 under 022 and 0600 under 077. An existing file keeps
// its mode whatever the umask, so 0640 stays 0640 under 077. Links stay links, and the file at the
// end of the chain gets the content.
TEST_F(SaveFile, WritesTwoLinesAndKeepsModesAndLinks) {
    RunCases({
        {"a new file gets 0666 under umask 022", nullptr, "BINKLEY.CFG", false, 022, "BINKLEY.CFG", 0644},
        {"a new file gets 0666 under umask 077", nullptr, "BINKLEY.CFG", false, 077, "BINKLEY.CFG", 0600},
        {"an existing file keeps mode 0600", [] { WriteFile("BINKLEY.CFG", kOldContent, 0600); },
         "BINKLEY.CFG", false, 022, "BINKLEY.CFG", 0600},
        {"an existing file keeps mode 0640 under umask 077",
         [] { WriteFile("BINKLEY.CFG", kOldContent, 0640); }, "BINKLEY.CFG", false, 077, "BINKLEY.CFG", 0640},
        {"a name in a subdirectory", [] { MakeDir("sub"); }, "sub/new.cfg", false, 022, "sub/new.cfg", 0644},
        {"an absolute name", [] { WriteFile("abs.cfg", kOldContent, 0644); }, "abs.cfg", true, 022, "abs.cfg",
         0644},
        {"a link: its target is replaced, the link stays",
         [] {
             WriteFile("target.cfg", kOldContent, 0640);
             MakeLink("target.cfg", "link.cfg");
         },
         "link.cfg", false, 022, "target.cfg", 0640},
        {"a chain of links, relative to each link's directory",
         [] {
             MakeDir("sub");
             WriteFile("sub/real.cfg", kOldContent, 0600);
             MakeLink("real.cfg", "sub/link.cfg");
             MakeLink("sub/link.cfg", "top.cfg");
         },
         "top.cfg", false, 022, "sub/real.cfg", 0600},
        {"a dangling link: its target is created", [] { MakeLink("made.cfg", "link.cfg"); }, "link.cfg",
         false, 022, "made.cfg", 0644},
    });
}

// Reasons from the system are compared through strerror, so the test does not depend on their
// wording. A name ending in a slash counts as a directory even if nothing is there.
TEST_F(SaveFile, RefusesWhatIsNoRegularFile) {
    RunCases({
        {"an empty name", nullptr, "", false, 022, nullptr, 0, "No file name given"},
        {"a directory", [] { MakeDir("sub"); }, "sub", false, 022, nullptr, 0, std::strerror(EISDIR)},
        {"a link to a directory",
         [] {
             MakeDir("sub");
             MakeLink("sub", "dirlink");
         },
         "dirlink", false, 022, nullptr, 0, std::strerror(EISDIR)},
        {"a name ending in a slash", nullptr, "missing/", false, 022, nullptr, 0, std::strerror(EISDIR)},
        {"a FIFO", [] { ASSERT_EQ(mkfifo("pipe", 0644), 0); }, "pipe", false, 022, nullptr, 0,
         "Not a regular file"},
        {"a device", nullptr, "/dev/null", false, 022, nullptr, 0, "Not a regular file"},
        {"a missing directory", nullptr, "nodir/x.cfg", false, 022, nullptr, 0, std::strerror(ENOENT)},
        {"a loop of links",
         [] {
             MakeLink("a", "b");
             MakeLink("b", "a");
         },
         "a", false, 022, nullptr, 0, std::strerror(ELOOP)},
    });
}

// In the second case the file itself is writable and only its directory is not, yet the save is
// refused. In the third it is the reverse: the directory would allow the file to be replaced, but
// the file's own protection must still count.
TEST_F(SaveFile, WithoutWritePermissionNothingChanges) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    RunCases({
        {"a read-only directory, new file",
         [] {
             MakeDir("ro");
             ASSERT_EQ(chmod("ro", 0555), 0);
         },
         "ro/new.cfg", false, 022, nullptr, 0, std::strerror(EACCES)},
        {"a read-only directory, existing file",
         [] {
             MakeDir("ro");
             WriteFile("ro/old.cfg", kOldContent, 0644);
             ASSERT_EQ(chmod("ro", 0555), 0);
         },
         "ro/old.cfg", false, 022, nullptr, 0, std::strerror(EACCES)},
        {"a write-protected file", [] { WriteFile("BINKLEY.CFG", kOldContent, 0444); }, "BINKLEY.CFG", false,
         022, nullptr, 0, std::strerror(EACCES)},
    });
}

TEST_F(SaveFile, FailedWriteLeavesTheOldFile) {
    // A file-size limit makes the writes fail part-way, as a full disk would.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    WriteFile("BINKLEY.CFG", kOldContent, 0640);
    const Tree before = Snapshot(dir_);

    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit saved = limit;
    // Less than the new content needs, so the write cannot finish. Only the soft limit is lowered,
    // because an ordinary process may raise it again up to the hard one.
    limit.rlim_cur = 20;
    // By default this signal would end the program at the limit; ignored, the write fails with
    // EFBIG.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    char reason[128] = "";
    const bool ok = SaveStatementFile("BINKLEY.CFG", kStatement, reason, sizeof reason);
    // Lifted before the checks, as the test's own output may go to a file and would meet the same
    // limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_STREQ(reason, std::strerror(EFBIG));
    // Old content, old mode and no extra file, all in one comparison.
    EXPECT_EQ(Snapshot(dir_), before);
}

volatile sig_atomic_t hangups = 0;
// Does no more than change a volatile sig_atomic_t, which a handler may do at any moment.
void CountHangup(int) { hangups = hangups + 1; }

bool Blocked(int signal) {
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
}

TEST(DeferSignals, HoldsTerminationSignalsUntilTheScopeEnds) {
    struct sigaction handler {};
    struct sigaction old {};
    handler.sa_handler = CountHangup;
    sigemptyset(&handler.sa_mask);
    ASSERT_EQ(sigaction(SIGHUP, &handler, &old), 0);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    // Gives the guard something to remember: unblocking all its signals at the end, without
    // looking at the earlier mask, would also free SIGTERM.
    sigprocmask(SIG_BLOCK, &term, nullptr);  // blocked before: stays blocked after
    hangups = 0;
    {
        DeferSignals deferred;
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) EXPECT_TRUE(Blocked(s)) << s;
        raise(SIGHUP);
        EXPECT_EQ(hangups, 0);
    }
    // The pending signal is delivered as the guard gives the mask back, before the next statement
    // runs, so no waiting is needed.
    EXPECT_EQ(hangups, 1);
    EXPECT_TRUE(Blocked(SIGTERM));
    for (int s : {SIGINT, SIGHUP, SIGQUIT, SIGTSTP}) EXPECT_FALSE(Blocked(s)) << s;
    sigprocmask(SIG_UNBLOCK, &term, nullptr);
    // Put back last, since until SIGHUP has arrived the counting handler must stay in place; its
    // default action would end the program.
    sigaction(SIGHUP, &old, nullptr);
}

}  // namespace
}  // namespace tintlab
