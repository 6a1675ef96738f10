/*
 * Drives SaveStatementFile and the planning functions behind it against real files, links, devices
 * and mounts, and compares what is on disk with what the save reports. Table-driven tests pass
 * SaveCase entries to RunCases, which predicts the directory tree after the save and compares it
 * with a second snapshot; the other fixture tests arrange limits, forced failures, kills or swaps
 * by hand. Working directory, umask, resource limits and the failure hooks belong to the whole
 * process, so tests that set them put them back before the next save. Cases that need root are
 * skipped without it.
 */
#include "colours/save/SaveFile.h"
#include "colours/save/SavePlan.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/SuspendedTerminal.h"
#include "tests/support/TestFiles.h"

namespace tintlab {
namespace {

namespace fs = std::filesystem;

// Serves as user and as group id, so a file made by the child that became nobody is expected with
// both set to 65534.
constexpr uid_t kNobody = 65534;
// This text plus a CR LF is the second line of kContent; the two must be changed together.
const char* const kStatement = "Colors 112 9 10 11 14 12 48 7";
// 79 bytes long: 48 for the comment line and 31 for the statement, line ends included. The
// size-limit cases depend on this number, as they do on the 93 bytes of kOwnContent and the 217 of
// kOldContent.
const std::string kContent = "; Colour configuration created by TintLab 1.03\r\nColors 112 9 10 11 14 12 48 7\r\n";
// What an earlier save left: no copy is kept of it.
const std::string kOwnContent =
    "; Colour configuration created by TintLab 1.03\r\nColors 31 46 60 75 90 105 112 7 13 97 52 79\r\n";
// It lacks the comment line that a save writes, so it counts as foreign and a copy has to be kept.
// At 200 + 17 = 217 bytes it is longer than the new content, so a write in place also has to
// shorten the file.
const std::string kOldContent = std::string(200, 'o') + "\nold second line\n";

// Creates or truncates the file and then sets its exact mode. An existing file keeps its inode,
// and so its other links. A failed assertion here returns only from this helper and marks the test
// as failed.
void WriteFile(const std::string& path, const std::string& content, mode_t mode) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the mode is set and before anyone reads it.
    std::ofstream(path, std::ios::binary) << content;
    // Creation alone would apply the umask: a wanted 0666 would come out as 0644 under 022. chmod
    // is not subject to it.
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// The mode is set in a second step because mkdir applies the umask: 01777 asked for directly under
// 022 would lose the write bits of group and others.
void MakeDir(const char* path, mode_t mode = 0755) {
    ASSERT_EQ(mkdir(path, 0755), 0);
    ASSERT_EQ(chmod(path, mode), 0);
}
// The target is stored as plain text and not checked, so the link may dangle; a relative text
// counts from the link's own directory, not from the working directory.
void MakeLink(const char* target, const char* link) { ASSERT_EQ(symlink(target, link), 0); }
// lchown changes a link itself and not the file behind it, which the tests of link ownership
// depend on. Giving a file away takes root.
void GiveToNobody(const char* path) { ASSERT_EQ(lchown(path, kNobody, kNobody), 0); }

// Everything under a directory, links not followed: kind, permission bits,
// owner, group and content (a link's target).
struct Node {
    char kind;
    // Holds the twelve bits under 07777, thus also sticky and set-id, but not the file type, which
    // is in kind.
    mode_t mode;
    // Stays empty for directories, FIFOs, sockets and devices, which are compared by kind, mode
    // and owner alone.
    std::string content;
    uid_t uid = 0;
    gid_t gid = 0;
    // Compares member by member, which is what lets two whole trees be compared with one
    // EXPECT_EQ; a member added later takes part by itself.
    friend bool operator==(const Node&, const Node&) = default;
};
using Tree = std::map<std::string, Node>;

// Maps each path relative to dir, such as "sub/real.cfg", to its node. The directory itself is not
// an entry, so a change to its own mode or owner does not show. Inode numbers are not recorded
// either: tests that must tell a replaced file from one written in place call stat themselves.
Tree Snapshot(const std::string& dir) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string path = entry.path().string();
        struct stat st {};
        // With stat a link would be recorded as its target and a dangling one not at all; lstat
        // describes the link.
        lstat(path.c_str(), &st);
        // The '?' remains for kinds not told apart below, such as a block device node.
        Node node{'?', static_cast<mode_t>(st.st_mode & 07777), {}, st.st_uid, st.st_gid};
        if (S_ISREG(st.st_mode)) {
            node.kind = 'f';
            // Reads the whole file, so a hard-linked file appears under each of its names with the
            // same content.
            node.content = ReadFile(path);
        } else if (S_ISDIR(st.st_mode)) {
            node.kind = 'd';
        } else if (S_ISLNK(st.st_mode)) {
            node.kind = 'l';
            // Takes the link's text as stored, so a link that was rewritten shows even if it still
            // leads to the same file.
            node.content = fs::read_symlink(entry.path()).string();
        } else if (S_ISFIFO(st.st_mode)) {
            node.kind = 'p';
        } else if (S_ISSOCK(st.st_mode)) {
            node.kind = 's';
        }
        // A lexical relation keeps the entry's own name; resolving the path would turn a link's
        // name into that of its target.
        tree[entry.path().lexically_relative(dir).string()] = node;
    }
    return tree;
}

// One line per entry for failure messages: name, kind, mode, owner, group and the size of the
// content. Trees that differ only in bytes of equal length print alike, though they compare
// unequal.
std::string Describe(const Tree& tree) {
    std::string text;
    for (const auto& [name, node] : tree) {
        // Four octal digits and the terminator need five bytes, since Snapshot cuts the mode to
        // 07777.
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(node.mode));
        text += name + " " + node.kind + " " + mode + " " + std::to_string(node.uid) + ":" +
                std::to_string(node.gid) + " " + std::to_string(node.content.size()) + "\n";
    }
    return text;
}

// Runs the save in a child process that has become nobody, for what an
// unprivileged user meets.
bool SaveAsNobody(const std::string& name, SaveReport& report) {
    // The child's report comes back through this pipe as raw bytes. That works because both
    // processes are the same program with the same layout; memory that the child allocated would
    // not come across.
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups or group id. Clearing the supplementary groups keeps root's groups from granting
        // access that nobody would not have. On failure the child leaves without a report, which
        // the parent notices.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
        SaveReport own;
        const bool saved = SaveStatementFile(name.c_str(), kStatement, own);
        const ssize_t sent = write(fds[1], &own, sizeof own);
        // _exit leaves out the exit handlers and the stdio buffers inherited from the test
        // program, which would otherwise run or be flushed twice. Status 0 needs both a successful
        // save and a completely sent report.
        _exit(sent == static_cast<ssize_t>(sizeof own) && saved ? 0 : 1);
    }
    // As long as the parent held a write end of its own, read would not see the end of the pipe,
    // and a child that died without a report would leave it waiting.
    close(fds[1]);
    std::size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&report);
    // A read from a pipe may return less than asked for, so the parts are collected until the
    // report is whole, or the pipe ends or fails.
    while (got < sizeof report) {
        const ssize_t n = read(fds[0], bytes + got, sizeof report - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fds[0]);
    int status = 0;
    // The pipe is drained before the wait, so the child cannot be stuck writing while the parent
    // waits for its end.
    waitpid(pid, &status, 0);
    EXPECT_EQ(got, sizeof report) << "the child as nobody did not report";
    // A child killed by a signal counts as a save that failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Stands for the report's two flags: None expects neither backupKept nor backupFailed, the others
// exactly the one they name.
enum class Backup { None, Kept, Failed };

// Many tables fill this by position, so a member inserted in the middle would shift their values;
// new ones belong at the end. Designated initialisers have to follow the same order.
struct SaveCase {
    const char* name;
    std::function<void()> setup = {};       // runs in the case's own directory
    std::string fileName = {};              // relative to it, unless absolute below
    // Names are keys of the snapshot, so a file reached through a link is listed by its target's
    // name, and a hard-linked file by all its names. The first one decides where the backup is
    // expected.
    std::vector<const char*> written = {};  // the names that then hold the content; none: the save fails
    mode_t mode = 0644;                     // their permission bits
    std::string reason = {};                // for a failed save
    Backup backup = Backup::None;
    const char* backupName = nullptr;  // the copy of the old content of written[0], as reported
    // Puts the case's directory before the name passed to the save and before the expected name of
    // the backup. It is not needed for a name such as "/", which is passed as it stands.
    bool absolute = false;
    // In force only during the save; the setup runs under 022.
    mode_t umask = 022;
    // Needs a test program running as root; otherwise the case is skipped and the rest of the
    // table still runs.
    bool asNobody = false;
};

// Each case runs in a directory of its own; the save must change exactly
// what the case says (the named file, the backup) or nothing, and leave no
// temporary file behind.
class SaveFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Open to nobody, for the cases that save as nobody.
        ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
        // umask can only be read by setting it, so the old value is taken here and put back in
        // TearDown. A fixed 022 makes the modes of new files independent of the caller's
        // environment.
        oldUmask_ = umask(022);
    }
    void TearDown() override { umask(oldUmask_); }

    // Runs each case in four steps: set up the directory, take a snapshot, work out the expected
    // tree from it, then save and compare. Because the expected tree starts as a copy of the first
    // snapshot, anything the case does not mention has to stay as it was.
    void RunCases(const std::vector<SaveCase>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            if (c.asNobody && geteuid() != 0) {
                std::printf("skipped, needs root to become nobody: %s\n", c.name);
                continue;
            }
            // The counter is a member, so directories stay distinct even if a test calls RunCases
            // more than once.
            const std::string caseDir = dir_ + "/case" + std::to_string(++number_);
            ASSERT_EQ(mkdir(caseDir.c_str(), 0755), 0);
            // Setups and most file names are relative, so this has to come before both.
            ASSERT_EQ(chdir(caseDir.c_str()), 0);
            if (c.setup) c.setup();
            const Tree before = Snapshot(caseDir);
            // A file that did not exist before belongs to whoever saves; an existing one keeps its
            // owner and group through the node copied below.
            const uid_t saver = c.asNobody ? kNobody : geteuid();
            const gid_t saverGroup = c.asNobody ? kNobody : getegid();
            Tree expected = before;
            for (const char* name : c.written) {
                const auto old = before.find(name);
                Node node = old != before.end() ? old->second : Node{'f', 0, {}, saver, saverGroup};
                node.kind = 'f';
                // The mode always comes from the case, even for an existing file, so a case whose
                // file is not 0644 has to state it.
                node.mode = c.mode;
                node.content = kContent;
                expected[name] = node;
            }
            if (c.backup == Backup::Kept) {
                // The original's bits, owner and group where the saver may
                // set them; without the group, no group bits.
                const Node& old = before.at(c.written.at(0));
                // Set-id and sticky bits are not expected on the copy. With Backup::Kept the case
                // must name at least one written file, since at(0) throws on an empty list.
                Node copy{'f', static_cast<mode_t>(old.mode & 0777), old.content, old.uid, old.gid};
                if (saver != 0) {
                    copy.uid = saver;
                    copy.gid = saverGroup;
                }
                // For root's file of mode 0666 saved as nobody, the copy belongs to 65534:65534,
                // its group differs from 0, and 0666 without 070 leaves 0606.
                if (copy.gid != old.gid) copy.mode &= ~static_cast<mode_t>(070);
                // Replaces the entry of an older .bak if there was one, including one that was a
                // link.
                expected[std::string(c.written[0]) + ".bak"] = copy;
            }

            const std::string name = c.absolute ? caseDir + "/" + c.fileName : c.fileName;
            SaveReport report;
            bool saved = false;
            // Set after the setup and taken back right after the save, so that only the save sees
            // it. A save as nobody gets it as well, because a forked child inherits the umask.
            umask(c.umask);
            if (c.asNobody) {
                saved = SaveAsNobody(name, report);
            } else {
                saved = SaveStatementFile(name.c_str(), kStatement, report);
            }
            umask(022);

            // An empty list of written names is how a case says that the save must fail.
            EXPECT_EQ(saved, !c.written.empty());
            EXPECT_EQ(report.written, saved);
            if (c.written.empty()) {
                EXPECT_EQ(std::string(report.reason), c.reason);
            }
            EXPECT_EQ(report.backupKept, c.backup == Backup::Kept);
            EXPECT_EQ(report.backupFailed, c.backup == Backup::Failed);
            // Checked for failed copies too: the report must then name the copy that could not be
            // made.
            if (c.backupName) {
                EXPECT_EQ(std::string(report.backup), (c.absolute ? caseDir + "/" : "") + c.backupName);
            }
            const Tree after = Snapshot(caseDir);
            // Comparing whole trees also catches a temporary file left behind, a changed link or a
            // touched neighbour, which a look at the named file would miss.
            EXPECT_EQ(after, expected) << "found:\n" << Describe(after) << "expected:\n" << Describe(expected);
            ASSERT_EQ(chdir(dir_.c_str()), 0);
        }
    }

    // Members are built in this order and destroyed in reverse, so scratch_ exists before dir_ is
    // read from it and outlives the other two.
    const TempDirectory scratch_;
    const std::string dir_ = scratch_.Path();
    const SavedWorkingDirectory cwd_;
    mode_t oldUmask_ = 022;
    // Incremented before use, so the first directory of a test is case1.
    int number_ = 0;
};

// New files show the umask at work: 0666 without 022 is 0644, without 077 it is 0600. An existing
// file must ignore it: a 0640 file saved under 077 has to stay 0640, although a freshly created
// replacement would lose its group bit.
TEST_F(SaveFile, WritesTwoLinesAndKeepsModesAndLinks) {
    RunCases({
        {"a new file gets 0666 under umask 022", nullptr, "BINKLEY.CFG", {"BINKLEY.CFG"}, 0644},
        {.name = "a new file gets 0666 under umask 077",
         .fileName = "BINKLEY.CFG",
         .written = {"BINKLEY.CFG"},
         .mode = 0600,
         .umask = 077},
        {"a file of an earlier save keeps mode 0600, no copy",
         [] { WriteFile("BINKLEY.CFG", kOwnContent, 0600); },
         "BINKLEY.CFG",
         {"BINKLEY.CFG"},
         0600},
        {.name = "a foreign file keeps mode 0640 under umask 077, its old content as .bak",
         .setup = [] { WriteFile("BINKLEY.CFG", kOldContent, 0640); },
         .fileName = "BINKLEY.CFG",
         .written = {"BINKLEY.CFG"},
         .mode = 0640,
         .backup = Backup::Kept,
         .backupName = "BINKLEY.CFG.bak",
         .umask = 077},
        {"an empty file: nothing to keep", [] { WriteFile("empty.cfg", "", 0644); }, "empty.cfg", {"empty.cfg"}},
        {"a file of one byte is kept all the same",
         [] { WriteFile("one.cfg", "x", 0644); },
         "one.cfg",
         {"one.cfg"},
         0644,
         {},
         Backup::Kept,
         "one.cfg.bak"},
        {"another owner's file as root: owner, group, mode kept",
         [] {
             // Mode 0620 gives the group a write bit. Saving as root may set owner and group, so
             // the copy too is expected with all of 0620 and nobody's ids.
             WriteFile("theirs.cfg", kOldContent, 0620);
             GiveToNobody("theirs.cfg");
         },
         "theirs.cfg",
         {"theirs.cfg"},
         0620,
         {},
         Backup::Kept,
         "theirs.cfg.bak"},
        {"a name in a subdirectory", [] { MakeDir("sub"); }, "sub/new.cfg", {"sub/new.cfg"}},
        {.name = "an absolute name",
         .setup = [] { WriteFile("abs.cfg", kOldContent, 0644); },
         .fileName = "abs.cfg",
         .written = {"abs.cfg"},
         .backup = Backup::Kept,
         .backupName = "abs.cfg.bak",
         .absolute = true},
        {"a link: its target is replaced and kept beside it, the link stays",
         [] {
             // The report must name target.cfg.bak, not link.cfg.bak, because the copy goes beside
             // the file that is really written.
             WriteFile("target.cfg", kOldContent, 0640);
             MakeLink("target.cfg", "link.cfg");
         },
         "link.cfg",
         {"target.cfg"},
         0640,
         {},
         Backup::Kept,
         "target.cfg.bak"},
        {"a chain of links, relative to each link's directory",
         [] {
             // The walk goes from top.cfg to sub/link.cfg and from there to real.cfg, counted from
             // sub. Taken from the working directory instead, the last text would create a stray
             // real.cfg, which the snapshot would show.
             MakeDir("sub");
             WriteFile("sub/real.cfg", kOldContent, 0600);
             MakeLink("real.cfg", "sub/link.cfg");
             MakeLink("sub/link.cfg", "top.cfg");
         },
         "top.cfg",
         {"sub/real.cfg"},
         0600,
         {},
         Backup::Kept,
         "sub/real.cfg.bak"},
        {"a link to a directory on the way",
         [] {
             // Snapshot does not descend through the link, so the new file appears once, as
             // real/x.cfg.
             MakeDir("real");
             MakeLink("real", "via");
         },
         "via/x.cfg",
         {"real/x.cfg"}},
        {"a dangling link: its target is created",
         [] { MakeLink("made.cfg", "link.cfg"); },
         "link.cfg",
         {"made.cfg"}},
        {"an older .bak is replaced",
         [] {
             // The older copy has mode 0600 and the expected one 0644, so the mode must come from
             // x.cfg and not from the .bak it replaces.
             WriteFile("x.cfg", kOldContent, 0644);
             WriteFile("x.cfg.bak", "an older copy\n", 0600);
         },
         "x.cfg",
         {"x.cfg"},
         0644,
         {},
         Backup::Kept,
         "x.cfg.bak"},
        {"a link planted as the .bak is replaced itself, its target untouched",
         [] {
             // If the copy were written through the link, victim would end up with the old
             // content. Expected are an unchanged victim and a regular file where the link was.
             WriteFile("x.cfg", kOldContent, 0644);
             WriteFile("victim", "not to be overwritten\n", 0644);
             MakeLink("victim", "x.cfg.bak");
         },
         "x.cfg",
         {"x.cfg"},
         0644,
         {},
         Backup::Kept,
         "x.cfg.bak"},
    });
}

// A rename puts a new inode under one name. The other hard links would keep the old content, and a
// file of another owner would pass to the saver. In these cases the tree only comes out as
// expected if the existing file itself is written.
TEST_F(SaveFile, WritesInPlaceWhereARenameWouldChangeTheFile) {
    RunCases({
        {"a hard-linked file stays one file: both names see the new content",
         [] {
             // Both names are listed as written, because one inode with two links shows up as two
             // entries with the same new content.
             WriteFile("a.cfg", kOwnContent, 0640);
             ASSERT_EQ(link("a.cfg", "b.cfg"), 0);
         },
         "a.cfg",
         {"a.cfg", "b.cfg"},
         0640},
        {"a hard-linked foreign file, its old content kept first",
         [] {
             // The save goes through the second name, so that is first in the list and the copy
             // must be b.cfg.bak; there is none for a.cfg.
             WriteFile("a.cfg", kOldContent, 0600);
             ASSERT_EQ(link("a.cfg", "b.cfg"), 0);
         },
         "b.cfg",
         {"b.cfg", "a.cfg"},
         0600,
         {},
         Backup::Kept,
         "b.cfg.bak"},
        {.name = "a mode-666 file in a directory nobody may not write",
         .setup =
             [] {
                 // Root owns the directory and 0555 bars nobody from creating a temporary file in
                 // it, while 0666 still lets him open the file. The content is an earlier save's,
                 // so no copy is needed where none could be made.
                 MakeDir("ro");
                 WriteFile("ro/f.cfg", kOwnContent, 0666);
                 ASSERT_EQ(chmod("ro", 0555), 0);
             },
         .fileName = "ro/f.cfg",
         .written = {"ro/f.cfg"},
         .mode = 0666,
         .asNobody = true},
        {.name = "root's mode-666 foreign file in nobody's directory: nobody's copy without group bits",
         .setup =
             [] {
                 // Nobody could rename a new file into this directory, but the file would then be
                 // his. Expected is that root stays the owner, while the copy, which nobody
                 // creates, is his and has mode 0606.
                 MakeDir("mine");
                 GiveToNobody("mine");
                 WriteFile("mine/root.cfg", kOldContent, 0666);
             },
         .fileName = "mine/root.cfg",
         .written = {"mine/root.cfg"},
         .mode = 0666,
         .backup = Backup::Kept,
         .backupName = "mine/root.cfg.bak",
         .asNobody = true},
        {.name = "nobody's empty file that nobody may write but not read: nothing to keep",
         .setup =
             [] {
                 // Mode 0200 denies even the owner a read, so the save has to find out from the
                 // size, not by reading, that there is no old content to keep.
                 GiveToNobody(".");
                 WriteFile("wo.cfg", "", 0200);
                 GiveToNobody("wo.cfg");
             },
         .fileName = "wo.cfg",
         .written = {"wo.cfg"},
         .mode = 0200,
         .asNobody = true},
        {.name = "root's file of group nobody in nobody's directory: the owner would change",
         .setup =
             [] {
                 // Here nobody writes through the group bit of 0664 and even shares the file's
                 // group, so the owner is the only thing a rename would change.
                 MakeDir("mine");
                 GiveToNobody("mine");
                 WriteFile("mine/root.cfg", kOwnContent, 0664);
                 // Sets the two ids apart, owner root and group nobody, which GiveToNobody cannot
                 // do.
                 ASSERT_EQ(chown("mine/root.cfg", 0, kNobody), 0);
             },
         .fileName = "mine/root.cfg",
         .written = {"mine/root.cfg"},
         .mode = 0664,
         .asNobody = true},
    });
}

// No case lists a written file, so each save has to fail with the given reason and leave the tree
// as the setup made it. System errors are compared through strerror, which gives the same text as
// the running system does.
TEST_F(SaveFile, RefusesWhatIsNoFileToWrite) {
    // Two links to a file in a directory of mode 01777: it would have to be written in place,
    // which is refused there whoever owns the file.
    const auto inSticky = [] {
        MakeDir("shared", 01777);
        WriteFile("shared/a.cfg", kOwnContent, 0644);
        ASSERT_EQ(link("shared/a.cfg", "shared/b.cfg"), 0);
    };
    const auto socketFile = [] {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The relative name keeps the address short: sun_path has little room, and the full path
        // of a temporary directory might not fit.
        std::strcpy(address.sun_path, "sock");
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Closing the socket does not remove the name that bind created, so a socket file stays
        // for the save to find.
        close(fd);
    };
    RunCases({
        {"an empty name", nullptr, "", {}, 0, "No file name given"},
        {"a directory", [] { MakeDir("sub"); }, "sub", {}, 0, std::strerror(EISDIR)},
        {"a link to a directory",
         [] {
             // The reason has to be that of the directory itself, since the link is followed
             // before the kind of file is judged.
             MakeDir("sub");
             MakeLink("sub", "dirlink");
         },
         "dirlink",
         {},
         0,
         std::strerror(EISDIR)},
        {"a name ending in a slash", nullptr, "missing/", {}, 0, std::strerror(EISDIR)},
        {"a file's name ending in a slash",
         [] { WriteFile("f.cfg", kOldContent, 0644); },
         "f.cfg/",
         {},
         0,
         std::strerror(ENOTDIR)},
        {"a file on the way",
         [] { WriteFile("f.cfg", kOldContent, 0644); },
         "f.cfg/x",
         {},
         0,
         std::strerror(ENOTDIR)},
        {"the root directory", nullptr, "/", {}, 0, std::strerror(EISDIR)},
        {"a FIFO without a reader, at once",
         [] { ASSERT_EQ(mkfifo("pipe", 0644), 0); },
         "pipe",
         {},
         0,
         "No process has the FIFO open for reading"},
        {"a socket", socketFile, "sock", {}, 0, "A socket, not a file"},
        {"a missing directory", nullptr, "nodir/x.cfg", {}, 0, std::strerror(ENOENT)},
        {"a loop of links",
         [] {
             // Each link names the other, so a walk without a limit would not end; expected is the
             // system's own ELOOP.
             MakeLink("a", "b");
             MakeLink("b", "a");
         },
         "a",
         {},
         0,
         std::strerror(ELOOP)},
        {"a hard-linked file in a world-writable sticky directory",
         inSticky,
         "shared/a.cfg",
         {},
         0,
         "It has more than one link, in a world-writable sticky directory"},
    });
}

TEST_F(SaveFile, RefusesABlockDevice) {
    // A node of a loop device that is not set up: even a write that got
    // through would go nowhere.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    // Creating a device node needs a privilege that even root may lack in a container, so the test
    // depends on the attempt and not on the user id.
    if (mknod("disk", S_IFBLK | 0600, makedev(7, 250)) != 0) GTEST_SKIP() << "cannot make a device node here";
    const Tree before = Snapshot(dir_);
    SaveReport report;
    EXPECT_FALSE(SaveStatementFile("disk", kStatement, report));
    EXPECT_STREQ(report.reason, "A block device, not a file");
    EXPECT_EQ(Snapshot(dir_), before);
}

// The first four cases are refused and must leave the link's target alone. Each of the last four
// changes one condition of the rule, the link's owner, the directory's owner, the write bit for
// others or the sticky bit, and is then followed.
TEST_F(SaveFile, FollowsLinksNoMoreFreelyThanTheSystemWould) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give links to another user";
    // As root, in directories of mode 1777: a link there is followed only
    // when root or the directory's owner owns it.
    const auto planted = [](const char* target) {
        // The setup runs only later, inside RunCases, so the inner lambda takes its own copy of
        // the pointer; the parameter is gone by then. The string literals it points to last as
        // long as the program.
        return [target] {
            MakeDir("shared", 01777);
            WriteFile("victim.cfg", kOldContent, 0600);
            MakeLink(target, "shared/binkley.cfg");
            // The directory stays root's and only the link is given away. Its owner is then
            // neither the saving user, root, nor the owner of the directory.
            GiveToNobody("shared/binkley.cfg");
        };
    };
    const char* const refused =
        "Link \"shared/binkley.cfg\" not followed: another user's, in a world-writable sticky directory";
    RunCases({
        {"nobody's link to a file", planted("../victim.cfg"), "shared/binkley.cfg", {}, 0, refused},
        {"nobody's dangling link", planted("../new.cfg"), "shared/binkley.cfg", {}, 0, refused},
        {"nobody's link to a directory on the way",
         [] {
             // The rule holds for links in the middle of a path too: the reason names shared/d and
             // not the file that was asked for.
             MakeDir("shared", 01777);
             MakeDir("real");
             MakeLink("../real", "shared/d");
             GiveToNobody("shared/d");
         },
         "shared/d/binkley.cfg",
         {},
         0,
         "Link \"shared/d\" not followed: another user's, in a world-writable sticky directory"},
        {"nobody's link reached through root's",
         [] {
             // mine.cfg is root's own link in an ordinary directory and may be followed. The
             // second link it leads to has to be judged by itself, or a harmless first link would
             // lead round the rule.
             MakeDir("shared", 01777);
             WriteFile("victim.cfg", kOldContent, 0600);
             MakeLink("../victim.cfg", "shared/planted");
             GiveToNobody("shared/planted");
             MakeLink("shared/planted", "mine.cfg");
         },
         "mine.cfg",
         {},
         0,
         "Link \"shared/planted\" not followed: another user's, in a world-writable sticky directory"},
        {"root's own link",
         [] {
             // Same directory as in the refused cases, but the link was made by root and not given
             // away, so its owner is the saving user.
             MakeDir("shared", 01777);
             WriteFile("victim.cfg", kOwnContent, 0600);
             MakeLink("../victim.cfg", "shared/binkley.cfg");
         },
         "shared/binkley.cfg",
         {"victim.cfg"},
         0600},
        {"nobody's link in nobody's sticky directory",
         [] {
             // Directory and link both belong to 65534, and a link of the directory's owner is
             // followed although root is the one saving.
             MakeDir("shared", 01777);
             GiveToNobody("shared");
             WriteFile("victim.cfg", kOwnContent, 0600);
             MakeLink("../victim.cfg", "shared/binkley.cfg");
             GiveToNobody("shared/binkley.cfg");
         },
         "shared/binkley.cfg",
         {"victim.cfg"},
         0600},
        {"nobody's link, sticky but not world-writable",
         [] {
             // Sticky, but others have no write bit in 01755, so the rule does not apply.
             MakeDir("shared", 01755);
             WriteFile("victim.cfg", kOwnContent, 0600);
             MakeLink("../victim.cfg", "shared/binkley.cfg");
             GiveToNobody("shared/binkley.cfg");
         },
         "shared/binkley.cfg",
         {"victim.cfg"},
         0600},
        {"nobody's link, world-writable but not sticky",
         [] {
             // Others may write here, but without the 01000 bit the rule does not apply either.
             MakeDir("shared", 0777);
             WriteFile("victim.cfg", kOwnContent, 0600);
             MakeLink("../victim.cfg", "shared/binkley.cfg");
             GiveToNobody("shared/binkley.cfg");
         },
         "shared/binkley.cfg",
         {"victim.cfg"},
         0600},
    });
}

TEST_F(SaveFile, WithoutWritePermissionNothingChanges) {
    // Builds a setup for a file of nobody's with the given content. The inner lambda copies the
    // string, as it runs after this call has returned.
    const auto readOnly = [](const std::string& content) {
        return [content] {
            MakeDir("ro");
            WriteFile("ro/old.cfg", content, 0644);
            // As owner with mode 0644 nobody may write the file itself; only the directory's 0555
            // stands in the way, and what it bars is the copy.
            GiveToNobody("ro/old.cfg");
            ASSERT_EQ(chmod("ro", 0555), 0);
        };
    };
    RunCases({
        {.name = "a read-only directory, new file",
         .setup = [] { MakeDir("ro", 0555); },
         .fileName = "ro/new.cfg",
         .reason = std::strerror(EACCES),
         .asNobody = true},
        {.name = "a read-only directory, nobody's foreign file: no room for the copy",
         .setup = readOnly(kOldContent),
         .fileName = "ro/old.cfg",
         .reason = std::strerror(EACCES),
         .backup = Backup::Failed,
         .backupName = "ro/old.cfg.bak",
         .asNobody = true},
        {.name = "a write-protected file",
         .setup =
             [] {
                 // Nobody owns the directory and could replace the file by a rename despite its
                 // 0444. The expected EACCES shows that the file's own write protection counts,
                 // and it is found before a copy is tried, so backupFailed stays unset.
                 WriteFile("BINKLEY.CFG", kOldContent, 0444);
                 GiveToNobody("BINKLEY.CFG");
                 GiveToNobody(".");
             },
         .fileName = "BINKLEY.CFG",
         .reason = std::strerror(EACCES),
         .asNobody = true},
        {.name = "a foreign file that may be written but not read",
         .setup =
             [] {
                 // Root owns the file, so nobody falls under the last digit of 0622: he may write
                 // but not read. The old content cannot be copied, and so must not be overwritten.
                 GiveToNobody(".");
                 WriteFile("wo.cfg", kOldContent, 0622);
             },
         .fileName = "wo.cfg",
         .reason = std::strerror(EACCES),
         .backup = Backup::Failed,
         .backupName = "wo.cfg.bak",
         .asNobody = true},
        {"a directory as the .bak: the copy fails, nothing written",
         [] {
             // A file cannot be renamed over a directory, which gives EISDIR. The old content is
             // then still only in x.cfg, so that must stay unwritten.
             WriteFile("x.cfg", kOldContent, 0644);
             MakeDir("x.cfg.bak");
         },
         "x.cfg",
         {},
         0,
         std::strerror(EISDIR),
         Backup::Failed,
         "x.cfg.bak"},
    });
}

TEST_F(SaveFile, WritesCharacterDevicesAsTheyAre) {
    // No temporary file, no copy and no length to set; a device that cannot
    // be synced is no failure, one that cannot take the bytes is.
    struct Case {
        const char* name;
        bool written;
        std::string reason;
    };
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    // Also checks that a device reached through a link counts as the device: the link must stay a
    // link and get no .bak beside it.
    MakeLink("/dev/null", "null");
    const Tree before = Snapshot(dir_);
    const Case cases[] = {
        {"/dev/null", true, ""},
        {"/dev/zero", true, ""},
        {"null", true, ""},  // a link to /dev/null
        {"/dev/full", false, std::strerror(ENOSPC)},
    };
    for (const auto& c : cases) {
        SaveReport report;
        EXPECT_EQ(SaveStatementFile(c.name, kStatement, report), c.written) << c.name << ": " << report.reason;
        EXPECT_EQ(report.written, c.written) << c.name;
        if (!c.written) {
            EXPECT_EQ(std::string(report.reason), c.reason) << c.name;
        }
        // Old content is kept for regular files only, so neither flag may be set, not even when
        // the write fails.
        EXPECT_FALSE(report.backupKept || report.backupFailed) << c.name;
        EXPECT_EQ(Snapshot(dir_), before) << c.name;
    }
}

TEST_F(SaveFile, AFifoWithAReaderGetsTheContent) {
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    // The reader has to be open before the save, which refuses a FIFO without one. O_NONBLOCK lets
    // this open return at once although no writer exists yet.
    const int reader = open("pipe", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    SaveReport report;
    EXPECT_TRUE(SaveStatementFile("pipe", kStatement, report)) << report.reason;
    char bytes[256] = {};
    // The content waits in the pipe after the save has closed its end, since the reader keeps the
    // FIFO alive. At 79 bytes it fits the buffer and comes in one read.
    const ssize_t got = read(reader, bytes, sizeof bytes);
    close(reader);
    EXPECT_EQ(std::string(bytes, got > 0 ? static_cast<std::size_t>(got) : 0), kContent);
}

// An access list as the system stores it: owner rw, nobody rw, group r,
// mask rw, others r.
std::string AccessList() {
    // Built byte by byte, low byte first, so the result depends neither on the machine's byte
    // order nor on the padding of a struct. It comes to 44 bytes: a header of 4 and five entries
    // of 8.
    std::string bytes;
    const auto add32 = [&bytes](std::uint32_t v) {
        // For kNobody, 65534 or 0xFFFE, this appends FE FF 00 00.
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // Two bytes of tag, two of permissions (4 is read, 2 is write, so 6 is both) and four of id.
    const auto entry = [&bytes, &add32](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        bytes += static_cast<char>(tag & 0xFF);
        bytes += static_cast<char>(tag >> 8);
        bytes += static_cast<char>(perm & 0xFF);
        bytes += static_cast<char>(perm >> 8);
        add32(id);
    };
    add32(2);
    entry(0x01, 6, 0xFFFFFFFF);
    // The only entry that names a user; the others carry 0xFFFFFFFF for no id.
    entry(0x02, 6, kNobody);
    entry(0x04, 4, 0xFFFFFFFF);
    entry(0x10, 6, 0xFFFFFFFF);
    entry(0x20, 4, 0xFFFFFFFF);
    return bytes;
}

TEST_F(SaveFile, ExtendedAttributesStayWithTheFile) {
    // Lost through a rename, an access list would lock out the users it
    // names. A second link makes the save write in place; the copy then
    // still gets the file's mode and attributes, of any size.
    struct Case {
        const char* attribute;
        std::string value;
        bool linked;
    };
    const Case cases[] = {
        {"user.tintlab", "blue", false},
        {"system.posix_acl_access", AccessList(), false},
        {"user.tintlab", std::string(3900, 'x'), false},
        {"user.tintlab", std::string(3900, 'x'), true},
        {"system.posix_acl_access", AccessList(), true},
        // Larger than a block: tmpfs takes it, ext4 not without large
        // attributes.
        {"user.tintlab", std::string(60000, 'y'), false},
        {"user.tintlab", std::string(60000, 'y'), true},
    };
    // A second file system beside that of dir_, because support for attributes and the limit on
    // their size differ between them.
    const TempDirectory shm("/dev/shm");
    for (const std::string& dir : {dir_, shm.Path()})
        for (const auto& c : cases) {
            ASSERT_EQ(chdir(dir.c_str()), 0);
            SCOPED_TRACE(dir + ": " + c.attribute + " of " + std::to_string(c.value.size()) + " bytes" +
                         (c.linked ? ", linked" : ""));
            WriteFile("tagged.cfg", kOldContent, 0640);
            if (c.linked) {
                // The second link is what sends the save the other way, from replacing to writing
                // in place.
                ASSERT_EQ(link("tagged.cfg", "other"), 0);
            }
            // Whether the file system takes the attribute is found out by trying. If not, both
            // names are removed, so that the next case starts in an empty directory.
            if (setxattr("tagged.cfg", c.attribute, c.value.data(), c.value.size(), 0) != 0) {
                std::printf("skipped, not supported in %s: %s of %zu bytes\n", dir.c_str(), c.attribute,
                            c.value.size());
                fs::remove("tagged.cfg");
                fs::remove("other");
                continue;
            }
            // Taken after setxattr, because an access list changes the mode: its mask shows as the
            // group bits and its last entry as those of others, so 0640 becomes 0664.
            struct stat before {};
            ASSERT_EQ(stat("tagged.cfg", &before), 0);
            SaveReport report;
            ASSERT_TRUE(SaveStatementFile("tagged.cfg", kStatement, report)) << report.reason;
            // Has to hold the largest value of the table, 60000 bytes; getxattr fails if the
            // buffer is too small.
            std::vector<char> value(65536);
            const ssize_t size = getxattr("tagged.cfg", c.attribute, value.data(), value.size());
            // A missing attribute gives a size of -1, which is turned into an empty string and so
            // fails the comparison instead of building a string of a huge length.
            EXPECT_EQ(std::string(value.data(), size > 0 ? static_cast<std::size_t>(size) : 0), c.value);
            const ssize_t keptSize = getxattr("tagged.cfg.bak", c.attribute, value.data(), value.size());
            EXPECT_EQ(std::string(value.data(), keptSize > 0 ? static_cast<std::size_t>(keptSize) : 0), c.value)
                << "the copy";
            struct stat after {};
            ASSERT_EQ(stat("tagged.cfg", &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            // The inode number tells the two ways apart: a rename brings a new inode, a write in
            // place keeps the old one.
            EXPECT_EQ(after.st_ino == before.st_ino, c.linked) << "written in place only where linked";
            struct stat copy {};
            ASSERT_EQ(stat("tagged.cfg.bak", &copy), 0);
            EXPECT_EQ(copy.st_mode, before.st_mode) << "the copy's mode";
            EXPECT_EQ(ReadFile("tagged.cfg"), kContent);
            EXPECT_EQ(Snapshot(dir).size(), c.linked ? 3u : 2u) << Describe(Snapshot(dir));  // and the .bak
            // All names go before the next case, or its file would still have a second link or an
            // old .bak. Removing a name that does not exist is no error here.
            fs::remove("tagged.cfg");
            fs::remove("tagged.cfg.bak");
            fs::remove("other");
        }
}

// The inode flags that chattr sets and a new file lacks: where the
// temporary file can take them the rename keeps them, else the file is
// written in place; either way the file has them after the save. On ext4
// and on tmpfs, where each supports them.
TEST_F(SaveFile, InodeFlagsStayWithTheFile) {
    const long wanted = FS_NODUMP_FL | FS_NOATIME_FL;
    const auto flagsOf = [](const std::string& path) {
        const int fd = open(path.c_str(), O_RDONLY);
        int flags = -1;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = -1;
        if (fd >= 0) close(fd);
        return static_cast<long>(flags);
    };
    const TempDirectory shm("/dev/shm");
    for (const std::string& dir : {dir_, shm.Path()}) {
        // Foreign content makes the save produce a copy as well, its own does not; the flags have
        // to stay in both cases.
        for (const bool own : {false, true}) {
            SCOPED_TRACE(dir + (own ? ", own file" : ", foreign file"));
            const std::string file = dir + "/flags.cfg";
            WriteFile(file, own ? kOwnContent : kOldContent, 0644);
            // The flags are read and set through a descriptor, and one opened for reading is
            // enough.
            const int fd = open(file.c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            int flags = 0;
            // Reads the flags first and adds the wanted ones, because the set call replaces the
            // whole word and the file may have others already. The comma expression keeps the
            // three steps in order and skips the last two if reading fails.
            const bool supported = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                                   (flags |= static_cast<int>(wanted), ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
            close(fd);
            if (!supported) {
                std::printf("skipped, no chattr +d +A on %s\n", dir.c_str());
                fs::remove(file);
                continue;
            }
            SaveReport report;
            ASSERT_TRUE(SaveStatementFile(file.c_str(), kStatement, report)) << report.reason;
            EXPECT_EQ(ReadFile(file), kContent);
            EXPECT_EQ(flagsOf(file) & wanted, wanted);
            fs::remove(file);
            fs::remove(file + ".bak");
        }
    }
}

// A name that the system resolves is resolved the same way, however long
// the links' texts are together: here an absolute link of 3.8 KB, then a
// relative one of 3.8 KB.
TEST_F(SaveFile, LongChainsOfLinksResolveAsTheSystemResolvesThem) {
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    std::string deep = dir_;
    // Each level adds 201 characters, so the path ends between 3700 and 3900: long, yet with
    // "/second" still under the system's limit of 4096 for one path. A single name may have 255
    // characters, hence the steps of 200.
    while (deep.size() < 3700) {
        deep += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    }
    std::string relative;
    while (relative.size() < 3800) relative += "./";
    // 1900 times "./" and the name make 3810 characters. Together with the first link's text that
    // is over 7000, so a walk that joins the texts in one buffer of path size would fail.
    relative += "target.cfg";
    // The deep directory is held by a descriptor, so symlinkat needs only the short name "second"
    // for the new link.
    const int deepest = open(deep.c_str(), O_PATH | O_CLOEXEC);
    ASSERT_GE(deepest, 0);
    ASSERT_EQ(symlinkat(relative.c_str(), deepest, "second"), 0);
    close(deepest);
    MakeLink((deep + "/second").c_str(), "first");
    // Writing through both links creates target.cfg, which proves that the system resolves this
    // chain and the save has no reason to refuse it.
    WriteBytes("first", kOldContent);  // the system's own walk gets there
    ASSERT_EQ(ReadFile(deep + "/target.cfg"), kOldContent);
    SaveReport report;
    ASSERT_TRUE(SaveStatementFile("first", kStatement, report)) << report.reason;
    EXPECT_EQ(ReadFile(deep + "/target.cfg"), kContent);
    EXPECT_EQ(ReadFile(deep + "/target.cfg.bak"), kOldContent);
    EXPECT_TRUE(report.backupKept);
    // The reported name must be the plain directory path, without the 1900 "./" of the link's
    // text.
    EXPECT_EQ(std::string(report.backup), deep + "/target.cfg.bak") << "the directory's own path";
}

// Links of /proc stand for open files, not for their text: behind
// /dev/fd/N may be a deleted file, a pipe or a file that still has its
// name; each is saved as writing to /dev/fd/N in a shell would.
TEST_F(SaveFile, MagicLinksAreFollowedByOpeningThem) {
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    const auto fdName = [](int fd) { return "/dev/fd/" + std::to_string(fd); };
    // pread starts at offset 0 whatever the descriptor's own position is, and leaves that
    // unchanged. 512 bytes are more than the longest content used here.
    const auto readAll = [](int fd) {
        char bytes[512];
        const ssize_t n = pread(fd, bytes, sizeof bytes, 0);
        return std::string(bytes, n > 0 ? static_cast<std::size_t>(n) : 0);
    };
    {
        SCOPED_TRACE("a deleted file of TintLab's: written in place, no new name");
        WriteFile("victim", kOwnContent, 0644);
        const int fd = open("victim", O_RDWR);
        ASSERT_GE(fd, 0);
        // The open descriptor keeps the inode alive after its last name is gone. The link's text
        // then no longer names an existing file, so a save that went by the text would create a
        // new one.
        ASSERT_EQ(unlink("victim"), 0);
        SaveReport report;
        EXPECT_TRUE(SaveStatementFile(fdName(fd).c_str(), kStatement, report)) << report.reason;
        // Read through the descriptor, the only way left to the file.
        EXPECT_EQ(readAll(fd), kContent);
        EXPECT_TRUE(DirectoryEntries(dir_).empty());
        close(fd);
    }
    {
        SCOPED_TRACE("a deleted foreign file: no name for its copy, nothing written");
        WriteFile("victim", kOldContent, 0644);
        const int fd = open("victim", O_RDWR);
        ASSERT_GE(fd, 0);
        // Same state as above but with foreign content, which needs a copy. With no name there is
        // no place beside it, so the write has to be refused.
        ASSERT_EQ(unlink("victim"), 0);
        SaveReport report;
        EXPECT_FALSE(SaveStatementFile(fdName(fd).c_str(), kStatement, report));
        EXPECT_STREQ(report.reason, "Its old content cannot be kept: the file has no name to put a copy beside");
        EXPECT_EQ(readAll(fd), kOldContent);
        EXPECT_TRUE(DirectoryEntries(dir_).empty());
        close(fd);
    }
    {
        SCOPED_TRACE("a pipe with a reader");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        SaveReport report;
        // The write end is passed by its /dev/fd name and stays open in this process during the
        // save.
        EXPECT_TRUE(SaveStatementFile(fdName(fds[1]).c_str(), kStatement, report)) << report.reason;
        close(fds[1]);
        char bytes[256];
        const ssize_t n = read(fds[0], bytes, sizeof bytes);
        EXPECT_EQ(std::string(bytes, n > 0 ? static_cast<std::size_t>(n) : 0), kContent);
        close(fds[0]);
    }
    {
        SCOPED_TRACE("a file that has its name: the open file written, the copy beside its name");
        WriteFile("named.cfg", kOldContent, 0644);
        // Opened for reading only, yet the save can write: opening the link under /proc opens the
        // file anew, with the rights of its mode, not those of this descriptor.
        const int fd = open("named.cfg", O_RDONLY);
        ASSERT_GE(fd, 0);
        SaveReport report;
        EXPECT_TRUE(SaveStatementFile(("/proc/self/fd/" + std::to_string(fd)).c_str(), kStatement, report))
            << report.reason;
        // A rename would have put a new inode under the name and left this descriptor with the old
        // content.
        EXPECT_EQ(readAll(fd), kContent) << "the open file itself";
        EXPECT_EQ(ReadFile("named.cfg"), kContent);
        EXPECT_EQ(ReadFile("named.cfg.bak"), kOldContent);
        EXPECT_EQ(DirectoryEntries(dir_), (std::vector<std::string>{"named.cfg", "named.cfg.bak"}));
        close(fd);
    }
    {
        SCOPED_TRACE("a directory behind /proc/self/cwd");
        SaveReport report;
        // Here the magic link is a directory on the way and the last part is an ordinary new name.
        EXPECT_TRUE(SaveStatementFile("/proc/self/cwd/new.cfg", kStatement, report)) << report.reason;
        EXPECT_EQ(ReadFile("new.cfg"), kContent);
    }
}

// A device that takes no byte (a terminal whose output is suspended) is
// given up after a while, with a reason, instead of holding the program.
TEST_F(SaveFile, ADeviceThatTakesNothingIsGivenUp) {
    {
        // The inner block ends the terminal's life before the FIFO part begins.
        const SuspendedTerminal terminal;
        ASSERT_TRUE(terminal.Ready());
        SaveReport report;
        EXPECT_FALSE(SaveStatementFile(terminal.Name().c_str(), kStatement, report));
        EXPECT_STREQ(report.reason, "It took nothing for 2 seconds (is its output suspended?)");
    }

    // A FIFO whose reader stopped reading, with no room left in it.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    ASSERT_EQ(mkfifo("full", 0644), 0);
    // Opened before the writer: with O_NONBLOCK, opening a FIFO for writing fails while no reader
    // has it open.
    const int reader = open("full", O_RDONLY | O_NONBLOCK);
    const int writer = open("full", O_WRONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_GE(writer, 0);
    const std::string block(4096, 'z');
    // A write of at most 4096 bytes goes into a pipe whole or not at all, so this stops when less
    // than a block is free; the loop after it fills the rest byte by byte. Only then does the save
    // find no room for even one byte.
    while (write(writer, block.data(), block.size()) > 0) {
    }
    while (write(writer, block.data(), 1) > 0) {
    }
    SaveReport full;
    EXPECT_FALSE(SaveStatementFile("full", kStatement, full));
    EXPECT_STREQ(full.reason, "Its reader took nothing for 2 seconds");
    close(writer);
    close(reader);
}

TEST_F(SaveFile, FailedWriteLeavesTheOldFile) {
    // A file-size limit makes the writes fail part-way, as a full disk would.
    struct Case {
        const char* name;
        std::string content;
        bool linked;  // a second link: written in place
        rlim_t limit;
        bool backupFailed;
        int failCall = 0;  // a call that fails besides, with EIO
    };
    // The limits are chosen against 79 bytes of new content, 93 of the own file and 217 of the
    // foreign one. 20 and 60 are too small for the new content; 100 has room for it but not for
    // the copy of 217; 85 lies between 79 and 93, so the write fits and only the forced error
    // stops it.
    const Case cases[] = {
        {"through a temporary file", kOldContent, false, 20, false},
        {"in place, below the old size too: found out before the first byte", kOwnContent, true, 60, false},
        {"in place: the copy of the old content fails, nothing written", kOldContent, true, 100, true},
        // Its second call sets the length: the write-back needs to write no
        // byte beyond the new content, which is within the limit.
        {"in place, between the new size and the old: written back after a failure", kOwnContent, true, 85, false,
         2},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string caseDir = dir_ + "/limit" + std::to_string(++number);
        ASSERT_EQ(mkdir(caseDir.c_str(), 0755), 0);
        ASSERT_EQ(chdir(caseDir.c_str()), 0);
        WriteFile("BINKLEY.CFG", c.content, 0640);
        if (c.linked) {
            ASSERT_EQ(link("BINKLEY.CFG", "other"), 0);
        }
        const Tree before = Snapshot(caseDir);

        rlimit limit{};
        // The old limit is kept in full, and only the soft one is lowered, which any process may
        // raise again up to the hard one.
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit saved = limit;
        limit.rlim_cur = c.limit;
        // Passing the limit sends SIGXFSZ, which by default ends the process. When it is ignored,
        // the write fails with EFBIG and the save can report it.
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        SaveReport report;
        // Number 0 arranges no failure, so most cases meet the size limit alone.
        FailSaveCall(c.failCall, EIO);
        const bool ok = SaveStatementFile("BINKLEY.CFG", kStatement, report);
        FailSaveCall(0, 0);
        // The limit holds for everything this process writes, the test's own output included, so
        // it is lifted before anything is checked.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldHandler);

        EXPECT_FALSE(ok);
        EXPECT_STREQ(report.reason, std::strerror(c.failCall != 0 ? EIO : EFBIG));
        EXPECT_EQ(report.backupFailed, c.backupFailed);
        EXPECT_FALSE(report.damaged);
        // The limits are met before the first byte of the file is changed; only the case with a
        // forced failure gets far enough to have something to undo.
        EXPECT_EQ(report.restored, c.failCall != 0) << "only a write that began is written back";
        const Tree after = Snapshot(caseDir);
        EXPECT_EQ(after, before) << Describe(after);
    }
}

// A file-size limit of exactly the new content's length bars nothing: the
// system lets a file grow up to the limit.
TEST_F(SaveFile, ASizeLimitOfTheNewLengthStillSaves) {
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    WriteFile("BINKLEY.CFG", kOwnContent, 0640);
    ASSERT_EQ(link("BINKLEY.CFG", "other"), 0);  // written in place
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit saved = limit;
    // The length is asked of the function that composes the file, so the limit stays exact if the
    // text changes.
    limit.rlim_cur = ComposeTintLabFile(kStatement).length;
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    SaveReport report;
    const bool ok = SaveStatementFile("BINKLEY.CFG", kStatement, report);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(ok) << report.reason;
    // Read through the second name, which also shows that the save wrote in place.
    EXPECT_EQ(ReadFile("other"), ComposeTintLabFile(kStatement).bytes);
}

// How a save that met a failing disk left things, told from what it said.
enum class Outcome { Written, Unchanged, Restored, Damaged, Unconfirmed };

// The order decides where more than one flag could be set: success comes first, then unconfirmed,
// then restored before damaged. A failure with none of these flags claims that nothing was
// touched.
Outcome OutcomeOf(bool saved, const SaveReport& report) {
    if (saved) return Outcome::Written;
    if (report.unconfirmed) return Outcome::Unconfirmed;
    if (report.restored) return Outcome::Restored;
    if (report.damaged) return Outcome::Damaged;
    return Outcome::Unchanged;
}

// Every call that writes during a save fails in turn, once and then from
// that call on (so that writing the old bytes back fails too): whatever the
// save then says must be true of both names, of the copy and of every file
// left in the directory.
TEST_F(SaveFile, ADiskErrorPartWayIsUndoneOrSaidAsItIs) {
    // reached is a lower bound: each outcome listed must come up for some failing call, while
    // others may occur too. leftover is compared exactly.
    struct Case {
        const char* name;
        std::string content;
        bool linked;                   // a second link: written in place
        std::string statement;         // what a damaged own file is said to have held
        std::vector<Outcome> reached;  // outcomes that some failing call must give
        bool leftover = false;         // some failing call must leave a temporary file, and name it
    };
    // 20 bytes, so the new 79 make the file grow, which calls for different steps than shortening
    // one of 217.
    const std::string shortForeign = "Colors 1 2\r\nPort 2\r\n";
    const Case cases[] = {
        {"in place, TintLab's own file",
         kOwnContent,
         true,
         "Colors 31 46 60 75 90 105 112 7 13 97 52 79",
         {Outcome::Restored, Outcome::Damaged, Outcome::Unconfirmed}},
        {"in place, a foreign file longer than the new content",
         kOldContent,
         true,
         "",
         {Outcome::Restored, Outcome::Damaged, Outcome::Unconfirmed}},
        {"in place, a foreign file shorter than the new content",
         shortForeign,
         true,
         "",
         {Outcome::Unchanged, Outcome::Restored, Outcome::Damaged, Outcome::Unconfirmed}},
        {"in place, an empty file", "", true, "", {Outcome::Unchanged, Outcome::Restored, Outcome::Damaged}},
        {"through a temporary file, a foreign file", kOldContent, false, "", {Outcome::Unchanged}, true},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each run an untouched directory, since a failed save may leave it changed. It
        // returns a value, so it has to use EXPECT, because a fatal assertion can only return from
        // a void function.
        const auto fresh = [&] {
            const std::string caseDir = dir_ + "/disk" + std::to_string(++number);
            EXPECT_EQ(mkdir(caseDir.c_str(), 0755), 0);
            EXPECT_EQ(chdir(caseDir.c_str()), 0);
            WriteFile("BINKLEY.CFG", c.content, 0640);
            if (c.linked) {
                EXPECT_EQ(link("BINKLEY.CFG", "other"), 0);
            }
            return caseDir;
        };
        fresh();
        SaveReport report;
        FailSaveCall(0, 0);
        ASSERT_TRUE(SaveStatementFile("BINKLEY.CFG", kStatement, report)) << report.reason;
        // A save without failures tells how many calls there are to fail; the loops below then go
        // through each of them, twice.
        const int calls = SaveCallsCounted();
        ASSERT_GT(calls, 2);
        std::vector<Outcome> seen;
        bool leftover = false;
        // The first round fails one call, so that undoing can succeed. In the second the disk
        // stays broken, which leads to the outcomes where undoing fails too.
        for (const bool always : {false, true}) {
            for (int n = 1; n <= calls; ++n) {
                SCOPED_TRACE((always ? "from call " : "only call ") + std::to_string(n));
                const std::string caseDir = fresh();
                FailSaveCall(n, EIO, always);
                // The same report serves all runs, so the checks depend on a save filling it anew
                // and not keeping flags of the run before.
                const bool saved = SaveStatementFile("BINKLEY.CFG", kStatement, report);
                // Switched off before the checks.
                FailSaveCall(0, 0);
                const Outcome outcome = OutcomeOf(saved, report);
                seen.push_back(outcome);
                const std::string now = ReadFile("BINKLEY.CFG");
                if (c.linked) {
                    EXPECT_EQ(ReadFile("other"), now) << "the names are one file";
                }
                // Each outcome is a claim about the file that can be checked. Unconfirmed means
                // that the new content is there although the save did not return success;
                // Unchanged and Restored both promise the old content.
                switch (outcome) {
                case Outcome::Written:
                case Outcome::Unconfirmed: EXPECT_EQ(now, kContent); break;
                case Outcome::Unchanged:
                case Outcome::Restored: EXPECT_EQ(now, c.content); break;
                case Outcome::Damaged:
                    // After damage the old content must be found somewhere: in the copy if one is
                    // reported, else as the statement in the report. For a foreign or empty file
                    // without a copy that statement has to be empty.
                    if (report.backupKept) {
                        EXPECT_EQ(ReadFile("BINKLEY.CFG.bak"), c.content) << "where the old content is said to be";
                    } else {
                        EXPECT_EQ(std::string(report.oldStatement), c.statement);
                    }
                    break;
                }
                if (!saved) {
                    EXPECT_STREQ(report.reason, std::strerror(EIO));
                }
                // Nothing but the names and the copy, and a file said to be left.
                std::vector<std::string> expected = {"BINKLEY.CFG"};
                if (report.backupKept) expected.push_back("BINKLEY.CFG.bak");
                // A temporary file may stay only if the report names it; one that is not named
                // makes the comparison of the directory fail.
                if (report.leftover[0] != '\0') {
                    leftover = true;
                    expected.push_back(report.leftover);
                }
                if (c.linked) expected.push_back("other");
                // The expected names are sorted to match the order in which the directory is
                // listed.
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(DirectoryEntries(caseDir), expected);
            }
        }
        // At least one failing call must leave a named file in the cases marked so, and none may
        // in the others.
        EXPECT_EQ(leftover, c.leftover);
        for (const Outcome wanted : c.reached) {
            EXPECT_NE(std::find(seen.begin(), seen.end(), wanted), seen.end()) << static_cast<int>(wanted);
        }
    }
}

// A save killed at any step leaves no temporary file: it has no name until
// it is whole. Only the instant between giving it a temporary name and
// renaming that over the file (there is no call that links over a name)
// can leave one, at most once per save.
TEST_F(SaveFile, AKilledSaveLeavesNoTemporaryFile) {
    struct Case {
        const char* name;
        std::string content;  // empty: no file yet
        bool linked;
    };
    const Case cases[] = {
        {"a new file", "", false},
        {"over TintLab's own file", kOwnContent, false},
        {"over a foreign file, its copy made first", kOldContent, false},
        {"in place", kOldContent, true},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int left = 0;
        // Has no upper bound: n grows until the save makes fewer than n calls and ends by itself,
        // which reaches the break below.
        for (int n = 1;; ++n) {
            const std::string caseDir = dir_ + "/kill" + std::to_string(++number);
            ASSERT_EQ(mkdir(caseDir.c_str(), 0755), 0);
            ASSERT_EQ(chdir(caseDir.c_str()), 0);
            // Empty content stands for no file at all here, unlike in the tests above where it is
            // an empty file.
            if (!c.content.empty()) WriteFile("BINKLEY.CFG", c.content, 0644);
            if (c.linked) {
                ASSERT_EQ(link("BINKLEY.CFG", "other"), 0);
            }
            const pid_t pid = fork();
            if (pid == 0) {
                // Set in the child only, so the parent's own counting of calls is not touched and
                // the kill ends just the child.
                KillAtSaveCall(n);
                SaveReport report;
                _exit(SaveStatementFile("BINKLEY.CFG", kStatement, report) ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            int hidden = 0;
            // A name that begins with a dot is taken as a temporary file; none of the files made
            // here has one.
            for (const auto& entry : DirectoryEntries(caseDir)) hidden += entry[0] == '.' ? 1 : 0;
            // Counts runs, not files. Over all kill points of one case at most one may leave
            // something, the instant before the rename.
            if (hidden > 0) ++left;
            EXPECT_LE(hidden, 1) << "killed at call " << n;
            if (WIFEXITED(status)) {
                EXPECT_EQ(WEXITSTATUS(status), 0) << "the save ran to its end";
                EXPECT_EQ(hidden, 0);
                break;
            }
            // Any other end of the child, a crash for instance, must not pass for the planned
            // kill.
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        }
        EXPECT_LE(left, 1) << "runs that left a temporary file";
    }
}

// "~user/" through the system's own password lookup, for an entry longer
// than any fixed room for it: in a mount namespace of a child's own, a
// password file with such an entry is bound over /etc/passwd.
TEST_F(SaveFile, AHomeDirectoryIsFoundForALongPasswordEntry) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to bind a password file over /etc/passwd";
    const std::string home = dir_ + "/home";
    MakeDir(home.c_str());
    const std::string passwd = dir_ + "/passwd";
    // The long comment field makes the entry over 40000 bytes, so a lookup with a fixed buffer
    // reports too little room, and the save has to try again with more.
    std::string entries = "big:x:4242:4242:" + std::string(40000, 'g') + ":" + home + ":/bin/sh\n";
    // The real entries follow, so that other names are still found while the file is bound over
    // the system's.
    entries += ReadFile("/etc/passwd");
    WriteFile(passwd, entries, 0644);
    const pid_t pid = fork();
    if (pid == 0) {
        // The new namespace starts as a copy whose mounts may still pass changes on to others.
        // Making them private first keeps the bind over /etc/passwd from reaching the rest of the
        // system; it goes away with the child.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(passwd.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0) {
            _exit(2);
        }
        SaveReport report;
        _exit(SaveStatementFile("~big/a.cfg", kStatement, report) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 2 is the child's sign that it could not set up the mounts, which says nothing about
    // the save.
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Only the mounts differ in the child, so the file it wrote is visible here under the same
    // path.
    EXPECT_EQ(ReadFile(home + "/a.cfg"), kContent);
}

// What another process does between two steps of a save: the file that the
// walk found is swapped for another before it is opened, or a new file's
// name is taken before the file is put there. Neither is written over.
TEST_F(SaveFile, WhatChangesDuringTheSaveIsNotWrittenOver) {
    // The steps need different starts: for OpenFile the file exists and is swapped, for
    // PlaceNewFile it is missing and appears in between.
    struct Case {
        const char* name;
        std::string content;  // of the file at the walk, for OpenFile
        bool linked;
        SaveStep step;
        bool namedTemporaryFiles = false;
        mode_t mode = 0644;
        bool asNobody = false;  // in nobody's directory, the files nobody's
    };
    const Case cases[] = {
        {"a file swapped for another before it is opened", kOldContent, false, SaveStep::OpenFile},
        {"a linked file swapped before it is opened", kOwnContent, true, SaveStep::OpenFile},
        // Nobody may not read it: only the file opened for writing tells.
        {"an empty file that may be written, not read, swapped", "", false, SaveStep::OpenFile, false, 0200, true},
        {"a new file's name taken, unnamed temporary files", "", false, SaveStep::PlaceNewFile},
        {"a new file's name taken, named temporary files", "", false, SaveStep::PlaceNewFile, true},
    };
    const std::string kOther = "another user's file\n";
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string caseDir = dir_ + "/race" + std::to_string(++number);
        ASSERT_EQ(mkdir(caseDir.c_str(), 0755), 0);
        ASSERT_EQ(chdir(caseDir.c_str()), 0);
        if (c.step == SaveStep::OpenFile) WriteFile("BINKLEY.CFG", c.content, c.mode);
        if (c.linked) {
            // This name keeps the first file's inode reachable after the swap, so that the test
            // can see that it was not written either.
            ASSERT_EQ(link("BINKLEY.CFG", "linked"), 0);
        }
        WriteFile("other", kOther, c.mode);
        if (c.asNobody) {
            if (geteuid() != 0) continue;
            // The directory is included because renaming needs write permission there; the swap
            // runs in the child that has become nobody.
            for (const char* name : {".", "BINKLEY.CFG", "other"}) GiveToNobody(name);
        }
        // The swap is one rename, so BINKLEY.CFG is at no moment missing. It uses up the name
        // other, which is why that is not among the expected entries. A save as nobody takes the
        // hook along through the fork.
        AtSaveStep(c.step, [] { ASSERT_EQ(rename("other", "BINKLEY.CFG"), 0); });
        UseNamedTemporaryFiles(c.namedTemporaryFiles);
        SaveReport report;
        const bool saved = c.asNobody ? SaveAsNobody("BINKLEY.CFG", report)
                                      : SaveStatementFile("BINKLEY.CFG", kStatement, report);
        // Both settings are global and would act on the next case.
        UseNamedTemporaryFiles(false);
        AtSaveStep(c.step, nullptr);
        EXPECT_FALSE(saved);
        EXPECT_STREQ(report.reason, "The file changed during the save");
        EXPECT_EQ(ReadFile("BINKLEY.CFG"), kOther);
        std::vector<std::string> expected = {"BINKLEY.CFG"};
        if (c.linked) {
            expected.push_back("linked");
            // The swapped-out file must hold its old content, and the one now under the name the
            // other user's.
            EXPECT_EQ(ReadFile("linked"), c.content);
        }
        EXPECT_EQ(DirectoryEntries(caseDir), expected) << "no temporary file, no copy";
    }
}

// Another process that writes to a file while it is written in place:
// the length it ends with tells, and the save does not say "Wrote".
TEST_F(SaveFile, AFileThatGrowsWhileWrittenInPlaceIsNotSaidWritten) {
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    WriteFile("BINKLEY.CFG", kOwnContent, 0644);
    ASSERT_EQ(link("BINKLEY.CFG", "linked"), 0);
    // Appends 7 bytes through the second name just before the length is checked, so the file has
    // 86 bytes instead of 79.
    AtSaveStep(SaveStep::CheckLength, [] {
        std::FILE* file = std::fopen("linked", "a");
        ASSERT_NE(file, nullptr);
        std::fputs("theirs\n", file);
        std::fclose(file);
    });
    SaveReport report;
    const bool saved = SaveStatementFile("BINKLEY.CFG", kStatement, report);
    AtSaveStep(SaveStep::CheckLength, nullptr);
    EXPECT_FALSE(saved);
    // The new content did get into the file, but followed by foreign bytes, so the report must not
    // claim success.
    EXPECT_FALSE(report.written);
    EXPECT_STREQ(report.reason, "The file changed during the save");
}

// A rename refused for the name (another file system; a mount point or an
// append-only directory give the same errors) is no reason to give up: the
// file is written in place.
TEST_F(SaveFile, ARefusedRenameFallsBackToWritingInPlace) {
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    for (const int error : {EXDEV, EBUSY, EPERM}) {
        SCOPED_TRACE(std::strerror(error));
        bool inPlace = false;
        // Which call is the rename is not fixed here, so each one in turn is made to fail with
        // this error until a save succeeds in place. Runs that fail or replace the file prove
        // nothing and are passed over.
        for (int n = 1; n < 20 && !inPlace; ++n) {
            // Restores the old content for each try, as an earlier one may have replaced it; the
            // inode is read afterwards for the same reason.
            WriteFile("BINKLEY.CFG", kOldContent, 0640);
            fs::remove("BINKLEY.CFG.bak");
            struct stat before {};
            ASSERT_EQ(stat("BINKLEY.CFG", &before), 0);
            SaveReport report;
            FailSaveCall(n, error);
            const bool saved = SaveStatementFile("BINKLEY.CFG", kStatement, report);
            FailSaveCall(0, 0);
            struct stat st {};
            ASSERT_EQ(stat("BINKLEY.CFG", &st), 0);
            // Success with the same inode means that the file was written in place.
            if (saved && st.st_ino == before.st_ino) {
                inPlace = true;
                EXPECT_EQ(ReadFile("BINKLEY.CFG"), kContent);
                EXPECT_EQ(ReadFile("BINKLEY.CFG.bak"), kOldContent);
                EXPECT_EQ(DirectoryEntries(dir_), (std::vector<std::string>{"BINKLEY.CFG", "BINKLEY.CFG.bak"}));
            }
        }
        EXPECT_TRUE(inPlace) << "no refused rename led to a write in place";
    }
}

// bytes is what follows the comment line, which the test puts in front of each entry.
struct OwnFileCase {
    const char* bytes;
    bool own;
};

// Being recognised means that no copy is kept, so anything a save would not write must be refused.
// The table fixes the rules: 8, 10 or 12 numbers, not 7, 9 or 13; up to 4294967295, with no sign
// or leading zero; single spaces; one CR LF at the end and nothing after it.
TEST(IsTintLabFile, OnlyExactlyWhatASaveWrites) {
    const std::string comment = "; Colour configuration created by TintLab 1.03\r\n";
    const OwnFileCase cases[] = {
        {"Colors 112 9 10 11 14 12 48 7\r\n", true},
        {"Colors 112 9 10 11 14 12 48 7 90 100\r\n", true},
        {"Colors 112 9 10 11 14 12 48 7 90 100 110 120\r\n", true},
        {"Colors 4294967295 0 0 0 0 0 0 0\r\n", true},
        {"Colors 4294967296 0 0 0 0 0 0 0\r\n", false},
        {"Colors 04 0 0 0 0 0 0 0\r\n", false},
        {"Colors 12345678901 0 0 0 0 0 0 0\r\n", false},
        {"Colors 112 9 10 11 14 12 48\r\n", false},
        {"Colors 112 9 10 11 14 12 48 7 90\r\n", false},
        {"Colors 112 9 10 11 14 12 48 7 90 100 110 120 130\r\n", false},
        {"Colors 112 9 10 11 14 12 48 7\n", false},
        {"Colors 112 9 10 11 14 12 48 7", false},
        {"Colors 112 9 10 11 14 12 48 7 \r\n", false},
        {"Colors  112 9 10 11 14 12 48 7\r\n", false},
        {"colors 112 9 10 11 14 12 48 7\r\n", false},
        {"Colors 112 9 10 11 14 12 48 7\r\nPort 2\r\n", false},
        {"Colors 112 9 10 11 14 12 48 7\r\n\r\n", false},
        {"Colors -1 9 10 11 14 12 48 7\r\n", false},
    };
    for (const auto& c : cases) {
        const std::string file = comment + c.bytes;
        EXPECT_EQ(IsTintLabFile(file.data(), file.size()), c.own) << c.bytes;
    }
    // Whole files without the prefix: empty, no comment line, a different version number in it,
    // and the comment line alone.
    const std::string others[] = {
        "",
        "Colors 112 9 10 11 14 12 48 7\r\n",
        "; Colour configuration created by TintLab 1.02\r\nColors 1 2 3 4 5 6 7 8\r\n",
        comment,
    };
    for (const std::string& file : others) {
        EXPECT_FALSE(IsTintLabFile(file.data(), file.size())) << file;
    }
}

// A link is refused only if its directory has both 01000 and 0002 and the link's owner is neither
// the user nor the directory's owner. The rows change one of these at a time; the one with S_IFDIR
// shows that type bits in the mode do not disturb the test.
TEST(MayFollowLink, TheSystemsRuleForSharedStickyDirectories) {
    struct Case {
        mode_t directoryMode;
        uid_t directoryOwner, linkOwner, user;
        bool follows;
    };
    // clang-format off
    const Case cases[] = {
        {01777, 0, 65534, 0, false},   // /tmp, another user's link, as root
        {01777, 0, 1000, 1001, false},  // another user's, as a user
        {01777, 0, 0, 1000, true},      // the directory owner's
        {01777, 1000, 1000, 0, true},   // the directory owner's, not root's directory
        {01777, 0, 1000, 1000, true},   // the user's own
        {01775, 0, 65534, 0, true},     // sticky, not world-writable
        {01770, 0, 65534, 0, true},
        {00777, 0, 65534, 0, true},     // world-writable, not sticky
        {01777 | S_IFDIR, 0, 65534, 0, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(MayFollowLink(c.directoryMode, c.directoryOwner, c.linkOwner, c.user), c.follows)
            << std::oct << c.directoryMode << std::dec << " dir " << c.directoryOwner << " link " << c.linkOwner
            << " user " << c.user;
    }
}

// PlanSave gets only numbers, so kinds of file that would need root to create can be checked here.
// The link count matters for regular files alone: a directory has two links as a rule and is
// refused for being a directory.
TEST(PlanSave, TheWayFollowsTheKindOfFile) {
    struct Case {
        const char* name;
        bool exists;
        mode_t mode;
        nlink_t links;
        mode_t directoryMode;
        SaveWay way;
    };
    const Case cases[] = {
        {"missing", false, 0, 0, 0755, SaveWay::Create},
        {"missing, in /tmp", false, 0, 0, 01777, SaveWay::Create},
        {"regular, one link", true, S_IFREG | 0644, 1, 0755, SaveWay::Replace},
        {"regular, one link, in /tmp", true, S_IFREG | 0644, 1, 01777, SaveWay::Replace},
        {"regular, two links", true, S_IFREG | 0644, 2, 0755, SaveWay::InPlace},
        {"regular, two links, in a sticky directory only others may not write", true, S_IFREG | 0644, 2, 01775,
         SaveWay::InPlace},
        {"regular, two links, in /tmp", true, S_IFREG | 0644, 2, 01777, SaveWay::Refuse},
        {"character device", true, S_IFCHR | 0666, 1, 0755, SaveWay::Device},
        {"FIFO", true, S_IFIFO | 0644, 1, 0755, SaveWay::Fifo},
        {"directory", true, S_IFDIR | 0755, 2, 0755, SaveWay::Refuse},
        {"block device", true, S_IFBLK | 0660, 1, 0755, SaveWay::Refuse},
        {"socket", true, S_IFSOCK | 0755, 1, 0755, SaveWay::Refuse},
    };
    for (const auto& c : cases) {
        const SavePlan plan = PlanSave(c.exists, c.mode, c.links, c.directoryMode);
        EXPECT_EQ(plan.way, c.way) << c.name;
        // A refusal has to carry an error number or a text, or the user would be told no reason.
        if (plan.way == SaveWay::Refuse) {
            EXPECT_TRUE(plan.error != 0 || plan.refusal != nullptr) << c.name << ": no reason";
        }
    }
}

// Only Replace can turn into InPlace. Create stays even in an append-only directory, since there
// is no file yet to write in place, and devices and refusals are not changed by any bar in the
// table.
TEST(RefineSaveWay, WhatBarsARenameLeadsToAWriteInPlace) {
    struct Case {
        const char* name;
        SaveWay way;
        RenameBar bar;
        SaveWay refined;
    };
    const Case cases[] = {
        {"nothing in the way", SaveWay::Replace, {}, SaveWay::Replace},
        {"a bind-mounted file", SaveWay::Replace, {.mountPoint = true}, SaveWay::InPlace},
        {"another file system", SaveWay::Replace, {.otherDevice = true}, SaveWay::InPlace},
        {"an append-only directory", SaveWay::Replace, {.appendOnlyDirectory = true}, SaveWay::InPlace},
        {"an open file behind /dev/fd/N", SaveWay::Replace, {.openFile = true}, SaveWay::InPlace},
        {"a new file in an append-only directory",
         SaveWay::Create,
         {.appendOnlyDirectory = true},
         SaveWay::Create},
        {"a device", SaveWay::Device, {.openFile = true}, SaveWay::Device},
        {"refused stays refused", SaveWay::Refuse, {.mountPoint = true}, SaveWay::Refuse},
    };
    for (const auto& c : cases) EXPECT_EQ(RefineSaveWay(c.way, c.bar), c.refined) << c.name;
}

}  // namespace
}  // namespace tintlab
