/*
 * Drives ShowStatement through a scripted console and checks what the user sees and what lands on
 * disk. Each test queues its input first, calls ShowStatement, then compares the return status,
 * the screen rows, the console log and the files in a temporary working directory. The expected
 * layout is fixed: heading on row 1, statement on 2, question on 4, warning on 5, prompt on 7, and
 * messages from row 8 unless the typed name wraps. Tests that loop over a table share one
 * directory for the whole table, so what one round leaves there is still present in the next.
 */
#include "app/StatementScreen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "colours/save/SavePlan.h"
#include "tests/support/ConsoleScript.h"
#include "tests/support/ScriptedConsole.h"
#include "tests/support/TestFiles.h"

namespace tintlab {
namespace {

namespace fs = std::filesystem;

// Converting -1 to an unsigned type gives its largest value, so this follows the width of Slot:
// 65535 for 16 bits, 4294967295 for 32.
constexpr Slot kMaxSlot = static_cast<Slot>(-1);
const char* const kHeading = "This is the colour configuration statement for your Binkley.Cfg:";
// Ends in a blank, as kPrompt does. Row() strips trailing blanks, so a check against the bare
// constant has to use RowText() or append the typed text.
const char* const kQuestion = "Do you want to write it to a file [y/N]? ";
const char* const kWarning = "This will OVERWRITE the existing file!";
const char* const kPrompt = "Please enter a file name: ";
const char* const kComment = "; Colour configuration created by TintLab 1.03";

// Runs in a fresh temporary directory, so that typed names are short.
class StatementScreen : public ::testing::Test {
protected:
    // Runs after the members are built, so dir_ is already set. A failed chdir is fatal and keeps
    // the test body from running, as its relative file names would otherwise land in the caller's
    // directory.
    void SetUp() override { ASSERT_EQ(chdir(dir_.c_str()), 0); }

    // The order of these members matters. dir_ is initialised from scratch_, and cwd_ is built
    // before SetUp() changes the directory. Destruction runs in reverse, so cwd_ goes before the
    // temporary directory does.
    const TempDirectory scratch_;
    const std::string dir_ = scratch_.Path();
    const SavedWorkingDirectory cwd_;
};

// A row without its trailing blanks.
std::string Row(const ScriptedConsole& console, int row) {
    // A blank row comes back as "", which the tests use to show that nothing was printed there.
    std::string text = console.RowText(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The line that starts on a row, with the rows it wrapped into; row is
// left on the row after it.
std::string Line(const ScriptedConsole& console, int& row) {
    std::string text;
    for (;;) {
        // row moves on before the test below, so it already names the next row on return. A part
        // of 80 characters fills the row and is joined to the next one: the 83-character "Could
        // not keep..." message gives 80 characters from row 8 and "en." from row 9, and leaves row
        // at 10.
        const std::string part = Row(console, row++);
        text += part;
        if (part.size() < 80 || row > 25) return text;
    }
}

struct NoCase {
    const char* name;
    // A std::string rather than a C string, because the cursor key sends a 0 byte first and a C
    // string would end there.
    std::string keys;
    const char* row4;       // the question row, nullptr where the echo is the console's business
    const char* lastEntry;  // the last console operation
};

// Declining is a normal outcome: status 0, no prompt, no file. The log is checked as well as the
// screen, since its last entry shows that nothing was printed or read after the answer.
TEST_F(StatementScreen, AnyAnswerButYWritesNothing) {
    // clang-format off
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
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedConsole console(kTargetProfile);
        console.Type(std::string_view(c.keys));
        // 0x1E is 30 in decimal, the number the first log entry must show.
        EXPECT_EQ(ShowStatement(console, kBuiltInColours, 0x1E), 0);

        const auto& log = console.Log();
        // Fatal, because the next three checks index the log.
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[0], "SetAttribute(30)");
        EXPECT_EQ(log[1], "ClearScreen()");
        EXPECT_EQ(log[2], "GotoXY(1,1)");
        EXPECT_EQ(log.back(), c.lastEntry);
        // Together these two say that the screen read exactly the keys it was given. For the
        // cursor key that means its second byte is taken too and not left for whoever reads next.
        EXPECT_EQ(console.KeysLeft(), 0u);
        EXPECT_FALSE(console.Starved());
        // rfind with position 0 is a prefix test, so this matches ReadLine with any argument.
        EXPECT_FALSE(
            std::any_of(log.begin(), log.end(), [](const std::string& e) { return e.rfind("ReadLine", 0) == 0; }));

        EXPECT_EQ(Row(console, 1), kHeading);
        EXPECT_EQ(Row(console, 2), "Colors 112 9 10 11 14 12 48 7");
        EXPECT_EQ(Row(console, 3), "");
        // Uses the raw row, as Row() would drop the blank that ends kQuestion.
        EXPECT_EQ(console.RowText(4).rfind(kQuestion, 0), 0u);
        if (c.row4) {
            EXPECT_EQ(Row(console, 4), c.row4);
        }
        // Rows 5 to 25 stay empty, so neither the overwrite warning nor the name prompt appeared.
        for (int row = 5; row <= 25; ++row) EXPECT_EQ(Row(console, row), "") << row;
        // Cleared in the attribute noted at start.
        EXPECT_EQ(console.View().At(80, 25), (Cell{' ', 0x1E}));
        EXPECT_EQ(console.View().At(1, 1), (Cell{'T', 0x1E}));
        EXPECT_TRUE(DirectoryEntries(dir_).empty());
    }
}

struct YesCase {
    const char* name;
    char answer;
    LayoutVariant variant;
    // Goes into slots[0], the first number of the statement.
    Slot slot1;
    std::string statement;
};

// The number of values written depends on the variant: eight for Bt260, ten for XeR1, twelve for
// XeR5. The same text must appear on row 2 and in the file.
TEST_F(StatementScreen, YesWritesTheCommentAndTheStatement) {
    // kMaxSlot in decimal for the target being built. A value cut short or printed as signed would
    // not match.
    const std::string big = kTargetProfile.target == Target::Os2 ? "4294967295" : "65535";
    // clang-format off
    const YesCase cases[] = {
        {"built-in set", 'Y', LayoutVariant::Bt260, 112, "Colors 112 9 10 11 14 12 48 7"},
        {"lower-case y, XeR1: ten numbers", 'y', LayoutVariant::XeR1, 112,
         "Colors 112 9 10 11 14 12 48 7 90 100"},
        {"XeR5: twelve numbers", 'Y', LayoutVariant::XeR5, 112,
         "Colors 112 9 10 11 14 12 48 7 90 100 110 120"},
        {"a large value in full", 'Y', LayoutVariant::Bt260, kMaxSlot,
         "Colors " + big + " 9 10 11 14 12 48 7"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedConsole console(kTargetProfile);
        ColourSet colours = kBuiltInColours;
        colours.variant = c.variant;
        colours.slots[0] = c.slot1;
        // Set for every variant, so the Bt260 cases also prove that slots 9 to 12 are left out of
        // the statement even when they hold other values.
        colours.slots[8] = 90;
        colours.slots[9] = 100;
        colours.slots[10] = 110;
        colours.slots[11] = 120;
        // The answer needs no Enter after it; the carriage return ends the file name.
        console.Type(std::string(1, c.answer) + "BINKLEY.CFG\r");

        EXPECT_EQ(ShowStatement(console, colours, 7), 0);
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
        EXPECT_EQ(Row(console, 8), "Wrote \"BINKLEY.CFG\".");
        EXPECT_EQ(Row(console, 9), "");
        EXPECT_EQ(DirectoryEntries(dir_), std::vector<std::string>{"BINKLEY.CFG"});
        // Compares whole contents, so both lines must end in CR LF and nothing may follow the
        // second.
        EXPECT_EQ(ReadFile("BINKLEY.CFG"), std::string(kComment) + "\r\n" + c.statement + "\r\n");
        // The next case starts with an empty directory, so finding the file there proves that case
        // wrote it.
        fs::remove("BINKLEY.CFG");
    }
}

struct OverCase {
    const char* name;
    const char* typed;
    const char* file;  // where the typed name leads
    std::string old;
    std::vector<std::string> lines;  // below the prompt
    // The complete directory listing afterwards. The comparison is ordered, so names stand in the
    // order DirectoryEntries gives them.
    std::vector<std::string> entries;
};

// The long case has 301 old bytes against 79 new ones, so a write that did not cut the file would
// leave a tail of z. In the link case the backup is named after the link's target, while the
// "Wrote" message keeps the typed name. The message shows the escape byte as \x1B; the name on
// disk keeps the raw byte.
TEST_F(StatementScreen, AForeignFileIsKeptAsBakAndThenReplacedWhole) {
    // Starts with the same comment line that a save writes, but has other numbers, so the
    // replacement is still visible.
    const std::string own = std::string(kComment) + "\r\nColors 1 2 3 4 5 6 7 8\r\n";
    // clang-format off
    const OverCase cases[] = {
        {"a longer foreign file", "old.cfg", "old.cfg", std::string(300, 'z') + "\n",
         {"Kept the old content as \"old.cfg.bak\".", "Wrote \"old.cfg\"."}, {"old.cfg", "old.cfg.bak"}},
        {"a file of an earlier save: no copy", "old.cfg", "old.cfg", own, {"Wrote \"old.cfg\"."}, {"old.cfg"}},
        {"through a link to a name with control characters", "ok.cfg", "evil\x1b[2J.cfg", "Port 2\r\n",
         {"Kept the old content as \"evil\\x1B[2J.cfg.bak\".", "Wrote \"ok.cfg\"."},
         {"evil\x1b[2J.cfg", "evil\x1b[2J.cfg.bak", "ok.cfg"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedConsole console(kTargetProfile);
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the save looks at them.
        std::ofstream(c.file, std::ios::binary) << c.old;
        if (std::string(c.typed) != c.file) {
            ASSERT_EQ(symlink(c.file, c.typed), 0);
        }
        console.Type(std::string("Y") + c.typed + "\r");
        EXPECT_EQ(ShowStatement(console, kBuiltInColours, 7), 0);
        // Reads the target and not the typed name, so a save that replaced the link with a plain
        // file would fail here.
        EXPECT_EQ(ReadFile(c.file), std::string(kComment) + "\r\nColors 112 9 10 11 14 12 48 7\r\n");
        // False only for the earlier save, which must leave no .bak file.
        if (c.entries.size() > 1 && c.lines.size() > 1) {
            EXPECT_EQ(ReadFile(std::string(c.file) + ".bak"), c.old);
        }
        EXPECT_EQ(DirectoryEntries(dir_), c.entries);
        EXPECT_EQ(Row(console, 7), std::string(kPrompt) + c.typed);
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(Row(console, 8 + static_cast<int>(i)), c.lines[i]);
        EXPECT_EQ(Row(console, 8 + static_cast<int>(c.lines.size())), "");
        // The first two cases use the same name; a leftover old.cfg.bak would spoil the second
        // listing.
        for (const auto& entry : DirectoryEntries(dir_)) fs::remove(entry);
    }
}

// Enter alone at the prompt cancels with status 0, so it counts as a choice and not as a failed
// save.
TEST_F(StatementScreen, AnEmptyNameGivesUp) {
    ScriptedConsole console(kTargetProfile);
    console.Type("Y\r");
    EXPECT_EQ(ShowStatement(console, kBuiltInColours, 7), 0);
    EXPECT_EQ(Row(console, 7), "Please enter a file name:");
    EXPECT_EQ(Row(console, 8), "Nothing written: no file name given.");
    EXPECT_EQ(Row(console, 9), "");
    EXPECT_TRUE(DirectoryEntries(dir_).empty());
}

// ReadLine is asked for 58, yet 57 characters are kept. The capital Z is the 58th and occurs
// nowhere else in the name, so its absence is easy to see; the Enter after it must still end the
// input.
TEST_F(StatementScreen, NameOf57CharactersIsTakenWholeAndA58thIsNot) {
    std::string name;
    for (int i = 0; i < 57; ++i) name += static_cast<char>('a' + i % 26);
    ScriptedConsole console(kTargetProfile);
    console.Type("Y" + name + "Z\r");
    EXPECT_EQ(ShowStatement(console, kBuiltInColours, 7), 0);
    EXPECT_TRUE(Logged(console, "ReadLine(58)"));
    EXPECT_EQ(DirectoryEntries(dir_), std::vector<std::string>{name});
    // 26 + 57 characters: the echo goes on into row 8, without the 58th.
    EXPECT_EQ(Row(console, 7), kPrompt + name.substr(0, 54));
    EXPECT_EQ(Row(console, 8), name.substr(54));
    EXPECT_EQ(Row(console, 9), "Wrote \"" + name + "\".");
}

// The pointer is no key: presses and wheel steps that reach the question or
// the prompt (a report sent just as the editor ended) are passed over.
TEST_F(StatementScreen, PointerEventsAtTheQuestionAndThePromptAreNoKeys) {
    ScriptedConsole console(kTargetProfile);
    // Events are placed before the answer, before the name, inside it and just before Enter, so
    // each wait for input meets at least one.
    console.Click(1, 4);
    console.Wheel(InputKind::WheelDown);
    console.Type("y");
    console.Click(30, 7);
    console.Type("ab");
    console.Wheel(InputKind::WheelUp);
    console.Click(1, 25);
    console.Type("\r");
    EXPECT_EQ(ShowStatement(console, kBuiltInColours, 7), 0);
    EXPECT_EQ(console.KeysLeft(), 0u);
    EXPECT_FALSE(console.Starved());
    EXPECT_EQ(Row(console, 4), std::string(kQuestion) + "y");
    EXPECT_EQ(Row(console, 7), std::string(kPrompt) + "ab");
    EXPECT_EQ(DirectoryEntries(dir_), std::vector<std::string>{"ab"});
}

struct FailCase {
    const char* name;
    const char* typed;
    const char* message;
};

// The three failures must leave the directory as it was, which is why it is set up once and
// checked after each case. That also rules out a stray temporary file.
TEST_F(StatementScreen, FailedSaveIsReportedOnOneLine) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    // A directory already holds the backup's name, so the old content cannot be kept and the save
    // has to stop before it touches x.cfg.
    ASSERT_EQ(mkdir("sub/x.cfg.bak", 0755), 0);
    std::ofstream("sub/x.cfg", std::ios::binary) << "Port 2\r\n";
    const FailCase cases[] = {
        {"a directory", "sub", "Could not write \"sub\": Is a directory"},
        {"a missing directory", "nodir/x.cfg", "Could not write \"nodir/x.cfg\": No such file or directory"},
        {"no room for the old content", "sub/x.cfg",
         "Could not keep the old content as \"sub/x.cfg.bak\": Is a directory. Nothing written."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedConsole console(kTargetProfile);
        console.Type(std::string("Y") + c.typed + "\r");
        EXPECT_EQ(ShowStatement(console, kBuiltInColours, 7), 1);
        EXPECT_EQ(console.RowText(7).rfind(std::string(kPrompt) + c.typed, 0), 0u);
        int row = 8;
        EXPECT_EQ(Line(console, row), c.message);
        EXPECT_EQ(Row(console, row), "");
        EXPECT_EQ(DirectoryEntries(dir_), std::vector<std::string>{"sub"});
        EXPECT_EQ(DirectoryEntries(dir_ + "/sub"), (std::vector<std::string>{"x.cfg", "x.cfg.bak"}));
        EXPECT_EQ(ReadFile("sub/x.cfg"), "Port 2\r\n");
    }
}

TEST_F(StatementScreen, ATemporaryFileThatCannotBeRemovedIsNamed) {
    // A disk that fails from some call on: the save fails, and where its
    // temporary file stays behind, the line after the reason names it.
    bool named = false;
    // Which call leaves the temporary file behind depends on the save's inner steps, so the
    // failure point moves on by one each round until a stray file appears.
    for (int n = 1; n < 20 && !named; ++n) {
        std::ofstream("x.cfg", std::ios::binary) << "Port 2\r\n";
        ScriptedConsole console(kTargetProfile);
        console.Type("Yx.cfg\r");
        FailSaveCall(n, EIO, true);
        const int status = ShowStatement(console, kBuiltInColours, 7);
        // Reset straight after the run, before the test does its own work on the directory.
        FailSaveCall(0, 0);
        std::vector<std::string> left;
        for (const auto& name : DirectoryEntries(dir_)) {
            // Whatever is neither the file nor its backup is taken as the temporary file, so the
            // test need not know how such names are formed.
            if (name != "x.cfg" && name != "x.cfg.bak") left.push_back(name);
        }
        if (left.empty()) continue;
        named = true;
        EXPECT_EQ(status, 1);
        ASSERT_EQ(left.size(), 1u);
        // The last line of what the save said.
        int row = 8;
        std::string last;
        // Walks the messages down to the first blank row; last then holds the final one, even if
        // it wrapped.
        for (std::string line = Line(console, row); !line.empty(); line = Line(console, row)) last = line;
        EXPECT_EQ(last, "Could not remove the temporary file \"" + left[0] + "\": Input/output error.");
        std::filesystem::remove(left[0]);
    }
    // Without this the test would pass with nothing checked if none of the 19 rounds left a file.
    EXPECT_TRUE(named) << "no failing call left a temporary file";
}

}  // namespace
}  // namespace tintlab
