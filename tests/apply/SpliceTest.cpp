// The Colors line put into a configuration file: each file of the table
// against the exact bytes expected, and the count check.
#include "apply/Splice.h"

#include <gtest/gtest.h>

#include <string>

namespace tintlab {
namespace {

using namespace std::string_literals;

// Calls SpliceStatement on strings in memory and checks the Splice it returns; no file is read or
// written. The table test compares the whole new content, so a byte changed anywhere outside the
// statement is noticed. The other tests look at the old line as it is reported and at the counts
// that lead to CountDiffers. This statement has eight numbers, so an old line with eight is
// replaced without force, which is the third argument.
constexpr char kNew[] = "Colors 31 27 26 30 23 29 63 79";

struct SpliceCase {
    const char* label;
    // The keyword has to lie within the first 99 characters of its line. 93 blanks and the six
    // letters of Colors fill them exactly; with 94 blanks the last letter is character 100, the
    // statement is not seen and a line is added.
    std::string file;
    SpliceOutcome outcome;
    // Counted from 1. For Added it is the number of the new line: behind two complete lines that
    // is 3, in an empty file 1.
    std::size_t line;
    std::string expected;  // the new file; for Unchanged and CountDiffers none
};

TEST(Splice, OnlyTheStatementLineChangesByteForByte) {
    // Kept apart from the literals because a hex escape takes every hex digit that follows: in
    // "\x1AColors" the C would be read as part of the number.
    const std::string z(1, '\x1A');
    // clang-format off
    const SpliceCase cases[] = {
        {"CR LF, the line in the middle",
         "; Binkley.Cfg\r\nPort 2\r\nColors 112 9 10 11 14 12 48 7\r\nBaud 38400\r\n", SpliceOutcome::Replaced, 3,
         "; Binkley.Cfg\r\nPort 2\r\nColors 31 27 26 30 23 29 63 79\r\nBaud 38400\r\n"},
        {"LF only",
         "Port 2\nColors 1 2 3 4 5 6 7 8\nBaud 38400\n", SpliceOutcome::Replaced, 2,
         "Port 2\nColors 31 27 26 30 23 29 63 79\nBaud 38400\n"},
        {"mixed: the line keeps its own LF, the others their CR LF",
         "Port 2\r\nColors 1 2 3 4 5 6 7 8\nBaud 38400\r\n", SpliceOutcome::Replaced, 2,
         "Port 2\r\nColors 31 27 26 30 23 29 63 79\nBaud 38400\r\n"},
        {"first line", "Colors 1 2 3 4 5 6 7 8\r\nPort 2\r\n", SpliceOutcome::Replaced, 1,
         "Colors 31 27 26 30 23 29 63 79\r\nPort 2\r\n"},
        {"last line without a line end", "Port 2\r\nColors 1 2 3 4 5 6 7 8", SpliceOutcome::Replaced, 2,
         "Port 2\r\nColors 31 27 26 30 23 29 63 79"},
        {"indented with blanks and tabs, a comment behind the numbers",
         "Port 2\r\n \t Colors 1 2 3 4 5 6 7 8 ; mine\r\n", SpliceOutcome::Replaced, 2,
         "Port 2\r\n \t Colors 31 27 26 30 23 29 63 79\r\n"},
        {"lower case keyword", "COLORS 1 2 3 4 5 6 7 8\r\ncolors 9 9 9 9 9 9 9 9\r\n", SpliceOutcome::Replaced, 1,
         "Colors 31 27 26 30 23 29 63 79\r\ncolors 9 9 9 9 9 9 9 9\r\n"},
        {"twice: the first one only",
         "Colors 1 2 3 4 5 6 7 8\r\nPort 2\r\nColors 8 7 6 5 4 3 2 1\r\n", SpliceOutcome::Replaced, 1,
         "Colors 31 27 26 30 23 29 63 79\r\nPort 2\r\nColors 8 7 6 5 4 3 2 1\r\n"},
        {"Ctrl-Z at the end stays", "Port 2\r\nColors 1 2 3 4 5 6 7 8\r\n" + z, SpliceOutcome::Replaced, 2,
         "Port 2\r\nColors 31 27 26 30 23 29 63 79\r\n" + z},
        {"a line behind Ctrl-Z is no line: added before it",
         "Port 2\r\n" + z + "Colors 1 2 3 4 5 6 7 8\r\n", SpliceOutcome::Added, 2,
         "Port 2\r\nColors 31 27 26 30 23 29 63 79\r\n" + z + "Colors 1 2 3 4 5 6 7 8\r\n"},
        {"look-alike ColorsX and a commented statement are no statement",
         "ColorsX 1 2 3 4 5 6 7 8\r\n;Colors 1 2 3 4 5 6 7 8\r\nColors\t1 2 3 4 5 6 7 8\r\n", SpliceOutcome::Replaced, 3,
         "ColorsX 1 2 3 4 5 6 7 8\r\n;Colors 1 2 3 4 5 6 7 8\r\nColors 31 27 26 30 23 29 63 79\r\n"},
        {"missing, CR LF file", "Port 2\r\nBaud 38400\r\n", SpliceOutcome::Added, 3,
         "Port 2\r\nBaud 38400\r\nColors 31 27 26 30 23 29 63 79\r\n"},
        {"missing, LF file", "Port 2\nBaud 38400\n", SpliceOutcome::Added, 3,
         "Port 2\nBaud 38400\nColors 31 27 26 30 23 29 63 79\n"},
        {"missing, the last line without a line end: one of the last kind first",
         "Port 2\r\nBaud 38400\nNodelist", SpliceOutcome::Added, 4,
         "Port 2\r\nBaud 38400\nNodelist\nColors 31 27 26 30 23 29 63 79\n"},
        {"missing, no line end at all: CR LF", "Port 2", SpliceOutcome::Added, 2,
         "Port 2\r\nColors 31 27 26 30 23 29 63 79\r\n"},
        {"missing, before the Ctrl-Z", "Port 2\n" + z, SpliceOutcome::Added, 2,
         "Port 2\nColors 31 27 26 30 23 29 63 79\n" + z},
        {"empty file", "", SpliceOutcome::Added, 1, "Colors 31 27 26 30 23 29 63 79\r\n"},
        {"a lone CR is part of the line", "Port 2\rColors 1 2 3 4 5 6 7 8\r\n", SpliceOutcome::Added, 2,
         "Port 2\rColors 1 2 3 4 5 6 7 8\r\nColors 31 27 26 30 23 29 63 79\r\n"},
        {"the keyword past the first 99 characters is not seen",
         std::string(94, ' ') + "Colors 1 2 3 4 5 6 7 8\r\n", SpliceOutcome::Added, 2,
         std::string(94, ' ') + "Colors 1 2 3 4 5 6 7 8\r\nColors 31 27 26 30 23 29 63 79\r\n"},
        {"the keyword ending the first 99 characters is",
         std::string(93, ' ') + "Colors 1 2 3 4 5 6 7 8\r\n", SpliceOutcome::Replaced, 1,
         std::string(93, ' ') + "Colors 31 27 26 30 23 29 63 79\r\n"},
        {"NUL and high bytes elsewhere stay", "P\0rt \xE9\r\nColors 1 2 3 4 5 6 7 8\r\n"s,
         SpliceOutcome::Replaced, 2, "P\0rt \xE9\r\nColors 31 27 26 30 23 29 63 79\r\n"s},
        {"already the statement", "Port 2\r\n  Colors 31 27 26 30 23 29 63 79\r\n", SpliceOutcome::Unchanged, 2, ""},
    };
    // clang-format on
    for (const SpliceCase& c : cases) {
        // No force is needed: wherever the table has a statement to be found, it has eight numbers
        // like kNew.
        const Splice splice = SpliceStatement(c.file, kNew, false);
        EXPECT_EQ(splice.outcome, c.outcome) << c.label;
        EXPECT_EQ(splice.line, c.line) << c.label;
        // Unchanged comes with empty content, not with the old file, so a caller has to look at
        // the outcome before it writes anything.
        EXPECT_EQ(splice.content, c.expected) << c.label;
    }
}

TEST(Splice, TheOldLineIsShownWithoutItsBlanksAndLineEnd) {
    // The tab, the blank and the CR LF go, but the comment behind the numbers stays in the text
    // shown, though the new line drops it.
    const Splice splice = SpliceStatement("\t colors 1 2 3 4 5 6 7 8 ; mine\r\n", kNew, false);
    EXPECT_EQ(splice.oldLine, "colors 1 2 3 4 5 6 7 8 ; mine");
}

TEST(Splice, AnotherCountOfNumbersNeedsForce) {
    struct CountCase {
        const char* line;
        // How many numbers can be read before something else comes. In "1 2 3,4 5" the comma ends
        // the count at 3, signs are accepted, and x8 is no number, which leaves 7. A bare keyword
        // has 0.
        unsigned count;
    };
    // clang-format off
    const CountCase cases[] = {
        {"Colors 1 2 3 4 5 6 7 8 9 10", 10},
        {"Colors 1 2 3 4 5 6 7 8 9 10 11 12", 12},
        {"Colors 1 2 3 4 5 6 7 8 9 10 11 12 13 14", 14},
        {"Colors", 0},
        {"Colors 1 2 3,4 5 6 7 8", 3},
        {"Colors +1 -2 3 4 5 6 7 x8", 7},
    };
    // clang-format on
    for (const CountCase& c : cases) {
        const std::string file = std::string("Port 2\r\n") + c.line + "\r\nBaud 38400\r\n";
        const Splice refused = SpliceStatement(file, kNew, false);
        EXPECT_EQ(refused.outcome, SpliceOutcome::CountDiffers) << c.line;
        EXPECT_EQ(refused.oldCount, c.count) << c.line;
        EXPECT_EQ(refused.newCount, 8u) << c.line;
        EXPECT_EQ(refused.line, 2u) << c.line;
        EXPECT_EQ(refused.content, "") << c.line;

        // The same file with force: any old count gives way, even the bare keyword with no
        // numbers.
        const Splice forced = SpliceStatement(file, kNew, true);
        EXPECT_EQ(forced.outcome, SpliceOutcome::Replaced) << c.line;
        EXPECT_EQ(forced.content, "Port 2\r\nColors 31 27 26 30 23 29 63 79\r\nBaud 38400\r\n") << c.line;
    }
    // Twelve numbers into a line of twelve: no force needed.
    const Splice twelve =
        SpliceStatement("Colors 1 2 3 4 5 6 7 8 9 10 11 12\n", "Colors 7 7 7 7 7 7 7 7 7 7 7 7", false);
    // The old and the new count are compared with each other, not with a fixed eight.
    EXPECT_EQ(twelve.outcome, SpliceOutcome::Replaced);
    EXPECT_EQ(twelve.content, "Colors 7 7 7 7 7 7 7 7 7 7 7 7\n");
}

}  // namespace
}  // namespace tintlab
