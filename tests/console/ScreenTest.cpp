/*
 * Checks the 80 by 25 screen model by writing text and then reading back the cursor, the scroll
 * count and single cells. Columns and rows count from 1. Where OS/2 and DOS differ, in the line
 * feed and in where a clear leaves the cursor, the profile given to the Screen decides, so the
 * cases name theirs. Each test starts from a new Screen, because position, attribute and scroll
 * count carry over from one call to the next.
 */
#include "console/Screen.h"

#include <gtest/gtest.h>

#include <string>

namespace tintlab {
namespace {

// Compares characters alone: attributes are left out, and a row of blanks gives an empty string.
std::string RowText(const Screen& s, int row) {
    std::string text;
    for (int c = 1; c <= Screen::kColumns; ++c) text += static_cast<char>(s.At(c, row).ch);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

struct WriteCase {
    const char* name;
    const TargetProfile* profile;
    int column, row;  // start position
    const char* text;
    int endColumn, endRow;
    std::uint32_t scrolls;
};

TEST(Screen, WritePositionsTheCursorAsThePcConsoleDoes) {
    // These two strings must outlive the table, which keeps just the pointers from c_str().
    const std::string eighty(80, 'x');
    const std::string eightyOne(81, 'x');
    // The wrap comes with the character in column 80, not with the one after it: ten digits from
    // column 71 of row 25 already scroll once. For the line feed, "ab" from column 5 ends at
    // column 7, where DOS stays and OS/2 goes to column 1.
    const WriteCase cases[] = {
        {"plain text moves right", &kOs2Profile, 1, 1, "abc", 4, 1, 0},
        {"ending in column 80 goes to the next row", &kOs2Profile, 1, 24, eighty.c_str(), 1, 25, 0},
        {"past column 80 goes on in the next row", &kOs2Profile, 1, 8, eightyOne.c_str(), 2, 9, 0},
        {"ending in column 80 of row 25 scrolls", &kOs2Profile, 71, 25, "0123456789", 1, 25, 1},
        {"OS/2 line feed is a new line", &kOs2Profile, 5, 3, "ab\ncd", 3, 4, 0},
        {"DOS line feed keeps the column", &kDosProfile, 5, 3, "ab\n", 7, 4, 0},
        {"DOS line feed then CR is a new line", &kDosProfile, 5, 3, "ab\n\rcd", 3, 4, 0},
        {"line feed on row 25 scrolls", &kOs2Profile, 1, 25, "a\nb", 2, 25, 1},
        {"backspace stops at column 1", &kDosProfile, 2, 2, "\b\b\b", 1, 2, 0},
    };
    for (const auto& c : cases) {
        Screen s(*c.profile);
        s.GotoXY(c.column, c.row);
        s.Write(c.text);
        EXPECT_EQ(s.Column(), c.endColumn) << c.name;
        EXPECT_EQ(s.Row(), c.endRow) << c.name;
        EXPECT_EQ(s.ScrollCount(), c.scrolls) << c.name;
    }
}

TEST(Screen, WrapAndScrollMoveTheCells) {
    Screen s(kOs2Profile);
    s.GotoXY(79, 1);
    s.Write("abc");
    EXPECT_EQ(s.At(79, 1).ch, 'a');
    EXPECT_EQ(s.At(80, 1).ch, 'b');
    EXPECT_EQ(s.At(1, 2).ch, 'c');

    s.GotoXY(1, 25);
    s.SetAttribute(0x1E);
    s.Write("bottom\n");
    EXPECT_EQ(RowText(s, 1), "c");  // row 2 moved up to row 1
    EXPECT_EQ(RowText(s, 24), "bottom");
    EXPECT_EQ(RowText(s, 25), "");
    EXPECT_EQ(s.At(1, 25).attr, 0x1E);  // the new row takes the current attribute
}

TEST(Screen, ClearFillsWithTheCurrentAttributeAndHomesPerTarget) {
    for (const TargetProfile* profile : {&kOs2Profile, &kDosProfile}) {
        Screen s(*profile);
        s.Write("junk");
        // Away from the corner, so that a cursor found at 1,1 afterwards was put there by the
        // clear.
        s.GotoXY(10, 12);
        s.SetAttribute(0x100 | 0x4F);  // only the low eight bits count
        s.Clear();
        EXPECT_EQ(s.At(1, 1), (Cell{' ', 0x4F}));
        EXPECT_EQ(s.At(80, 25), (Cell{' ', 0x4F}));
        const bool homed = s.Column() == 1 && s.Row() == 1;
        EXPECT_EQ(homed, profile->clearHomes) << profile->programName;
    }
}

TEST(Screen, GotoXYOffTheScreenIsIgnored) {
    Screen s(kDosProfile);
    s.GotoXY(7, 9);
    // Each of the first four pairs is one step beyond an edge. A bad column voids the whole move:
    // 81,1 does not even take the valid row 1.
    for (auto [c, r] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-5, -5}}) {
        s.GotoXY(c, r);
        EXPECT_EQ(s.Column(), 7);
        EXPECT_EQ(s.Row(), 9);
    }
    s.GotoXY(80, 25);
    EXPECT_EQ(s.Column(), 80);
    EXPECT_EQ(s.Row(), 25);
}

// Unlike a written backspace, which stops at column 1, this step goes on to column 80 of the row
// above. At 1,1 there is no such row and the cursor stays.
TEST(Screen, StepBackCrossesToTheRowAbove) {
    Screen s(kOs2Profile);
    s.GotoXY(1, 5);
    s.StepBack();
    EXPECT_EQ(s.Column(), 80);
    EXPECT_EQ(s.Row(), 4);
    s.GotoXY(1, 1);
    s.StepBack();
    EXPECT_EQ(s.Column(), 1);
    EXPECT_EQ(s.Row(), 1);
}

}  // namespace
}  // namespace tintlab
