// The colour editor of both programs as the user's terminal shows it: the
// picture of each release, every cell in its work area's colours, the status
// line, and a colour key that recolours its own work area and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "Fixtures.h"
#include "Programs.h"

namespace tintlab::e2e {
namespace {

std::vector<EmulatorKey> Keys(std::size_t count, EmulatorKey key) { return std::vector<EmulatorKey>(count, key); }

struct EditorCase {
    const char* label;
    std::vector<std::string> args;
    const char* layout;
    std::vector<unsigned> slots;
    // Paging keys to reach the work area, then one colour key.
    std::vector<EmulatorKey> paging;
    EmulatorKey colourKey;
    const char* areaName;
    int slot;
    unsigned newValue;
};

void PrintTo(const EditorCase& c, std::ostream* out) { *out << c.label; }

// clang-format off
const EditorCase kCases[] = {
    {"Xe1", {"/XE1"}, "xer1", kBuiltIn, {}, EmulatorKey::Right, "Border colour", 1, 113},
    {"Xe5", {"/xe5"}, "xer5", kBuiltIn,
     Keys(10, EmulatorKey::PageDown), EmulatorKey::Down, "Sent modem data", 11, 0x17},
    {"Eight", Numbers(8), "bt260", DistinctThenBuiltIn(8),
     Keys(6, EmulatorKey::PageDown), EmulatorKey::Up, "Reverse video colour", 7, 0x60},
    {"Ten", Numbers(10), "xer1", DistinctThenBuiltIn(10),
     {EmulatorKey::PageUp}, EmulatorKey::Down, "Window border", 10, 0x71},
    {"Twelve", Numbers(12), "xer5", DistinctThenBuiltIn(12),
     {EmulatorKey::PageUp}, EmulatorKey::Up, "Received modem data", 12, 0xBE},
};
// clang-format on

std::string StatusLine(const char* area, unsigned value) {
    char text[96];
    std::snprintf(text, sizeof text, "Current work area: %s (#%03u=$%02X)", area, value, value);
    return text;
}

// Rows 1-24 as shown, row by row.
std::vector<ShownCell> TakeCells(const PtySession& s) {
    std::vector<ShownCell> taken;
    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) taken.push_back(s.Cell(column, row));
    }
    return taken;
}

bool SameCell(const ShownCell& a, const ShownCell& b) {
    return a.text == b.text && ShowsTheSame(LookOf(a), LookOf(b), a.text == " ");
}

class EditorE2E : public ::testing::TestWithParam<std::tuple<Program, EditorCase>> {};

TEST_P(EditorE2E, PictureColoursStatusLineAndOneWorkAreaRecoloured) {
    const Program& program = std::get<0>(GetParam());
    const EditorCase& c = std::get<1>(GetParam());
    const LayoutFixture layout = ReadLayout(c.layout);

    PtySession s(Launch(program.path, c.args));
    const std::string firstStatus = StatusLine("Border colour", c.slots[0]);
    ASSERT_TRUE(s.WaitForText(firstStatus)) << s.ScreenText() << s.Stderr();
    EXPECT_TRUE(s.AltScreen());
    EXPECT_FALSE(s.CursorVisible());
    const std::string picture = PictureDifferences(s, layout);
    EXPECT_TRUE(picture.empty()) << picture;
    const std::string colours = ColourDifferences(s, layout, c.slots, program.os2);
    EXPECT_TRUE(colours.empty()) << colours;
    EXPECT_EQ(s.RowText(25), firstStatus);
    EXPECT_EQ(LookOf(s.Cell(1, 25)), LookOf(7, program.os2)) << "the status line is light grey on black";

    for (EmulatorKey key : c.paging) s.Press(key);
    const std::string pagedStatus = StatusLine(c.areaName, c.slots[static_cast<std::size_t>(c.slot - 1)]);
    ASSERT_TRUE(s.WaitForText(pagedStatus)) << s.ScreenText();
    const std::vector<ShownCell> before = TakeCells(s);

    s.Press(c.colourKey);
    const std::string changedStatus = StatusLine(c.areaName, c.newValue);
    ASSERT_TRUE(s.WaitForText(changedStatus)) << s.ScreenText();
    EXPECT_EQ(s.RowText(25), changedStatus);
    const std::vector<ShownCell> after = TakeCells(s);

    // Every cell of the work area changes where the change can be seen (a
    // new foreground does not show on a blank), and no cell of any other.
    const Look oldLook = LookOf(c.slots[static_cast<std::size_t>(c.slot - 1)], program.os2);
    const Look newLook = LookOf(c.newValue, program.os2);
    int expectedChanges = 0;
    std::string strays;
    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const std::size_t i = static_cast<std::size_t>((row - 1) * 80 + column - 1);
            const bool changed = !SameCell(before[i], after[i]);
            const bool blank = before[i].text == " ";
            const bool shouldChange =
                layout.SlotAt(column, row) == c.slot && !ShowsTheSame(oldLook, newLook, blank);
            if (shouldChange) ++expectedChanges;
            if (changed != shouldChange && strays.size() < 400) {
                strays += "(" + std::to_string(column) + "," + std::to_string(row) + ") " +
                          (changed ? "changed" : "unchanged") + "; ";
            }
        }
    }
    EXPECT_TRUE(strays.empty()) << "cells of other work areas changed, or of this one not: " << strays;
    if (oldLook.background != newLook.background) {
        EXPECT_EQ(expectedChanges, layout.CellsOfSlot(c.slot)) << "a new background shows in every cell";
    }
    EXPECT_GT(expectedChanges, 0);
    std::vector<unsigned> slotsAfter = c.slots;
    slotsAfter[static_cast<std::size_t>(c.slot - 1)] = c.newValue;
    const std::string coloursAfter = ColourDifferences(s, layout, slotsAfter, program.os2);
    EXPECT_TRUE(coloursAfter.empty()) << coloursAfter;
    const std::string pictureAfter = PictureDifferences(s, layout);
    EXPECT_TRUE(pictureAfter.empty()) << pictureAfter;

    s.Press(EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
    EXPECT_FALSE(s.AltScreen());
    EXPECT_TRUE(s.CursorVisible());
    s.Send("n");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
}

INSTANTIATE_TEST_SUITE_P(Programs, EditorE2E,
                         ::testing::Combine(::testing::ValuesIn(kPrograms), ::testing::ValuesIn(kCases)),
                         [](const ::testing::TestParamInfo<std::tuple<Program, EditorCase>>& p) {
                             return std::string(std::get<0>(p.param).os2 ? "Os2" : "Dos") +
                                    std::get<1>(p.param).label;
                         });

}  // namespace
}  // namespace tintlab::e2e
