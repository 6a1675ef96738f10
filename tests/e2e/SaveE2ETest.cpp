// Saving as a user meets it, in both programs: answer y, type a name, and
// see what becomes of the file, what the screen says and the exit status,
// over every kind of file a name can lead to, also as an unprivileged user
// and with links planted by another user.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "Programs.h"

namespace tintlab::e2e {
namespace {

constexpr uid_t kNobody = 65534;
const char kNew[] = "; Colour configuration created by TintLab 1.03\r\nColors 112 9 10 11 14 12 48 7\r\n";
// What an earlier save left, and a configuration file of the user's own.
const char kOwn[] = "; Colour configuration created by TintLab 1.03\r\nColors 1 2 3 4 5 6 7 8\r\n";
const char kForeign[] = "; Binkley.Cfg\r\nColors 1 2 3 4 5 6 7 8\r\nPort 2\r\nBaud 38400\r\n";

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The lines under the prompt, each with the rows it wrapped into.
std::vector<std::string> LinesBelow(const PtySession& s, int row) {
    std::vector<std::string> lines;
    std::string line;
    for (; row <= 25; ++row) {
        const std::string part = s.RowText(row);
        line += part;
        if (part.size() == 80) continue;
        if (line.empty()) break;
        lines.push_back(line);
        line.clear();
    }
    return lines;
}

struct SaveCase {
    const char* label;
    std::function<void(const TempDirectory&)> setup;
    std::string typed;
    bool asNobody;  // run as nobody: the user may not write the directory
    int status;
    std::vector<std::string> lines;  // under the prompt
    std::function<void(const TempDirectory&)> check;
    bool homeInside = false;  // HOME is the directory's "home"
};

void BecomeNobody() {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
}

class SaveE2E : public ::testing::TestWithParam<Program> {
protected:
    void Run(const SaveCase& c) {
        SCOPED_TRACE(c.label);
        TempDirectory dir;
        ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
        if (c.setup) c.setup(dir);
        SessionOptions options = Launch(GetParam().path);
        options.directory = dir.Path();
        if (c.homeInside) options.environment.push_back("HOME=" + (dir / "home"));
        if (c.asNobody && geteuid() == 0) options.inChild = BecomeNobody;
        PtySession s(options);
        ASSERT_TRUE(s.WaitForText("Current work area:")) << s.ScreenText() << s.Stderr();
        s.Press(EmulatorKey::Escape);
        ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
        s.Send("y");
        ASSERT_TRUE(s.WaitForText("Please enter a file name:")) << s.ScreenText();
        s.Send(c.typed + "\r");
        const int status = s.WaitExit(std::chrono::seconds(10));
        ASSERT_NE(status, -1) << "the save hangs:\n" << s.ScreenText();
        EXPECT_EQ(Describe(status), "exit " + std::to_string(c.status));

        const int heading = RowOf(s, kHeading);
        ASSERT_NE(heading, 0) << s.ScreenText();
        std::string prompt = s.RowText(heading + 6);
        EXPECT_EQ(prompt, c.typed.empty() ? "Please enter a file name:" : kPrompt + c.typed);
        EXPECT_EQ(LinesBelow(s, heading + 7), c.lines) << s.ScreenText();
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
             EXPECT_EQ(ReadFile(dir / "binkley.cfg.bak"), kForeign);
             EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"binkley.cfg", "binkley.cfg.bak"}));
         }},
        {"a mode-666 file in a directory the user may not write: written in place",
         [](const TempDirectory& dir) {
             ASSERT_EQ(mkdir((dir / "ro").c_str(), 0755), 0);
             WriteBytes(dir / "ro/f.cfg", kOwn);
             ASSERT_EQ(chmod((dir / "ro/f.cfg").c_str(), 0666), 0);
             ASSERT_EQ(chmod((dir / "ro").c_str(), 0555), 0);
         },
         "ro/f.cfg", true, 0, {"Wrote \"ro/f.cfg\"."},
         [](const TempDirectory& dir) {
             EXPECT_EQ(ReadFile(dir / "ro/f.cfg"), kNew);
             struct stat st {};
             ASSERT_EQ(stat((dir / "ro/f.cfg").c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 07777, 0666u);
             EXPECT_EQ(st.st_uid, geteuid()) << "the owner stays";
             EXPECT_EQ(DirectoryEntries(dir / "ro"), std::vector<std::string>{"f.cfg"});
         }},
        {"a hard-linked file stays one file",
         [](const TempDirectory& dir) {
             WriteBytes(dir / "a.cfg", kOwn);
             ASSERT_EQ(link((dir / "a.cfg").c_str(), (dir / "b.cfg").c_str()), 0);
         },
         "a.cfg", false, 0, {"Wrote \"a.cfg\"."},
         [](const TempDirectory& dir) {
             EXPECT_EQ(ReadFile(dir / "a.cfg"), kNew);
             EXPECT_EQ(ReadFile(dir / "b.cfg"), kNew);
             EXPECT_EQ(InodeOf(dir / "a.cfg"), InodeOf(dir / "b.cfg"));
             EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"a.cfg", "b.cfg"}));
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
             EXPECT_TRUE(DirectoryEntries(dir / "~").empty());
         }, true},
        {"~/ over a foreign file: the copy named as typed too",
         [makeDirectories](const TempDirectory& dir) {
             makeDirectories(dir);
             WriteBytes(dir / "home/binkley.cfg", kForeign);
         },
         "~/binkley.cfg", false, 0, {"Kept the old content as \"~/binkley.cfg.bak\".", "Wrote \"~/binkley.cfg\"."},
         [](const TempDirectory& dir) {
             EXPECT_EQ(ReadFile(dir / "home/binkley.cfg"), kNew);
             EXPECT_EQ(ReadFile(dir / "home/binkley.cfg.bak"), kForeign);
         }, true},
        {"the limit counts the name as typed", makeDirectories, longName, false, 0,
         {"Wrote \"" + longName + "\"."},
         [longName](const TempDirectory& dir) { EXPECT_EQ(ReadFile(dir / ("home" + longName.substr(1))), kNew); },
         true},
        {"~user/ is that user's home (nobody's does not exist)", makeDirectories, "~nobody/b.cfg", false, 1,
         {"Could not write \"~nobody/b.cfg\": No such file or directory"},
         [](const TempDirectory& dir) { EXPECT_TRUE(DirectoryEntries(dir / "~nobody").empty()); }, true},
        {"an unknown user: as typed", makeDirectories, "~no-such-user-h/b.cfg", false, 0,
         {"Wrote \"~no-such-user-h/b.cfg\"."},
         [](const TempDirectory& dir) { EXPECT_EQ(ReadFile(dir / "~no-such-user-h/b.cfg"), kNew); }, true},
        {"a tilde elsewhere: as typed", makeDirectories, "home/~", false, 0, {"Wrote \"home/~\"."},
         [](const TempDirectory& dir) { EXPECT_EQ(ReadFile(dir / "home/~"), kNew); }, true},
    };
    // clang-format on
    for (const SaveCase& c : cases) Run(c);
}

TEST_P(SaveE2E, ALinkThatAnotherUserPlantedInASharedDirectoryIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the link to nobody";
    // As root, as in /tmp: a link of nobody's in a directory of mode 1777,
    // pointing at a file of root's elsewhere.
    const auto plant = [](const TempDirectory& dir) {
        ASSERT_EQ(mkdir((dir / "d").c_str(), 0755), 0);
        ASSERT_EQ(chmod((dir / "d").c_str(), 01777), 0);
        WriteBytes(dir / "root.cfg", kOwn);
        ASSERT_EQ(chmod((dir / "root.cfg").c_str(), 0600), 0);
        ASSERT_EQ(symlink("../root.cfg", (dir / "d/binkley.cfg").c_str()), 0);
        ASSERT_EQ(lchown((dir / "d/binkley.cfg").c_str(), kNobody, kNobody), 0);
    };
    const auto unchanged = [](const TempDirectory& dir) {
        EXPECT_EQ(ReadFile(dir / "root.cfg"), kOwn);
        EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"d", "root.cfg"}));
        EXPECT_EQ(DirectoryEntries(dir / "d"), std::vector<std::string>{"binkley.cfg"});
    };
    const std::string refused =
        "Could not write \"d/binkley.cfg\": Link \"d/binkley.cfg\" not followed: another user's, in a "
        "world-writable sticky directory";
    Run({"the link itself", plant, "d/binkley.cfg", false, 1, {refused}, unchanged});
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

INSTANTIATE_TEST_SUITE_P(Programs, SaveE2E, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& p) {
                             return std::string(p.param.os2 ? "Os2" : "Dos");
                         });

}  // namespace
}  // namespace tintlab::e2e
