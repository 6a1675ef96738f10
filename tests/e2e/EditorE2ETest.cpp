// The colour editor of both programs as the user's terminal shows it: the
// picture of each release, every cell in its work area's colours, the status
// line, and a colour key that recolours its own work area and nothing else.
// Built for the Unix programs and for the Windows programs under Wine.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <tuple>
#include <vector>

#include "EditorCases.h"
#include "Fixtures.h"
#include "Programs.h"

namespace tintlab::e2e {
namespace {

class EditorE2E : public ::testing::TestWithParam<std::tuple<Program, EditorCase>> {
protected:
    void SetUp() override { ASSERT_TRUE(Present(std::get<0>(GetParam()))); }
};

TEST_P(EditorE2E, PictureColoursStatusLineAndOneWorkAreaRecoloured) {
    const Program& program = std::get<0>(GetParam());
    const EditorCase& c = std::get<1>(GetParam());
    const LayoutFixture layout = ReadLayout(c.layout);
    const bool terminal = program.way == Way::Terminal;

    PtySession s(Launch(program, c.args, ""));
    const std::string firstStatus = StatusLine(1, c.slots[0]);
    ASSERT_TRUE(s.WaitForText(firstStatus)) << s.ScreenText() << s.Stderr();
    // The whole picture is there once the status line is (one update; Wine's
    // console may send it in parts).
    s.WaitUntil([&] { return PictureDifferences(s, layout).empty(); }, std::chrono::seconds(5));
    // Wine's console has no alternate screen.
    if (terminal) {
        EXPECT_TRUE(s.AltScreen());
    }
    EXPECT_FALSE(s.CursorVisible());
    const std::string picture = PictureDifferences(s, layout);
    EXPECT_TRUE(picture.empty()) << picture;
    const std::string colours = ColourDifferences(s, layout, c.slots, program);
    EXPECT_TRUE(colours.empty()) << colours;
    EXPECT_EQ(s.RowText(25), firstStatus);
    EXPECT_EQ(LookOf(s.Cell(1, 25), program.way), LookOf(7, program)) << "the status line is light grey on black";

    // One key at a time, as a user types, each seen on the status line.
    int slot = 1;
    for (EmulatorKey key : c.paging) {
        Type(s, program, key);
        slot = SlotAfter(slot, key, WorkAreas(layout));
        const std::string status = StatusLine(slot, c.slots[static_cast<std::size_t>(slot - 1)]);
        ASSERT_TRUE(s.WaitForText(status)) << s.ScreenText();
    }
    ASSERT_EQ(slot, c.slot);
    const std::vector<ShownCell> before = TakeCells(s);

    Type(s, program, c.colourKey);
    const std::string changedStatus = StatusLine(c.slot, c.newValue);
    ASSERT_TRUE(s.WaitForText(changedStatus)) << s.ScreenText();
    EXPECT_EQ(s.RowText(25), changedStatus);
    std::vector<unsigned> slotsAfter = c.slots;
    slotsAfter[static_cast<std::size_t>(c.slot - 1)] = c.newValue;
    s.WaitUntil([&] { return ColourDifferences(s, layout, slotsAfter, program).empty(); },
                std::chrono::seconds(5));
    const std::vector<ShownCell> after = TakeCells(s);

    // Every cell of the work area changes where the change can be seen (a
    // new foreground does not show on a blank), and no cell of any other.
    const Look oldLook = LookOf(c.slots[static_cast<std::size_t>(c.slot - 1)], program);
    const Look newLook = LookOf(c.newValue, program);
    int expectedChanges = 0;
    std::string strays;
    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const std::size_t i = static_cast<std::size_t>((row - 1) * 80 + column - 1);
            const bool blank = before[i].text == " ";
            const bool changed =
                before[i].text != after[i].text ||
                !ShowsTheSame(LookOf(before[i], program.way), LookOf(after[i], program.way), blank);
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
    const std::string coloursAfter = ColourDifferences(s, layout, slotsAfter, program);
    EXPECT_TRUE(coloursAfter.empty()) << coloursAfter;
    const std::string pictureAfter = PictureDifferences(s, layout);
    EXPECT_TRUE(pictureAfter.empty()) << pictureAfter;

    // Esc at once: the statement replaces the editor.
    Type(s, program, EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
    if (terminal) {
        EXPECT_FALSE(s.AltScreen());
    }
    EXPECT_TRUE(s.CursorVisible());
    Type(s, program, "n");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
}

INSTANTIATE_TEST_SUITE_P(Programs, EditorE2E,
                         ::testing::Combine(::testing::ValuesIn(kPrograms), ::testing::ValuesIn(kEditorCases)),
                         [](const ::testing::TestParamInfo<std::tuple<Program, EditorCase>>& p) {
                             return ProgramLabel(std::get<0>(p.param)) + std::get<1>(p.param).label;
                         });

}  // namespace
}  // namespace tintlab::e2e
