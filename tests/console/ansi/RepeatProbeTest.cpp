/*
 * Checks how a terminal is asked whether it repeats a glyph, and how its answer is picked out of
 * the input. The first test covers when to ask and the exact bytes sent; the second feeds a reader
 * input and compares the bytes it passes on and its verdict. The verdict rests on the cursor
 * column reported.
 */
#include "console/ansi/RepeatProbe.h"

#include <gtest/gtest.h>

#include <string>

namespace tintlab {
namespace {

TEST(RepeatProbe, AskedOnlyWhereTerminfoHasRepInTheFormSentAndGlyphsAreUtf8) {
    struct Case {
        const char* rep;
        bool utf8;
        int columns;
        bool asked;
    };
    // The accepted form sends the count less one, since the glyph itself is printed first; the
    // last case lacks that subtraction and is refused.
    const Case cases[] = {
        {"%p1%c\x1b[%p2%{1}%-%db", true, 80, true}, {"%p1%c\x1b[%p2%{1}%-%db", false, 80, false},
        {"%p1%c\x1b[%p2%{1}%-%db", true, 0, false}, {"", true, 80, false},
        {"%p1%c\x1b[%p2%db", true, 80, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShouldProbeRepeat(c.rep, c.utf8, c.columns), c.asked)
            << c.rep << " " << c.utf8 << " " << c.columns;
    }
    // At 80 columns the glyph lands in 77, its repeats in 78 and 79 and the x in 80; without the
    // repeat the x lands in 78 and the cursor reports 79.
    EXPECT_EQ(MakeRepeatQuestion(80).View(), "\x1b[1;77H\xE2\x94\x80\x1b[2bx\x1b[6n");
    EXPECT_EQ(MakeRepeatQuestion(132).View(), "\x1b[1;129H\xE2\x94\x80\x1b[2bx\x1b[6n");
}

TEST(RepeatProbe, TheReportIsTakenAndEveryOtherBytePassesOn) {
    struct Case {
        const char* name;
        std::string input;
        std::string passed;
        // Also true when the report says no, so it has to be read together with repeats.
        bool answered;
        bool repeats;
    };
    // clang-format off
    const Case cases[] = {
        {"repeats", "\x1b[1;80R", "", true, true},
        {"no REP", "\x1b[1;79R", "", true, false},
        {"the margin lost", "\x1b[2;2R", "", true, false},
        {"keys around it", "a\x1b[C\x1b[1;80R\x1b\x1b[Bz", "a\x1b[C\x1b\x1b[Bz", true, true},
        {"other answers pass", "\x1bP1$r0m\x1b\\\x1b[?62c", "\x1bP1$r0m\x1b\\\x1b[?62c", false, false},
        {"a modified key is no report", "\x1b[1;5A", "\x1b[1;5A", false, false},
        {"Shift-F3 has the form of a report, but is a key", "\x1b[1;2R", "\x1b[1;2R", false, false},
        {"a report of another row passes on", "\x1b[3;80R", "\x1b[3;80R", false, false},
        {"cut short at the end", "\x1b[1;8", "\x1b[1;8", false, false},
        {"too many digits", "\x1b[1;123456R", "\x1b[1;123456R", false, false},
        {"as long as a report can be", "\x1b[0000000001;80R", "", true, true},
        {"longer than any report", "\x1b[0000000000001;80R", "\x1b[0000000000001;80R", false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        RepeatAnswerReader reader(80);
        std::string passed;
        for (const char b : c.input) passed += reader.Feed(static_cast<std::uint8_t>(b));
        // Bytes still held as a possible report come out here, so input ending in a partial one
        // loses nothing.
        passed += reader.Finish();
        EXPECT_EQ(passed, c.passed) << c.name;
        EXPECT_EQ(reader.Answered(), c.answered) << c.name;
        EXPECT_EQ(reader.Repeats(), c.repeats) << c.name;
    }
}

}  // namespace
}  // namespace tintlab
