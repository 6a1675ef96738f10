/*
 * Checks the text form of a colour set in both directions: FormatStatement writes a set as a
 * "Colors" line, ReadStatementLine stores the numbers of a line into a set and picks its variant,
 * and IsStatementLine gives the same yes or no from a pointer and a length. The reader changes the
 * set it is handed, so each case starts from a fresh copy of the built-in colours, and slots the
 * line did not reach can be told from stored ones. Expected extremes depend on the width of Slot.
 */
#include "colours/Statement.h"

#include <gtest/gtest.h>

#include "tests/colours/SlotText.h"

#include <cstring>
#include <limits>
#include <string>

namespace tintlab {
namespace {

// Chooses between the expected values for four-byte and two-byte slots; both sets of values are
// compiled in either build.
constexpr bool kWideSlots = sizeof(Slot) == 4;

// Only the variant changes. The twelve slots stay as built in, so a longer statement shows values
// that were there all along.
ColourSet WithVariant(LayoutVariant variant) {
    ColourSet set = kBuiltInColours;
    set.variant = variant;
    return set;
}

// Only A to Z and a to z are folded; other bytes must be equal, and so must the lengths.
TEST(EqualIgnoringCase, FoldsOnlyAsciiLetters) {
    EXPECT_TRUE(EqualIgnoringCase("/xE5", "/XE5"));
    EXPECT_TRUE(EqualIgnoringCase("cOLORS", "Colors"));
    EXPECT_TRUE(EqualIgnoringCase("", ""));
    EXPECT_FALSE(EqualIgnoringCase("/XE", "/XE5"));
    EXPECT_FALSE(EqualIgnoringCase("/XE55", "/XE5"));
    EXPECT_FALSE(EqualIgnoringCase("[", "{"));  // 0x5B and 0x7B differ by the case bit only
    // These two also differ by 0x20 alone, and are one letter in two cases in Latin-1, yet they
    // stay different.
    EXPECT_FALSE(EqualIgnoringCase("\xC9", "\xE9"));
}

// The variant alone sets how many numbers are written: eight for Bt260, ten for XeR1, twelve for
// XeR5. Slots past that count are left out whatever they hold.
TEST(FormatStatement, WritesEightTenOrTwelveNumbersByVariant) {
    constexpr Slot kMax = std::numeric_limits<Slot>::max();
    const std::string max = std::to_string(kMax);
    // All twelve values differ, so a skipped or swapped slot shows. 65535 is the largest that fits
    // a two-byte slot, which lets the row serve both widths.
    ColourSet mixed{{300, 0, 256, 65535, 1, 2, 3, 4, 5, 6, 999, 1000}, LayoutVariant::XeR5};
    ColourSet allMax{{kMax, kMax, kMax, kMax, kMax, kMax, kMax, kMax, kMax, kMax, kMax, kMax},
                     LayoutVariant::XeR5};
    ColourSet eightOnly = mixed;
    eightOnly.variant = LayoutVariant::Bt260;
    ColourSet tenOnly = mixed;
    tenOnly.variant = LayoutVariant::XeR1;
    std::string allMaxText = "Colors";
    // With ten-digit maxima this comes to 6 + 12 * 11 = 138 characters, with five-digit ones to 6
    // + 12 * 6 = 78.
    for (int i = 0; i < 12; ++i) allMaxText += " " + max;

    const struct {
        const char* name;
        ColourSet set;
        std::string expected;
    } cases[] = {
        {"built-in", kBuiltInColours, "Colors 112 9 10 11 14 12 48 7"},
        {"built-in XeR1", WithVariant(LayoutVariant::XeR1), "Colors 112 9 10 11 14 12 48 7 7 7"},
        {"built-in XeR5", WithVariant(LayoutVariant::XeR5), "Colors 112 9 10 11 14 12 48 7 7 7 7 7"},
        {"values past 255 in full", mixed, "Colors 300 0 256 65535 1 2 3 4 5 6 999 1000"},
        {"Bt260 leaves out slots 9 to 12", eightOnly, "Colors 300 0 256 65535 1 2 3 4"},
        {"XeR1 leaves out slots 11 and 12", tenOnly, "Colors 300 0 256 65535 1 2 3 4 5 6"},
        {"the largest slot value everywhere", allMax, allMaxText},
    };
    for (const auto& c : cases) {
        const StatementText statement = FormatStatement(c.set);
        EXPECT_EQ(statement.text, c.expected) << c.name;
    }
    // A Slot of another width, or a signed one, fails here; the wrapped values expected further
    // down hold for these two maxima only.
    EXPECT_EQ(max, kWideSlots ? "4294967295" : "65535");
    // The longest statement still fits, terminator included.
    EXPECT_LT(allMaxText.size(), sizeof(StatementText::text));
}

struct LineCase {
    const char* name;
    std::string line;
    bool accepted;
    LayoutVariant variant;  // expected after the call
    const char* slots;      // all twelve slots after the call
};

// Spelled out as text, so it has to change together with kBuiltInColours.
constexpr const char* kBuiltInSlots = "112 9 10 11 14 12 48 7 7 7 7 7";

// The count of numbers read picks the variant: ten give XeR1, twelve or more XeR5, and the other
// counts tried here, such as 0, 3 and 11, Bt260. A slot without a number keeps its old value, so
// "Colors 1 2 3" leaves 11 in slot 4. The first thing that is not a number ends the reading:
// "12abc 5 6" stores 12 and nothing more. The keyword must be followed by whitespace or the end of
// the line.
TEST(ReadStatementLine, AcceptsTheKeywordAndStoresTheNumbersThatFollow) {
    // Every case starts from the built-in colours marked XeR1, so that a
    // declined line shows that the variant was left alone.
    // clang-format off
    const LineCase cases[] = {
        {"eight numbers", "Colors 1 2 3 4 5 6 7 8", true, LayoutVariant::Bt260, "1 2 3 4 5 6 7 8 7 7 7 7"},
        {"ten numbers", "Colors 1 2 3 4 5 6 7 8 9 10", true, LayoutVariant::XeR1, "1 2 3 4 5 6 7 8 9 10 7 7"},
        {"twelve numbers", "Colors 1 2 3 4 5 6 7 8 9 10 11 12", true, LayoutVariant::XeR5,
         "1 2 3 4 5 6 7 8 9 10 11 12"},
        {"keyword in capitals", "COLORS 1 2 3 4 5 6 7 8 9 10", true, LayoutVariant::XeR1,
         "1 2 3 4 5 6 7 8 9 10 7 7"},
        {"keyword in lower case", "colors 5", true, LayoutVariant::Bt260, "5 9 10 11 14 12 48 7 7 7 7 7"},
        {"keyword alone", "Colors", true, LayoutVariant::Bt260, kBuiltInSlots},
        {"keyword and blanks", "Colors   \n", true, LayoutVariant::Bt260, kBuiltInSlots},
        {"three numbers", "Colors 1 2 3", true, LayoutVariant::Bt260, "1 2 3 11 14 12 48 7 7 7 7 7"},
        {"eleven numbers fill slot 11 but select Bt260", "Colors 1 2 3 4 5 6 7 8 9 10 11", true,
         LayoutVariant::Bt260, "1 2 3 4 5 6 7 8 9 10 11 7"},
        {"fourteen numbers: the first twelve", "Colors 1 2 3 4 5 6 7 8 9 10 11 12 13 14", true,
         LayoutVariant::XeR5, "1 2 3 4 5 6 7 8 9 10 11 12"},
        {"a comma ends the numbers", "Colors 1 2 3,4 5 6 7 8 9 10", true, LayoutVariant::Bt260,
         "1 2 3 11 14 12 48 7 7 7 7 7"},
        {"digits then letters", "Colors 12abc 5 6", true, LayoutVariant::Bt260, "12 9 10 11 14 12 48 7 7 7 7 7"},
        {"any whitespace between numbers", "Colors\t1\n2\v3\f4\r5  6 \t 7\t\t8 9 10\n", true, LayoutVariant::XeR1,
         "1 2 3 4 5 6 7 8 9 10 7 7"},
        {"leading blanks and tabs", " \t  \tColors 1 2 3 4 5 6 7 8 9 10", true, LayoutVariant::XeR1,
         "1 2 3 4 5 6 7 8 9 10 7 7"},
        {"values past 255", "Colors 300 256 1000", true, LayoutVariant::Bt260, "300 256 1000 11 14 12 48 7 7 7 7 7"},
        {"a plus sign", "Colors +5 +0", true, LayoutVariant::Bt260, "5 0 10 11 14 12 48 7 7 7 7 7"},
        {"a sign not followed by a digit ends the numbers", "Colors 1 - 2 3", true, LayoutVariant::Bt260,
         "1 9 10 11 14 12 48 7 7 7 7 7"},
        {"a double sign ends the numbers", "Colors 1 +-2 3", true, LayoutVariant::Bt260,
         "1 9 10 11 14 12 48 7 7 7 7 7"},
        {"a keyword preceded by another character", "xColors 1 2 3", false, LayoutVariant::XeR1, kBuiltInSlots},
        {"commented out", "; Colors 1 2 3", false, LayoutVariant::XeR1, kBuiltInSlots},
        {"commented out without a blank", ";Colors 1 2 3", false, LayoutVariant::XeR1, kBuiltInSlots},
        {"a keyword with a character behind it", "Colors; 1 2 3", false, LayoutVariant::XeR1, kBuiltInSlots},
        {"digits glued to the keyword", "Colors1 2 3", false, LayoutVariant::XeR1, kBuiltInSlots},
        {"a shorter word", "Color 1 2 3", false, LayoutVariant::XeR1, kBuiltInSlots},
        {"another keyword", "Port 2", false, LayoutVariant::XeR1, kBuiltInSlots},
        {"empty", "", false, LayoutVariant::XeR1, kBuiltInSlots},
        {"whitespace only", " \t\r\n", false, LayoutVariant::XeR1, kBuiltInSlots},
        {"a first word of 19 characters", "ColorsColorsColors1 1 2", false, LayoutVariant::XeR1, kBuiltInSlots},
        {"a first word over 19 characters", "ColorsColorsColorsColors 1 2", false, LayoutVariant::XeR1,
         kBuiltInSlots},
        {"a first word of thousands of characters", std::string(5000, 'C') + " 1 2", false, LayoutVariant::XeR1,
         kBuiltInSlots},
        {"bytes past 127 are not letters", "Colors\xC4 1", false, LayoutVariant::XeR1, kBuiltInSlots},
    };
    // clang-format on
    for (const auto& c : cases) {
        ColourSet set = WithVariant(LayoutVariant::XeR1);
        // This call fills the set, so it has to come before the comparisons of variant and slots.
        EXPECT_EQ(ReadStatementLine(c.line.c_str(), set), c.accepted) << c.name;
        EXPECT_EQ(set.variant, c.variant) << c.name;
        EXPECT_EQ(AllSlots(set), c.slots) << c.name;
    }
}

// A numeral is neither refused nor clamped, but taken modulo 2^32 or 2^16. So 70000 becomes 70000
// - 65536 = 4464 in a two-byte slot, and -7 becomes 65529 there or 4294967289 in a four-byte one.
// Leading zeros do not count towards the size.
TEST(ReadStatementLine, NumeralsTooLargeOrSignedWrapAtTheSlotWidth) {
    const struct {
        const char* line;
        // Expected first slot when Slot has four bytes; the next field is the one for two bytes.
        const char* os2;
        const char* dos;
    } cases[] = {
        {"Colors -1", "4294967295", "65535"},
        {"Colors -7", "4294967289", "65529"},
        {"Colors 65535", "65535", "65535"},
        {"Colors 65536", "65536", "0"},
        {"Colors 70000", "70000", "4464"},
        {"Colors 4294967295", "4294967295", "65535"},
        {"Colors 4294967296", "0", "0"},
        {"Colors 4294967297", "1", "1"},
        {"Colors 12345678901234567890", "3944680146", "2770"},
        {"Colors -65536", "4294901760", "0"},
        {"Colors 000000000000000000000000000042", "42", "42"},
    };
    for (const auto& c : cases) {
        ColourSet set = kBuiltInColours;
        ASSERT_TRUE(ReadStatementLine(c.line, set)) << c.line;
        EXPECT_EQ(std::to_string(set.slots[0]), kWideSlots ? c.os2 : c.dos) << c.line;
        EXPECT_EQ(set.slots[1], 9u) << c.line;  // one number, nothing after it
    }
}

// The text does not name the variant, so the reader has to recover it from the count of numbers
// the writer put out.
TEST(ReadStatementLine, ReadsBackWhatTheWriterWrote) {
    constexpr Slot kMax = std::numeric_limits<Slot>::max();
    const ColourSet sets[] = {
        kBuiltInColours,
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, LayoutVariant::XeR1},
        {{0, kMax, 255, 256, 0x70, 0x1F, 0, 1, kMax, 300, 17, 0xFF}, LayoutVariant::XeR5},
    };
    for (const ColourSet& written : sets) {
        const StatementText statement = FormatStatement(written);
        // Starts from the built-in colours and not from the written set, so that a slot missing
        // from the text is seen to keep its old value: slots 11 and 12 of the XeR1 set come back
        // as 7, not as 11 and 12.
        ColourSet read = kBuiltInColours;
        ASSERT_TRUE(ReadStatementLine(statement.text, read)) << statement.text;
        EXPECT_EQ(read.variant, written.variant) << statement.text;
        const unsigned count = ValueCount(written.variant);
        for (unsigned i = 0; i < kSlotCount; ++i) {
            EXPECT_EQ(read.slots[i], i < count ? written.slots[i] : kBuiltInColours.slots[i])
                << statement.text << " slot " << i + 1;
        }
        // The keyword is written with a capital C whatever was read.
        EXPECT_EQ(std::strncmp(FormatStatement(read).text, "Colors ", 7), 0);
    }
}

// The reader's test before it copies a line says what ReadStatementLine
// says, looking only at the bytes that belong to the line.
TEST(IsStatementLine, TellsTheKeywordAsTheFirstWord) {
    // clang-format off
    const struct {
        // Rows with a zero byte inside give their length to the constructor, which would otherwise
        // stop at that byte. The zero ends the word, so "Colors" followed by a zero and an x is
        // accepted.
        std::string line;
        bool is;
        // Cuts the line short while the rest of the text stays behind it in memory. "Colorsx 1"
        // cut to 6 is the keyword, "Colors 1" cut to 5 is only "Color".
        std::size_t length = std::string::npos;  // where the line stops short of the text
    } cases[] = {
        {"Colors 1 2 3", true},      {" \t\v\f\r\ncolors", true},     {"COLORS\r\n", true},
        {"cOlOrS", true},            {"Colors\t5", true},                {std::string("Colors\0x", 8), true},
        {"Colors 1", true, 6},       {"Colorsx 1", true, 6},             {"Colors 1", false, 5},
        {"Colorsx 1", false},        {"Colours 1", false},               {"Color 1", false},
        {"C", false},                {"Carrier 80", false},              {"CostFile C:\\COST", false},
        {"; Colors 1", false},       {";Colors 1", false},               {"xColors", false},
        {"", false},                 {"   ", false},                     {std::string("\0Colors", 7), false},
        {std::string("Col\0rs", 6), false}, {"\x1a" "Colors", false},   {"Co1ors", false},
    };
    // clang-format on
    for (const auto& c : cases) {
        const std::string line = c.line.substr(0, c.length);
        // The pointer goes to the uncut text, so a test that looked past the given size would meet
        // the x of "Colorsx" and answer wrongly.
        EXPECT_EQ(IsStatementLine(c.line.data(), line.size()), c.is) << line;
        ColourSet set = kBuiltInColours;
        // ReadStatementLine gets no length, so it is handed the cut copy, whose terminator stands
        // where the line stops.
        EXPECT_EQ(ReadStatementLine(line.c_str(), set), c.is) << line;
    }
}

}  // namespace
}  // namespace tintlab
