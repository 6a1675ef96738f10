/*
 * Runs ShowStatement against an in-memory console fed with scripted keys, then checks the rows on
 * the screen, the log of console operations and the files left on disk. Each test installs its
 * console with UseConsole and types all its keys before the call, because ShowStatement reads them
 * while it runs. The fixture moves into a new temporary directory, so a bare name typed at the
 * prompt ends up where Entries can list it. The result is 0 both when the file is declined and
 * when it is written, and 1 when the save fails.
 */
#include "driver/StatementOutput.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "console/MemoryConsole.h"

namespace tintlab {
namespace {

namespace fs = std::filesystem;

// Converting -1 gives the largest value of an unsigned Slot, so the constant follows the width of
// the type, which differs by target.
constexpr Slot kMaxSlot = static_cast<Slot>(-1);
const char* const kHeading = "This is the colour configuration statement for your Binkley.Cfg:";
// Ends in a blank, which Row would strip: compare it with RowText unless an echoed letter follows.
const char* const kQuestion = "Do you want to write it to a file [y/N]? ";
const char* const kWarning = "This will OVERWRITE the existing file!";
const char* const kPrompt = "Please enter a file name: ";
const char* const kComment = "; Colour configuration created by TintLab 1.03";

// Takes numbers so that a zero byte can be among the keys; a string literal would end at it when
// converted.
std::string Keys(std::initializer_list<int> bytes) {
    std::string keys;
    for (int b : bytes) keys += static_cast<char>(b);
    return keys;
}

// Binary mode keeps each CR LF as it is on disk. A file that can't be opened reads as empty.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sorted, because a directory iterator promises no order. Subdirectories are listed by name but
// not entered.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs in a fresh temporary directory, so that typed names are short.
class StatementOutput : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "tintlab-output-XXXXXX";
        // mkdtemp replaces the X's in the buffer itself, so dir_ can be set only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd_ = cwd;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    // Leaves the directory before deleting it; otherwise the next SetUp would call getcwd in a
    // directory that is gone.
    void TearDown() override {
        EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
        fs::remove_all(dir_);
    }

    // Should be absolute: the tests pass it to Entries after the chdir, when a relative path would
    // no longer lead here.
    std::string dir_;
    std::string oldCwd_;
};

// A row without its trailing blanks.
std::string Row(const MemoryConsole& console, int row) {
    std::string text = console.RowText(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Matches a whole entry, arguments included, at any place in the log.
bool Logged(const MemoryConsole& console, const std::string& entry) {
    const auto& log = console.Log();
    return std::find(log.begin(), log.end(), entry) != log.end();
}

struct NoCase {
    const char* name;
    // A std::string and not a char pointer, since the cursor key begins with a zero byte.
    std::string keys;
    const char* row4;       // the question row, nullptr where the echo is the console's business
    const char* lastEntry;  // the last console operation
};

TEST_F(StatementOutput, AnyAnswerButYWritesNothing) {
    const NoCase cases[] = {
        {"n", "n", "Do you want to write it to a file [y/N]? n", "ReadKeyEcho()"},
        {"N", "N", "Do you want to write it to a file [y/N]? N", "ReadKeyEcho()"},
        {"Enter", Keys({13}), "Do you want to write it to a file [y/N]?", "ReadKeyEcho()"},
        {"Esc", Keys({27}), nullptr, "ReadKeyEcho()"},
        {"space", " ", "Do you want to write it to a file [y/N]?", "ReadKeyEcho()"},
        {"Ctrl-C", Keys({3}), nullptr, "ReadKeyEcho()"},
        {"a cursor key, both bytes read", Keys({0, 72}), "Do you want to write it to a file [y/N]?",
         "ReadKey()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryConsole console(kPlatform);
        UseConsole(console);
        // The view carries the length, so the 72 after the cursor key's zero byte is typed as
        // well.
        console.Type(std::string_view(c.keys));
        EXPECT_EQ(ShowStatement(kBuiltInColours, 0x1E), 0);

        const auto& log = console.Log();
        ASSERT_GE(log.size(), 3u);
        // 30 is 0x1E, the attribute passed in, written in decimal by the log.
        EXPECT_EQ(log[0], "SetAttribute(30)");
        EXPECT_EQ(log[1], "ClearScreen()");
        EXPECT_EQ(log[2], "GotoXY(1,1)");
        EXPECT_EQ(log.back(), c.lastEntry);
        // For the cursor key this proves that its second byte was read too; left behind, the 72
        // would pass for a key of its own.
        EXPECT_EQ(console.KeysLeft(), 0u);
        EXPECT_FALSE(console.Starved());
        // The prefix test catches a ReadLine with any limit: after a refusal no file name may be
        // asked for.
        EXPECT_FALSE(std::any_of(log.begin(), log.end(),
                                 [](const std::string& e) { return e.rfind("ReadLine", 0) == 0; }));

        EXPECT_EQ(Row(console, 1), kHeading);
        EXPECT_EQ(Row(console, 2), "Colors 112 9 10 11 14 12 48 7");
        EXPECT_EQ(Row(console, 3), "");
        // Compared as a prefix, so it also holds for Esc and Ctrl-C, whose echo is left open.
        EXPECT_EQ(console.RowText(4).rfind(kQuestion, 0), 0u);
        if (c.row4) {
            EXPECT_EQ(Row(console, 4), c.row4);
        }
        for (int row = 5; row <= 25; ++row) EXPECT_EQ(Row(console, row), "") << row;
        // Cleared in the attribute noted at start.
        EXPECT_EQ(console.View().At(80, 25), (Cell{' ', 0x1E}));
        EXPECT_EQ(console.View().At(1, 1), (Cell{'T', 0x1E}));
        EXPECT_TRUE(Entries(dir_).empty());
    }
}

struct YesCase {
    const char* name;
    char answer;
    LayoutVariant variant;
    // Goes into slots[0]; the other numbers of the statement come from the built-in set and the
    // values set in the loop.
    Slot slot1;
    std::string statement;
};

TEST_F(StatementOutput, YesWritesTheCommentAndTheStatement) {
    const std::string big = kPlatform.target == Target::Os2 ? "4294967295" : "65535";
    const YesCase cases[] = {
        {"built-in set", 'Y', LayoutVariant::Bt260, 112, "Colors 112 9 10 11 14 12 48 7"},
        {"lower-case y, XeR1: ten numbers", 'y', LayoutVariant::XeR1, 112,
         "Colors 112 9 10 11 14 12 48 7 90 100"},
        {"XeR5: twelve numbers", 'Y', LayoutVariant::XeR5, 112,
         "Colors 112 9 10 11 14 12 48 7 90 100 110 120"},
        {"a large value in full", 'Y', LayoutVariant::Bt260, kMaxSlot,
         "Colors " + big + " 9 10 11 14 12 48 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryConsole console(kPlatform);
        UseConsole(console);
        ColourSet colours = kBuiltInColours;
        colours.variant = c.variant;
        colours.slots[0] = c.slot1;
        // Set for every variant, so the Bt260 cases also prove that slots past the eighth are left
        // out, while XeR1 takes two of these and XeR5 all four.
        colours.slots[8] = 90;
        colours.slots[9] = 100;
        colours.slots[10] = 110;
        colours.slots[11] = 120;
        console.Type(std::string(1, c.answer) + "BINKLEY.CFG\r");

        EXPECT_EQ(ShowStatement(colours, 7), 0);
        EXPECT_TRUE(Logged(console, "ReadLine(58)"));
        EXPECT_EQ(console.KeysLeft(), 0u);
        EXPECT_FALSE(console.Starved());
        EXPECT_EQ(Row(console, 1), kHeading);
        EXPECT_EQ(Row(console, 2), c.statement);
        EXPECT_EQ(Row(console, 3), "");
        EXPECT_EQ(Row(console, 4), kQuestion + std::string(1, c.answer));
        EXPECT_EQ(Row(console, 5), kWarning);
        EXPECT_EQ(Row(console, 6), "");
        EXPECT_EQ(Row(console, 7), std::string(kPrompt) + "BINKLEY.CFG");
        EXPECT_EQ(Row(console, 8), "");
        EXPECT_EQ(Entries(dir_), std::vector<std::string>{"BINKLEY.CFG"});
        // Both lines end in CR LF, whatever the host's own line ending is.
        EXPECT_EQ(ReadFile("BINKLEY.CFG"), std::string(kComment) + "\r\n" + c.statement + "\r\n");
        // The next case needs an empty directory: a file left from this one would satisfy the
        // Entries check even if nothing were written.
        fs::remove("BINKLEY.CFG");
    }
}

TEST_F(StatementOutput, ExistingLongerFileIsReplacedWhole) {
    MemoryConsole console(kPlatform);
    UseConsole(console);
    // 301 bytes against the 79 of the new content, so writing over the old file without truncating
    // it would leave a tail of z's. The temporary stream is closed at the end of this statement,
    // before ShowStatement opens the file.
    std::ofstream("old.cfg", std::ios::binary) << std::string(300, 'z') << "\n";
    console.Type("Yold.cfg\r");
    EXPECT_EQ(ShowStatement(kBuiltInColours, 7), 0);
    EXPECT_EQ(ReadFile("old.cfg"), std::string(kComment) + "\r\nColors 112 9 10 11 14 12 48 7\r\n");
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"old.cfg"});
}

TEST_F(StatementOutput, NameOf57CharactersIsTakenWholeAndA58thIsNot) {
    std::string name;
    // Lower-case letters only, so the Z typed as the 58th character would stand out in the file
    // name or the echo.
    for (int i = 0; i < 57; ++i) name += static_cast<char>('a' + i % 26);
    MemoryConsole console(kPlatform);
    UseConsole(console);
    console.Type("Y" + name + "Z\r");
    EXPECT_EQ(ShowStatement(kBuiltInColours, 7), 0);
    EXPECT_TRUE(Logged(console, "ReadLine(58)"));
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{name});
    // 26 + 57 characters: the echo goes on into row 8, without the 58th.
    EXPECT_EQ(Row(console, 7), kPrompt + name.substr(0, 54));
    // The prompt's 26 columns leave 54 of the row's 80, so the last three characters, "cde", wrap.
    EXPECT_EQ(Row(console, 8), name.substr(54));
}

struct FailCase {
    const char* name;
    const char* typed;
    const char* message;
};

TEST_F(StatementOutput, FailedSaveIsReportedOnOneLine) {
    // Serves two purposes: its name is typed as a file to provoke the error, and it must still be
    // the sole entry after each case.
    ASSERT_EQ(mkdir("sub", 0755), 0);
    const FailCase cases[] = {
        {"empty name", "", "Could not write \"\": No file name given"},
        {"a directory", "sub", "Could not write \"sub\": Is a directory"},
        {"a missing directory", "nodir/x.cfg", "Could not write \"nodir/x.cfg\": No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryConsole console(kPlatform);
        UseConsole(console);
        console.Type(std::string("Y") + c.typed + "\r");
        EXPECT_EQ(ShowStatement(kBuiltInColours, 7), 1);
        // Uses the raw row, because with the empty name the expected text ends in the prompt's
        // blank.
        EXPECT_EQ(console.RowText(7).rfind(std::string(kPrompt) + c.typed, 0), 0u);
        EXPECT_EQ(Row(console, 8), c.message);
        EXPECT_EQ(Row(console, 9), "");
        EXPECT_EQ(Entries(dir_), std::vector<std::string>{"sub"});
        // A failed save must not leave a file inside the directory that was named either.
        EXPECT_TRUE(Entries(dir_ + "/sub").empty());
    }
}

}  // namespace
}  // namespace tintlab
