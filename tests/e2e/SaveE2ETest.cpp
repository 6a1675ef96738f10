// Saving as a user meets it, in both programs: answer y, type a name, and
// see what becomes of the file, what the screen says and the exit status,
// over every kind of file a name can lead to, also as an unprivileged user
// and with links planted by another user.
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "Programs.h"
#include "tests/support/CopyForOtherUsers.h"
#include "tests/support/SuspendedTerminal.h"

namespace tintlab::e2e {
namespace {

// Used both as user and as group number. On Linux it is by custom the account without rights of
// its own, so root's tests can see what permissions do to a save.
constexpr uid_t kNobody = 65534;
// The exact bytes of a save with the built-in colours. The version in the first line is part of
// the comparison, so these constants have to change along with the text the program writes.
const char kNew[] = "; Colour configuration created by TintLab 1.03\r\nColors 112 9 10 11 14 12 48 7\r\n";
// What an earlier save left, and a configuration file of the user's own.
const char kOwn[] = "; Colour configuration created by TintLab 1.03\r\nColors 1 2 3 4 5 6 7 8\r\n";
// Lacks TintLab's first line and holds settings besides the colours, which a save would lose. For
// such a file the program has to keep a copy before it writes.
const char kForeign[] = "; Binkley.Cfg\r\nColors 1 2 3 4 5 6 7 8\r\nPort 2\r\nBaud 38400\r\n";

// The lines under the prompt, each with the rows it wrapped into. A row
// that ends in one blank in the last column wrapped there too (the blank
// is trimmed from the row's text); no line here is 79 characters long.
std::vector<std::string> LinesBelow(const PtySession& s, int row) {
    // Puts the messages back together, so that a case can give each as one string however wide it
    // is. A message of 120 characters fills one row, goes on with 40 characters in the next, and
    // comes back as one entry.
    std::vector<std::string> lines;
    std::string line;
    for (; row <= 25; ++row) {
        const std::string part = s.RowText(row);
        line += part;
        if (part.size() == 80) continue;
        if (part.size() == 79 && row < 25 && !s.RowText(row + 1).empty()) {
            line += ' ';
            continue;
        }
        // An empty row with no text pending ends the messages. If a row before it was full, line
        // still holds text and is stored first.
        if (line.empty()) break;
        lines.push_back(line);
        line.clear();
    }
    return lines;
}

// What a save said: its exit status and the lines under the prompt.
struct SaveRun {
    int status = -1;
    std::vector<std::string> lines;
};

struct SaveCase {
    const char* label;
    std::function<void(const TempDirectory&)> setup = {};
    std::string typed = {};
    bool asNobody = false;  // run as nobody: the user may not write the directory
    int status = 0;
    std::vector<std::string> lines = {};  // under the prompt
    std::function<void(const TempDirectory&)> check = {};
    std::vector<std::string> wrapper = {};  // runs the program, as strace does
    std::function<void()> inChild = {};     // in the program's directory, before it starts
    bool homeInside = false;                // HOME is the directory's "home"
    // Where set, judges what was said in place of status and lines.
    std::function<void(const TempDirectory&, const SaveRun&)> judge = {};
};

void BecomeNobody() {
    // The order matters: once the user is changed, the process may no longer change its groups. A
    // failure ends the child with _exit, which runs none of the exit handlers inherited from the
    // test, and with 125, a status that no case expects.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
}

class SaveE2E : public ::testing::TestWithParam<Program> {
protected:
    void Run(const SaveCase& c) {
        SCOPED_TRACE(c.label);
        TempDirectory dir;
        ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
        if (c.setup) c.setup(dir);
        const bool becomeNobody = c.asNobody && geteuid() == 0;
        std::optional<CopyForOtherUsers> copy;
        if (becomeNobody) copy.emplace(GetParam().path);
        SessionOptions options = Launch(becomeNobody ? copy->Path().c_str() : GetParam().path);
        options.argv.insert(options.argv.begin(), c.wrapper.begin(), c.wrapper.end());
        // The leak check of a sanitizer build cannot run under a tracer.
        if (!c.wrapper.empty()) options.environment.push_back("LSAN_OPTIONS=detect_leaks=0");
        options.directory = dir.Path();
        if (c.homeInside) options.environment.push_back("HOME=" + (dir / "home"));
        if (becomeNobody) options.inChild = BecomeNobody;
        if (c.inChild) options.inChild = c.inChild;
        PtySession s(options);
        ASSERT_TRUE(s.WaitForText("Current work area:")) << s.ScreenText() << s.Stderr();
        s.Press(EmulatorKey::Escape);
        ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
        s.Send("y");
        ASSERT_TRUE(s.WaitForText("Please enter a file name:")) << s.ScreenText();
        s.Send(c.typed + "\r");
        const int status = s.WaitExit(std::chrono::seconds(10));
        ASSERT_NE(status, -1) << "the save hangs:\n" << s.ScreenText();

        const int heading = RowOf(s, kHeading);
        ASSERT_NE(heading, 0) << s.ScreenText();
        std::string prompt = s.RowText(heading + 6);
        EXPECT_EQ(prompt, c.typed.empty() ? "Please enter a file name:" : kPrompt + c.typed);
        const SaveRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, LinesBelow(s, heading + 7)};
        if (c.judge) {
            c.judge(dir, run);
        } else {
            EXPECT_EQ(Describe(status), "exit " + std::to_string(c.status));
            EXPECT_EQ(run.lines, c.lines) << s.ScreenText();
        }
        EXPECT_TRUE(ModesEqual(s.Modes(), s.ModesBefore()));
        EXPECT_EQ(s.Stderr(), "");
        if (c.check) c.check(dir);
        // So that the directory can be removed also by a user who is not root.
        for (const auto& name : DirectoryEntries(dir.Path())) {
            struct stat st {};
            if (lstat((dir / name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) chmod((dir / name).c_str(), 0755);
        }
    }
};

// What decides the way of saving is whether the content is TintLab's own, whether the directory
// takes new names, and whether the name leads to a regular file at all. Own files need no copy,
// foreign ones are not touched until a copy exists, and devices and pipes are written directly.
TEST_P(SaveE2E, WhatTheNameLeadsToIsWrittenAsItCanBe) {
    // clang-format off
    const SaveCase cases[] = {
        {"a new file", nullptr, "new.cfg", false, 0, {"Wrote \"new.cfg\"."},
         [](const TempDirectory& dir) {
             EXPECT_EQ(ReadFile(dir / "new.cfg"), kNew);
             EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"new.cfg"});
         }},
        {"an empty name gives up", nullptr, "", false, 0, {"Nothing written: no file name given."},
         [](const TempDirectory& dir) { EXPECT_TRUE(DirectoryEntries(dir.Path()).empty()); }},
        {"a file of an earlier save: replaced, no copy",
         [](const TempDirectory& dir) { WriteBytes(dir / "binkley.cfg", kOwn); }, "binkley.cfg", false, 0,
         {"Wrote \"binkley.cfg\"."},
         [](const TempDirectory& dir) {
             EXPECT_EQ(ReadFile(dir / "binkley.cfg"), kNew);
             EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"binkley.cfg"});
         }},
        {"a foreign file: its old content kept as .bak first",
         [](const TempDirectory& dir) {
             WriteBytes(dir / "binkley.cfg", kForeign);
             WriteBytes(dir / "binkley.cfg.bak", "an older copy\r\n");
         },
         "binkley.cfg", false, 0, {"Kept the old content as \"binkley.cfg.bak\".", "Wrote \"binkley.cfg\"."},
         [](const TempDirectory& dir) {
             EXPECT_EQ(ReadFile(dir / "binkley.cfg"), kNew);
             // The copy holds the content from just before this save. The older copy that setup
             // put there has been replaced.
             EXPECT_EQ(ReadFile(dir / "binkley.cfg.bak"), kForeign);
             EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"binkley.cfg", "binkley.cfg.bak"}));
         }},
        {"a mode-666 file in a directory the user may not write: written in place",
         [](const TempDirectory& dir) {
             ASSERT_EQ(mkdir((dir / "ro").c_str(), 0755), 0);
             WriteBytes(dir / "ro/f.cfg", kOwn);
             ASSERT_EQ(chmod((dir / "ro/f.cfg").c_str(), 0666), 0);
             // Set last, because after this the file could no longer be created here by a user who
             // is not root. The file itself stays open to everyone through its mode of 0666.
             ASSERT_EQ(chmod((dir / "ro").c_str(), 0555), 0);
         },
         "ro/f.cfg", true, 0, {"Wrote \"ro/f.cfg\"."},
         [](const TempDirectory& dir) {
             EXPECT_EQ(ReadFile(dir / "ro/f.cfg"), kNew);
             struct stat st {};
             ASSERT_EQ(stat((dir / "ro/f.cfg").c_str(), &st), 0);
             // The mask drops the file type and keeps the permission bits with setuid, setgid and
             // sticky.
             EXPECT_EQ(st.st_mode & 07777, 0666u);
             // Root's test runs the program as nobody. A file newly made by it would belong to
             // nobody, so the test's own user as owner shows that the existing file was written.
             EXPECT_EQ(st.st_uid, geteuid()) << "the owner stays";
             EXPECT_EQ(DirectoryEntries(dir / "ro"), std::vector<std::string>{"f.cfg"});
         }},
        {"/dev/null", nullptr, "/dev/null", false, 0, {"Wrote \"/dev/null\"."},
         [](const TempDirectory& dir) { EXPECT_TRUE(DirectoryEntries(dir.Path()).empty()); }},
        {"a FIFO without a reader: an error at once, no hang",
         [](const TempDirectory& dir) { ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0); }, "pipe", false, 1,
         {"Could not write \"pipe\": No process has the FIFO open for reading"},
         [](const TempDirectory& dir) { EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"pipe"}); }},
        {"a directory the user may not write, a foreign file: nothing written",
         [](const TempDirectory& dir) {
             ASSERT_EQ(mkdir((dir / "ro").c_str(), 0755), 0);
             WriteBytes(dir / "ro/f.cfg", kForeign);
             ASSERT_EQ(chmod((dir / "ro/f.cfg").c_str(), 0666), 0);
             // The file could be written, but the directory takes no new name and so no .bak. For
             // a foreign file this is enough to refuse the save, while the case with TintLab's own
             // content above goes through.
             ASSERT_EQ(chmod((dir / "ro").c_str(), 0555), 0);
         },
         "ro/f.cfg", true, 1,
         {"Could not keep the old content as \"ro/f.cfg.bak\": Permission denied. Nothing written."},
         [](const TempDirectory& dir) {
             EXPECT_EQ(ReadFile(dir / "ro/f.cfg"), kForeign);
             EXPECT_EQ(DirectoryEntries(dir / "ro"), std::vector<std::string>{"f.cfg"});
         }},
    };
    // clang-format on
    for (const SaveCase& c : cases) Run(c);
}

// A tilde in front names a home directory, as in a shell; each case has a
// directory of the typed name beside it, so that a name left as typed (or
// wrongly expanded) lands somewhere the check sees. The messages show the
// name as typed.
TEST_P(SaveE2E, ATildeInFrontNamesAHomeDirectory) {
    // Makes the directory that serves as HOME and, beside it, directories whose names really start
    // with a tilde. A name that was not expanded would find its directory and be saved there,
    // instead of failing in a way that hides the mistake.
    const auto makeDirectories = [](const TempDirectory& dir) {
        for (const char* name : {"home", "~", "~nobody", "~no-such-user-h"}) {
            ASSERT_EQ(mkdir((dir / name).c_str(), 0755), 0) << name;
        }
    };
    // 53 characters typed (the row's width less the prompt), far more than
    // 57 once expanded.
    const std::string longName = "~/" + std::string(47, 'n') + ".cfg";
    // clang-format off
    const SaveCase cases[] = {
        {"~/ is HOME", makeDirectories, "~/binkley.cfg", false, 0, {"Wrote \"~/binkley.cfg\"."},
         [](const TempDirectory& dir) {
             EXPECT_EQ(ReadFile(dir / "home/binkley.cfg"), kNew);
             // The directory called "~" has to stay empty. Together with the file under home this
             // shows that the name was expanded once and used for nothing else.
             EXPECT_TRUE(DirectoryEntries(dir / "~").empty());
         }},
        {"~/ over a foreign file: the copy named as typed too",
         [makeDirectories](const TempDirectory& dir) {
             makeDirectories(dir);
             WriteBytes(dir / "home/binkley.cfg", kForeign);
         },
         "~/binkley.cfg", false, 0, {"Kept the old content as \"~/binkley.cfg.bak\".", "Wrote \"~/binkley.cfg\"."},
         [](const TempDirectory& dir) {
             EXPECT_EQ(ReadFile(dir / "home/binkley.cfg"), kNew);
             // The copy lies beside the expanded name, although the message calls it by the typed
             // one.
             EXPECT_EQ(ReadFile(dir / "home/binkley.cfg.bak"), kForeign);
         }},
        {"the limit counts the name as typed", makeDirectories, longName, false, 0,
         {"Wrote \"" + longName + "\"."},
         [longName](const TempDirectory& dir) { EXPECT_EQ(ReadFile(dir / ("home" + longName.substr(1))), kNew); }},
        {"~user/ is that user's home (nobody's does not exist)", makeDirectories, "~nobody/b.cfg", false, 1,
         {"Could not write \"~nobody/b.cfg\": No such file or directory"},
         [](const TempDirectory& dir) { EXPECT_TRUE(DirectoryEntries(dir / "~nobody").empty()); }},
        {"an unknown user: as typed", makeDirectories, "~no-such-user-h/b.cfg", false, 0,
         {"Wrote \"~no-such-user-h/b.cfg\"."},
         [](const TempDirectory& dir) { EXPECT_EQ(ReadFile(dir / "~no-such-user-h/b.cfg"), kNew); }},
        {"a tilde elsewhere: as typed", makeDirectories, "home/~", false, 0, {"Wrote \"home/~\"."},
         [](const TempDirectory& dir) { EXPECT_EQ(ReadFile(dir / "home/~"), kNew); }},
    };
    // clang-format on
    for (SaveCase c : cases) {
        // The loop copies each case, so the flag can be set for all of them here. It is the last
        // member, and giving it in the table would mean writing out wrapper and inChild in each
        // row.
        c.homeInside = true;
        Run(c);
    }
}

TEST_P(SaveE2E, ALinkThatAnotherUserPlantedInASharedDirectoryIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the link to nobody";
    // As root, as in /tmp: a link of nobody's in a directory of mode 1777,
    // pointing at a file of root's elsewhere.
    const auto plant = [](const TempDirectory& dir) {
        ASSERT_EQ(mkdir((dir / "d").c_str(), 0755), 0);
        // A separate chmod, because mkdir takes the bits of the umask away from the mode it is
        // given. With a umask of 022 the directory would not be writable for others, and the rule
        // under test would not apply.
        ASSERT_EQ(chmod((dir / "d").c_str(), 01777), 0);
        WriteBytes(dir / "root.cfg", kOwn);
        ASSERT_EQ(chmod((dir / "root.cfg").c_str(), 0600), 0);
        ASSERT_EQ(symlink("../root.cfg", (dir / "d/binkley.cfg").c_str()), 0);
        // lchown gives away the link itself. chown would follow it and hand root.cfg to nobody.
        ASSERT_EQ(lchown((dir / "d/binkley.cfg").c_str(), kNobody, kNobody), 0);
    };
    // Besides the content, the lists of both directories are compared, so a .bak or a temporary
    // file beside the link or beside its target would be noticed.
    const auto unchanged = [](const TempDirectory& dir) {
        EXPECT_EQ(ReadFile(dir / "root.cfg"), kOwn);
        EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"d", "root.cfg"}));
        EXPECT_EQ(DirectoryEntries(dir / "d"), std::vector<std::string>{"binkley.cfg"});
    };
    // The message is wider than the screen and wraps. LinesBelow joins its rows, which is why it
    // can be given here as one string.
    const std::string refused =
        "Could not write \"d/binkley.cfg\": Link \"d/binkley.cfg\" not followed: another user's, in a "
        "world-writable sticky directory";
    Run({"the link itself", plant, "d/binkley.cfg", false, 1, {refused}, unchanged});
    // Here the planted link is not the last part of the name but a directory on the way to it. The
    // file at the end is an ordinary one of root's, so a look at the last part alone would find
    // nothing to object to.
    const auto plantDirectory = [](const TempDirectory& dir) {
        ASSERT_EQ(mkdir((dir / "d").c_str(), 0755), 0);
        ASSERT_EQ(chmod((dir / "d").c_str(), 01777), 0);
        ASSERT_EQ(mkdir((dir / "etc").c_str(), 0755), 0);
        WriteBytes(dir / "etc/binkley.cfg", kOwn);
        ASSERT_EQ(symlink("../etc", (dir / "d/conf").c_str()), 0);
        ASSERT_EQ(lchown((dir / "d/conf").c_str(), kNobody, kNobody), 0);
    };
    Run({"a link to a directory on the way",
         plantDirectory,
         "d/conf/binkley.cfg",
         false,
         1,
         {"Could not write \"d/conf/binkley.cfg\": Link \"d/conf\" not followed: another user's, in a "
          "world-writable sticky directory"},
         [](const TempDirectory& dir) {
             EXPECT_EQ(ReadFile(dir / "etc/binkley.cfg"), kOwn);
             EXPECT_EQ(DirectoryEntries(dir / "etc"), std::vector<std::string>{"binkley.cfg"});
         }});
}

// strace, where it is installed and may trace: it makes one call of the
// program fail as a failing disk would.
std::vector<std::string> Injecting(const std::string& fault) {
    // -o /dev/null keeps the trace off the terminal, where it would mix with the program's screen,
    // and -f covers child processes too. The fault names the call, the error and which calls to
    // hit: when=1 is the first, when=2+ the second and all later ones, and without when each call
    // fails.
    return {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=" + fault};
}

bool CanInject() {
    if (access("/usr/bin/strace", X_OK) != 0) return false;
    // A trial run on a program that does nothing. strace passes on the exit status of what it ran,
    // so 0 means that it knows the inject option and is allowed to trace here. The ftruncate error
    // itself need not occur.
    return std::system("/usr/bin/strace -qq -o /dev/null -e inject=ftruncate:error=EIO /bin/true 2>/dev/null") ==
           0;
}

// Gives the file a second name, which makes the program write it in place. That is the way of
// saving in which a failure halfway can damage the old content.
void WriteLinked(const TempDirectory& dir, const char* content) {
    WriteBytes(dir / "a.cfg", content);
    ASSERT_EQ(link((dir / "a.cfg").c_str(), (dir / "b.cfg").c_str()), 0);
}

// Both names show the content; a copy of the old content, where given, is
// beside them.
std::function<void(const TempDirectory&)> BothNamesHold(const std::string& content, const std::string& backup) {
    return [content, backup](const TempDirectory& dir) {
        EXPECT_EQ(ReadFile(dir / "a.cfg"), content);
        EXPECT_EQ(ReadFile(dir / "b.cfg"), content);
        std::vector<std::string> names = {"a.cfg", "b.cfg"};
        if (!backup.empty()) names.insert(names.begin() + 1, "a.cfg.bak");
        EXPECT_EQ(DirectoryEntries(dir.Path()), names);
        if (!backup.empty()) {
            EXPECT_EQ(ReadFile(dir / "a.cfg.bak"), backup);
        }
    };
}

TEST_P(SaveE2E, ADiskErrorWritingInPlaceIsUndoneOrSaid) {
    if (!CanInject()) GTEST_SKIP() << "strace cannot inject errors here";
    // A hard-linked file is written in place; the injected error hits one
    // step of that write, or every try of a step.
    const auto own = [](const TempDirectory& dir) { WriteLinked(dir, kOwn); };
    const auto foreign = [](const TempDirectory& dir) { WriteLinked(dir, kForeign); };
    // Longer than the new content: the write in place never moves its end.
    const std::string longForeign = std::string(kForeign) + "; " + std::string(60, '-') + "\r\n";
    const auto longer = [longForeign](const TempDirectory& dir) { WriteLinked(dir, longForeign.c_str()); };
    const std::string kept = "Kept the old content as \"a.cfg.bak\".";
    // clang-format off
    const SaveCase cases[] = {
        {"the length cannot be set once: the old bytes written back", own, "a.cfg", false, 1,
         {"Could not write \"a.cfg\": Input/output error. Its old content was written back."},
         BothNamesHold(kOwn, ""), Injecting("ftruncate:error=EIO:when=1")},
        {"the length can never be set: said to be damaged, with what it held", own, "a.cfg", false, 1,
         {"Could not write \"a.cfg\": Input/output error. It may be damaged; it held \"Colors 1 2 3 4 5 6 7 8\"."},
         nullptr, Injecting("ftruncate:error=EIO")},
        {"the second write of a foreign file fails: written back", foreign, "a.cfg", false, 1,
         {kept, "Could not write \"a.cfg\": Input/output error. Its old content was written back."},
         BothNamesHold(kForeign, kForeign), Injecting("pwrite64:error=EIO:when=2")},
        {"every write after the first fails: damaged, the copy named", foreign, "a.cfg", false, 1,
         {kept, "Could not write \"a.cfg\": Input/output error. It may be damaged; its old content is in "
                "\"a.cfg.bak\"."},
         [](const TempDirectory& dir) { EXPECT_EQ(ReadFile(dir / "a.cfg.bak"), kForeign); },
         Injecting("pwrite64:error=EIO:when=2+")},
        {"the length can never be set, but the old one stands: the old bytes are all back", longer, "a.cfg",
         false, 1, {kept, "Could not write \"a.cfg\": Input/output error. Its old content was written back."},
         BothNamesHold(longForeign, longForeign), Injecting("ftruncate:error=EIO")},
        {"the sync fails: the new content is there but not confirmed", own, "a.cfg", false, 1,
         {"Wrote \"a.cfg\", but the disk did not confirm it: Input/output error. The new content may not last."},
         BothNamesHold(kNew, ""), Injecting("fsync:error=EIO")},
    };
    // clang-format on
    for (const SaveCase& c : cases) Run(c);
}

// One call of the program as strace -y shows it.
struct TracedCall {
    std::string name;
    std::string arguments;
    std::vector<std::pair<int, std::string>> files;  // each descriptor argument and the file it is
    std::vector<std::string> strings;                // the quoted arguments
    bool ok = false;
    bool injected = false;
};

std::vector<TracedCall> ReadTrace(const std::string& path) {
    std::vector<TracedCall> calls;
    std::istringstream lines(ReadFile(path));
    // "PID name(arguments) = result", the result after blanks.
    const std::regex shape(R"(^\s*\d+\s+(\w+)\((.*)\)\s+=\s+(.*)$)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch parts;
        if (!std::regex_match(line, parts, shape)) continue;
        TracedCall call;
        call.name = parts[1];
        call.arguments = parts[2];
        const std::string result = parts[3];
        call.ok = result.rfind("-1", 0) != 0;
        call.injected = result.find("(INJECTED)") != std::string::npos;
        for (std::size_t at = 0; at < call.arguments.size();) {
            const char c = call.arguments[at];
            if (c == '"') {
                const std::size_t end = call.arguments.find('"', at + 1);
                call.strings.push_back(call.arguments.substr(at + 1, end - at - 1));
                at = end + 1;
            } else if (c >= '0' && c <= '9' && (at == 0 || call.arguments[at - 1] == ' ')) {
                std::size_t end = at;
                while (end < call.arguments.size() &&
                       std::isdigit(static_cast<unsigned char>(call.arguments[end])))
                    ++end;
                if (end < call.arguments.size() && call.arguments[end] == '<') {
                    const std::size_t closing = call.arguments.find('>', end);
                    call.files.emplace_back(std::stoi(call.arguments.substr(at, end - at)),
                                            call.arguments.substr(end + 1, closing - end - 1));
                    end = closing + 1;
                }
                at = end;
            } else {
                ++at;
            }
        }
        calls.push_back(call);
    }
    return calls;
}

// The syncs of a save, checked on its trace: each file put under a name
// was synced after its last write and before it got the name, the
// directory is synced after each name given, before anything else is
// overwritten, and a file written back is synced after its last write.
class SyncTrace {
public:
    SyncTrace(std::vector<TracedCall> calls, std::string directory)
        : calls_(std::move(calls)), directory_(std::move(directory)) {}

    // The call that gave the name, or -1.
    int Placing(const std::string& name) const {
        for (std::size_t k = 0; k < calls_.size(); ++k) {
            const TracedCall& c = calls_[k];
            if (c.ok && IsNaming(c) && c.strings.size() == 2 && c.strings[1] == name) return static_cast<int>(k);
        }
        return -1;
    }

    // The file that the call at `at` names: the descriptor behind a link
    // of /proc, or the file of a name given before.
    std::string Named(int at) const {
        const std::string& from = calls_[static_cast<std::size_t>(at)].strings[0];
        if (from.rfind("/proc/self/fd/", 0) == 0) return FileOf(std::stoi(from.substr(14)), at);
        const int earlier = Placing(from);
        if (earlier >= 0 && earlier < at) return Named(earlier);
        return directory_ + "/" + from;
    }

    // The index of the last successful sync of the file before `before`
    // after its last write there, or -1.
    int SyncedBefore(const std::string& file, int before) const {
        for (int k = before - 1; k >= 0; --k) {
            const TracedCall& c = calls_[static_cast<std::size_t>(k)];
            if (!Touches(c, file)) continue;
            if (IsSync(c)) return c.ok ? k : -1;
            if (IsWrite(c)) return -1;
        }
        return -1;
    }

    // Whether the directory is synced between the two calls.
    bool DirectorySyncedBetween(int after, int before) const {
        for (int k = after + 1; k < before; ++k) {
            const TracedCall& c = calls_[static_cast<std::size_t>(k)];
            if (IsSync(c) && c.ok && Touches(c, directory_)) return true;
        }
        return false;
    }

    // The first call that changes the file after `after` (or the end), and the last.
    int FirstWrite(const std::string& file, int after = -1) const {
        for (int k = after + 1; k < static_cast<int>(calls_.size()); ++k) {
            if (IsWrite(calls_[static_cast<std::size_t>(k)]) && Touches(calls_[static_cast<std::size_t>(k)], file))
                return k;
        }
        return static_cast<int>(calls_.size());
    }
    int LastWrite(const std::string& file) const {
        for (int k = static_cast<int>(calls_.size()) - 1; k >= 0; --k) {
            if (IsWrite(calls_[static_cast<std::size_t>(k)]) && Touches(calls_[static_cast<std::size_t>(k)], file))
                return k;
        }
        return -1;
    }
    bool SyncedAfter(const std::string& file, int after) const {
        for (int k = after + 1; k < static_cast<int>(calls_.size()); ++k) {
            const TracedCall& c = calls_[static_cast<std::size_t>(k)];
            if (IsSync(c) && c.ok && Touches(c, file)) return true;
        }
        return false;
    }
    // The write of the file that was made to fail, or -1.
    int FailedWrite(const std::string& file) const {
        for (std::size_t k = 0; k < calls_.size(); ++k) {
            if (calls_[k].injected && IsWrite(calls_[k]) && Touches(calls_[k], file)) return static_cast<int>(k);
        }
        return -1;
    }
    int End() const { return static_cast<int>(calls_.size()); }
    int Injected() const {
        for (std::size_t k = 0; k < calls_.size(); ++k) {
            if (calls_[k].injected && IsSync(calls_[k])) return static_cast<int>(k);
        }
        return -1;
    }
    int Syncs() const {
        return static_cast<int>(
            std::count_if(calls_.begin(), calls_.end(), [](const TracedCall& c) { return IsSync(c); }));
    }
    const TracedCall& At(int k) const { return calls_[static_cast<std::size_t>(k)]; }
    // The calls, for a failure's message.
    std::string Shown() const {
        std::string text;
        for (const TracedCall& c : calls_) {
            if (c.files.empty() || c.files.front().second.rfind("/dev/", 0) != 0)
                text += c.name + "(" + c.arguments + (c.ok ? ")\n" : ") failed\n");
        }
        return text;
    }

    // A new name: the file synced before it gets the name, the directory after.
    void ExpectPlacedWhole(const std::string& name, int before) const {
        SCOPED_TRACE("the file put under \"" + name + "\", in\n" + Shown());
        const int placing = Placing(name);
        ASSERT_GE(placing, 0) << "never put under its name";
        EXPECT_LT(placing, before);
        EXPECT_GE(SyncedBefore(Named(placing), placing), 0) << "not synced before it got its name";
        EXPECT_TRUE(DirectorySyncedBetween(placing, before))
            << "the directory not synced after the name was given";
    }

    static bool IsSync(const TracedCall& c) { return c.name == "fsync" || c.name == "fdatasync"; }
    static bool IsWrite(const TracedCall& c) { return c.name == "pwrite64" || c.name == "ftruncate"; }
    static bool IsNaming(const TracedCall& c) {
        return c.name == "linkat" || c.name == "renameat" || c.name == "renameat2" || c.name == "rename";
    }

private:
    bool Touches(const TracedCall& c, const std::string& file) const {
        return !c.files.empty() && c.files.front().second == file;
    }
    // The file of a descriptor as the last call before `at` that used it showed it.
    std::string FileOf(int fd, int at) const {
        for (int k = at - 1; k >= 0; --k) {
            for (const auto& [number, file] : calls_[static_cast<std::size_t>(k)].files) {
                if (number == fd) return file;
            }
        }
        return "";
    }

    std::vector<TracedCall> calls_;
    std::string directory_;
};

// strace noting the calls that sync, write in place and give names, each
// descriptor with its file, and making the faults given (blank-separated)
// happen. The plain writes stay out: the terminal's would slow the program
// down many times over, and a temporary file's writes come before its
// sync within one step.
std::vector<std::string> Tracing(const std::string& trace, const std::string& fault) {
    std::vector<std::string> wrapper = {"/usr/bin/strace",
                                        "-f",
                                        "-qq",
                                        "-y",
                                        "-o",
                                        trace,
                                        "-e",
                                        "trace=fsync,fdatasync,pwrite64,ftruncate,linkat,renameat,renameat2"};
    if (!fault.empty()) {
        std::istringstream faults(fault);
        for (std::string one; std::getline(faults, one, ' ');) {
            wrapper.push_back("-e");
            wrapper.push_back("inject=" + one);
        }
    }
    return wrapper;
}

// What a save says holds for the files: each line is checked on them.
void ExpectSaidHolds(const TempDirectory& dir, const SaveRun& run, const std::string& old, bool syncFailed) {
    const std::string file = ReadFile(dir / "a.cfg");
    bool plainlyWritten = false;
    for (const std::string& line : run.lines) {
        SCOPED_TRACE(line);
        const auto says = [&line](const char* text) { return line.find(text) != std::string::npos; };
        if (line == "Wrote \"a.cfg\".") {
            plainlyWritten = true;
            EXPECT_EQ(file, kNew);
        } else if (says("but the disk did not confirm it")) {
            EXPECT_EQ(file, kNew);
        } else if (line == "Kept the old content as \"a.cfg.bak\".") {
            EXPECT_EQ(ReadFile(dir / "a.cfg.bak"), old);
        } else if (says("Nothing written.") || line == "Could not write \"a.cfg\": Input/output error" ||
                   says("Its old content was written back.")) {
            EXPECT_EQ(file, old);
        } else if (says("It may be damaged; its old content is in \"a.cfg.bak\".")) {
            EXPECT_EQ(ReadFile(dir / "a.cfg.bak"), old);
        } else {
            ADD_FAILURE() << "a line not foreseen";
        }
    }
    EXPECT_EQ(run.status, plainlyWritten ? 0 : 1);
    // A file's sync that failed is never passed over as if it had not.
    if (syncFailed) {
        EXPECT_FALSE(plainlyWritten) << "a failed sync of a file went unsaid";
    }
    for (const std::string& name : DirectoryEntries(dir.Path())) {
        EXPECT_TRUE(name == "a.cfg" || name == "a.cfg.bak" || name == "b.cfg") << name << " left behind";
    }
}

// The syncs that make a save last, in order on the right files, for a new
// name, for a file replaced with its copy kept first, and for a write in
// place that fails and writes the old content back. Then every one of
// those syncs fails in turn, and what the save says must hold.
TEST_P(SaveE2E, EverySaveIsSyncedInOrderAndAFailedSyncIsSaid) {
    if (!CanInject()) GTEST_SKIP() << "strace cannot trace and inject here";
    enum class Kind { NewName, Replaced, WrittenBack };
    struct Case {
        const char* label;
        Kind kind;
        std::string fault;  // besides the sync that fails
    };
    const Case cases[] = {
        {"a new name", Kind::NewName, ""},
        {"a foreign file replaced, its copy kept first", Kind::Replaced, ""},
        {"a foreign file written in place, written back after a failed write", Kind::WrittenBack,
         "pwrite64:error=EIO:when=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string old = c.kind == Kind::NewName ? "" : kForeign;
        const auto setup = [&c](const TempDirectory& dir) {
            if (c.kind == Kind::Replaced) WriteBytes(dir / "a.cfg", kForeign);
            if (c.kind == Kind::WrittenBack) WriteLinked(dir, kForeign);
        };
        TempDirectory traces;
        const std::string trace = traces / "trace";
        int syncs = 0;
        // First with no sync failing: the order of the calls.
        Run({.label = "in order",
             .setup = setup,
             .typed = "a.cfg",
             .wrapper = Tracing(trace, c.fault),
             .judge = [&](const TempDirectory& dir, const SaveRun& run) {
                 ExpectSaidHolds(dir, run, old, false);
                 const std::string file = dir / "a.cfg";
                 const SyncTrace t(ReadTrace(trace), dir.Path());
                 syncs = t.Syncs();
                 switch (c.kind) {
                 case Kind::NewName: t.ExpectPlacedWhole("a.cfg", t.End()); break;
                 case Kind::Replaced:
                     // The copy's name lasts before the file's own changes.
                     t.ExpectPlacedWhole("a.cfg.bak", t.Placing("a.cfg"));
                     t.ExpectPlacedWhole("a.cfg", t.End());
                     break;
                 case Kind::WrittenBack: {
                     t.ExpectPlacedWhole("a.cfg.bak", t.FirstWrite(file));
                     const int failed = t.FailedWrite(file);
                     ASSERT_GE(failed, 0) << "no write of the file failed";
                     const int last = t.LastWrite(file);
                     EXPECT_GT(last, failed) << "nothing written back";
                     EXPECT_TRUE(t.SyncedAfter(file, last)) << "the old content written back, not synced";
                     break;
                 }
                 }
             }});
        EXPECT_GT(syncs, 0);
        // Then each sync fails in turn.
        for (int k = 1; k <= syncs; ++k) {
            SCOPED_TRACE("sync " + std::to_string(k) + " fails");
            const std::string fault =
                "fsync:error=EIO:when=" + std::to_string(k) + (c.fault.empty() ? "" : " " + c.fault);
            Run({.label = "a sync fails",
                 .setup = setup,
                 .typed = "a.cfg",
                 .wrapper = Tracing(trace, fault),
                 .judge = [&](const TempDirectory& dir, const SaveRun& run) {
                     const SyncTrace t(ReadTrace(trace), dir.Path());
                     const int injected = t.Injected();
                     ASSERT_GE(injected, 0);
                     const bool ofAFile =
                         t.At(injected).files.empty() || t.At(injected).files.front().second != dir.Path();
                     ExpectSaidHolds(dir, run, old, ofAFile);
                 }});
        }
    }
}

// What containers, append-only directories and open files do to a save,
// as root (a bind mount and chattr +a need it), in a mount namespace of the
// test's own.
TEST_P(SaveE2E, ANameThatCannotBeRenamedOverIsWrittenInPlace) {
    // A file that is a mount point cannot be replaced by a rename, and neither can a name in an
    // append-only directory. In both the file has to be written where it is, and the copy of a
    // foreign one made without renaming anything.
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a bind mount and an append-only directory";
    // The new namespace belongs to this process and is inherited by the programs it starts, so
    // they see the mounts made below. Marking everything private, down from the root, keeps those
    // mounts from spreading to the rest of the system.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        GTEST_SKIP() << "no mount namespace of its own here";
    }
    const auto bound = [](const TempDirectory& dir) {
        ASSERT_EQ(mkdir((dir / "host").c_str(), 0755), 0);
        WriteBytes(dir / "host/Binkley.Cfg", kForeign);
        // A bind mount needs something to be mounted on, so an empty file is made first. While the
        // mount lasts, this name shows the content of host/Binkley.Cfg.
        WriteBytes(dir / "Binkley.Cfg", "");
        ASSERT_EQ(
            mount((dir / "host/Binkley.Cfg").c_str(), (dir / "Binkley.Cfg").c_str(), nullptr, MS_BIND, nullptr),
            0);
    };
    Run({"a bind-mounted file",
         bound,
         "Binkley.Cfg",
         false,
         0,
         {"Kept the old content as \"Binkley.Cfg.bak\".", "Wrote \"Binkley.Cfg\"."},
         [](const TempDirectory& dir) {
             EXPECT_EQ(ReadFile(dir / "host/Binkley.Cfg"), kNew) << "the mounted file itself";
             EXPECT_EQ(ReadFile(dir / "Binkley.Cfg.bak"), kForeign);
             // The mount has to go before the directory is cleaned up, since a mount point cannot
             // be removed.
             EXPECT_EQ(umount((dir / "Binkley.Cfg").c_str()), 0);
             EXPECT_EQ(DirectoryEntries(dir.Path()),
                       (std::vector<std::string>{"Binkley.Cfg", "Binkley.Cfg.bak", "host"}));
         }});
    // Does what chattr +a and -a do. It reads the flags first and changes one bit of them, so that
    // other flags on the directory stay as they are, and it returns false if any step fails.
    const auto setAppendOnly = [](const std::string& path, bool on) {
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        // The steps depend on each other from left to right. The comma expression computes the new
        // flags after they were read and before they are set.
        const bool done =
            fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
            (flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        if (fd >= 0) close(fd);
        return done;
    };
    // Tried on a directory of its own first, because support depends on the file system.
    TempDirectory probe;
    if (!setAppendOnly(probe.Path(), true)) GTEST_SKIP() << "no chattr +a on this file system";
    // Cleared again at once: nothing can be removed from an append-only directory, nor can the
    // directory itself be deleted.
    setAppendOnly(probe.Path(), false);
    for (const char* content : {kForeign, kOwn}) {
        // Compares addresses, not text. This works because the loop hands out the two arrays' own
        // addresses.
        const bool foreign = content == kForeign;
        std::vector<std::string> lines = {"Wrote \"f.cfg\"."};
        if (foreign) lines.insert(lines.begin(), "Kept the old content as \"f.cfg.bak\".");
        Run({foreign ? "an append-only directory, a foreign file" : "an append-only directory, TintLab's file",
             [content, setAppendOnly](const TempDirectory& dir) {
                 WriteBytes(dir / "f.cfg", content);
                 // The flag comes after the file is in place. From then on names can be added
                 // here, but not removed or renamed.
                 ASSERT_TRUE(setAppendOnly(dir.Path(), true));
             },
             "f.cfg", false, 0, lines,
             [foreign, setAppendOnly](const TempDirectory& dir) {
                 // Taken off before anything else is checked, so that the directory can be deleted
                 // at the end even if a comparison below fails.
                 EXPECT_TRUE(setAppendOnly(dir.Path(), false));
                 EXPECT_EQ(ReadFile(dir / "f.cfg"), kNew);
                 std::vector<std::string> names = {"f.cfg"};
                 if (foreign) names.push_back("f.cfg.bak");
                 EXPECT_EQ(DirectoryEntries(dir.Path()), names) << "no temporary file left";
             }});
    }
    // An older copy there cannot be replaced: nothing is written, and no
    // temporary name is made that could never be removed.
    Run({"an append-only directory that holds an older copy",
         [setAppendOnly](const TempDirectory& dir) {
             WriteBytes(dir / "f.cfg", kForeign);
             WriteBytes(dir / "f.cfg.bak", "an older copy\r\n");
             // With the flag set, the older f.cfg.bak can be neither removed nor replaced. A
             // foreign file without a fresh copy must not be written, so both files have to come
             // through unchanged.
             ASSERT_TRUE(setAppendOnly(dir.Path(), true));
         },
         "f.cfg",
         false,
         1,
         {"Could not keep the old content as \"f.cfg.bak\": Operation not permitted. Nothing written."},
         [setAppendOnly](const TempDirectory& dir) {
             EXPECT_TRUE(setAppendOnly(dir.Path(), false));
             EXPECT_EQ(ReadFile(dir / "f.cfg"), kForeign);
             EXPECT_EQ(ReadFile(dir / "f.cfg.bak"), "an older copy\r\n");
             EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"f.cfg", "f.cfg.bak"}));
         }});
}

long InodeFlags(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    int flags = -1;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = -1;
    if (fd >= 0) close(fd);
    return flags;
}

// The two flags that chattr +d +A sets. Neither hinders writing or renaming, so they do not change
// the way a file is saved. They belong to the inode, and a file put in the old one's place has
// them only if the save carries them over.
constexpr long kNoDumpNoAtime = FS_NODUMP_FL | FS_NOATIME_FL;

TEST_P(SaveE2E, InodeFlagsAndLongChainsOfLinksHold) {
    {
        // A trial on a scratch file, in a block of its own so that its directory is gone before
        // the second half of the test starts.
        TempDirectory probe;
        WriteBytes(probe / "f", "x");
        const int fd = open((probe / "f").c_str(), O_RDONLY);
        int flags = 0;
        const bool supported = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                               (flags |= kNoDumpNoAtime, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        if (fd >= 0) close(fd);
        // Printed instead of GTEST_SKIP, which would return from the test and leave out the chain
        // of links below, and that needs no flags.
        if (!supported) {
            std::printf("skipped, no chattr +d +A here\n");
        } else {
            Run({"chattr +d +A on a foreign file",
                 [](const TempDirectory& dir) {
                     WriteBytes(dir / "binkley.cfg", kForeign);
                     const int file = open((dir / "binkley.cfg").c_str(), O_RDONLY);
                     int set = 0;
                     ASSERT_EQ(ioctl(file, FS_IOC_GETFLAGS, &set), 0);
                     set |= kNoDumpNoAtime;
                     ASSERT_EQ(ioctl(file, FS_IOC_SETFLAGS, &set), 0);
                     close(file);
                 },
                 "binkley.cfg",
                 false,
                 0,
                 {"Kept the old content as \"binkley.cfg.bak\".", "Wrote \"binkley.cfg\"."},
                 [](const TempDirectory& dir) {
                     EXPECT_EQ(ReadFile(dir / "binkley.cfg"), kNew);
                     // The other bits are masked out, since file systems set flags of their own.
                     EXPECT_EQ(InodeFlags(dir / "binkley.cfg") & kNoDumpNoAtime, kNoDumpNoAtime);
                 }});
        }
    }
    // An absolute link of 3.8 KB, then a relative one of 3.8 KB: together
    // longer than a path, but the system resolves them, and so does the save.
    Run({"a long chain of links",
         [](const TempDirectory& dir) {
             std::string deep = dir.Path();
             // Each round adds a slash and 200 letters, 201 characters in all, and the loop ends
             // at 3700 or a little more. The longest result is 3699 + 201 = 3900, which with
             // "/second" stays below Linux's limit of 4096 for one path.
             while (deep.size() < 3700) {
                 deep += "/" + std::string(200, 'd');
                 ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
             }
             std::string relative;
             while (relative.size() < 3800) relative += "./";
             // 1900 times "./" and "target.cfg" make 3810 characters that lead no further than the
             // link's own directory. Each link's text is short enough by itself; the two joined
             // into one string would be over 7000 characters.
             ASSERT_EQ(symlink((relative + "target.cfg").c_str(), (deep + "/second").c_str()), 0);
             ASSERT_EQ(symlink((deep + "/second").c_str(), (dir / "first").c_str()), 0);
             // Written through both links, so the file that comes into being is target.cfg in the
             // deepest directory.
             WriteBytes(dir / "first", kOwn);
         },
         "first",
         false,
         0,
         {"Wrote \"first\"."},
         [](const TempDirectory& dir) { EXPECT_EQ(ReadFile(dir / "first"), kNew); }});
}

TEST_P(SaveE2E, OpenFilesAndStalledDevicesAreSavedAsTheSystemWrites) {
    // /dev/fd/3 behind a name that was removed: the open file is written,
    // not a new file named after the link's text.
    Run({"/dev/fd/3 of a removed name",
         [](const TempDirectory& dir) {
             ASSERT_EQ(mkdir((dir / "keep").c_str(), 0755), 0);
             WriteBytes(dir / "keep/cfg", kOwn);
             // A second name for the same file. "victim" is removed before the program starts, and
             // through keep/cfg the check can still read what was written to the open file.
             ASSERT_EQ(link((dir / "keep/cfg").c_str(), (dir / "victim").c_str()), 0);
         },
         "/dev/fd/3",
         false,
         0,
         {"Wrote \"/dev/fd/3\"."},
         [](const TempDirectory& dir) {
             EXPECT_EQ(ReadFile(dir / "keep/cfg"), kNew);
             // Neither "victim" nor a name made from the text of the descriptor's link may have
             // appeared.
             EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"keep"});
             EXPECT_EQ(DirectoryEntries(dir / "keep"), std::vector<std::string>{"cfg"});
         },
         {},
         [] {
             // Runs in the child, where the working directory is already the case's own. The
             // descriptor made by dup2 stays open when the program is started, and the name is
             // removed after the open, so the file can then be reached through number 3 but no
             // longer as "victim".
             const int fd = open("victim", O_RDWR);
             if (fd < 0 || dup2(fd, 3) != 3 || unlink("victim") != 0) _exit(125);
         }});
    // A terminal with its output suspended takes nothing: the save gives up.
    const SuspendedTerminal terminal;
    ASSERT_TRUE(terminal.Ready());
    const std::string& slaveName = terminal.Name();
    // The terminal's name serves as the file name. Nothing reads from this terminal, so a plain
    // write could block for good; the ten seconds in Run would turn that into a failure.
    Run({"a terminal with its output suspended",
         nullptr,
         slaveName,
         false,
         1,
         {"Could not write \"" + slaveName + "\": It took nothing for 2 seconds (is its output suspended?)"},
         nullptr});
}

TEST_P(SaveE2E, FailedSaveKeepsTheOldFileAndSaysWhy) {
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
        WriteBytes(dir / "old.cfg", kForeign);
        SessionOptions options = Launch(GetParam().path);
        options.directory = dir.Path();
        std::optional<CopyForOtherUsers> copy;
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
                copy.emplace(GetParam().path);
                options.argv[0] = copy->Path();
                options.inChild = BecomeNobody;
            }
            ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
            break;
        case Fault::NameIsADirectory:
            ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
            WriteBytes(dir / "sub/inner.cfg", kForeign);
            break;
        }
        const std::vector<std::string> entries = DirectoryEntries(dir.Path());
        PtySession s(options);
        SaveAs(s, GetParam(), c.name);
        EXPECT_EQ(Describe(s.WaitExit()), "exit 1") << c.label;

        const int heading = RowOf(s, kHeading);
        ExpectDialogue(s, heading, kBuiltInStatement, "y", c.name, c.label);
        EXPECT_EQ(s.RowText(heading + 7) + s.RowText(heading + 8), c.message) << c.label;
        EXPECT_EQ(ReadFile(dir / "old.cfg"), kForeign) << c.label;
        EXPECT_EQ(DirectoryEntries(dir.Path()), entries) << c.label << ": no temporary file left";
        if (c.fault == Fault::NameIsADirectory) {
            EXPECT_EQ(DirectoryEntries(dir / "sub"), std::vector<std::string>{"inner.cfg"});
            EXPECT_EQ(ReadFile(dir / "sub/inner.cfg"), kForeign);
        }
        ExpectTerminalRestored(s, c.label);
    }
}

// The file is foreign, so the save makes two files that hold its user's data: the new one and the
// copy. Both have to stay closed to others, whatever the umask would give a new file.
TEST_P(SaveE2E, SavingKeepsTheFilesMode) {
    TempDirectory dir;
    WriteBytes(dir / "private.cfg", kForeign);
    ASSERT_EQ(chmod((dir / "private.cfg").c_str(), 0600), 0);
    SessionOptions options = Launch(GetParam().path);
    options.directory = dir.Path();
    PtySession s(options);
    SaveAs(s, GetParam(), "private.cfg");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    struct stat st {};
    ASSERT_EQ(stat((dir / "private.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // st is filled anew with the data of the copy. stat fails if there is none, and the assertion
    // then stops the test before old values are compared.
    ASSERT_EQ(stat((dir / "private.cfg.bak").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "the copy of the old content as private as the file";
    EXPECT_EQ(ReadFile(dir / "private.cfg"), SavedFile(kBuiltInStatement));
    EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"private.cfg", "private.cfg.bak"}));
}

INSTANTIATE_TEST_SUITE_P(Programs, SaveE2E, ::testing::ValuesIn(kPrograms), ProgramTestName);

}  // namespace
}  // namespace tintlab::e2e
