/*
 * Checks the preview drawing of three layout variants at two levels: the table of steps that
 * LayoutFor returns, and what DrawPreview does with those steps on a scripted console. The drawing
 * tests share a path: a new console goes through Prepare, DrawPreview draws DistinctColours on it,
 * and the call log or the resulting screen is compared with the steps, with numbers in Cases or
 * with a fixture read by ReadLayout. Because the slots have attributes that differ from one
 * another, a single drawing shows both the characters and which slot coloured a cell. Prepare has
 * to run before DrawPreview, since it supplies the known background and empties the log.
 */
#include "editor/Preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "editor/Layout.h"
#include "editor/SlotMark.h"
#include "tests/support/LayoutFixture.h"
#include "tests/support/ScriptedConsole.h"

namespace tintlab {
namespace {

// Also the length of the fill string in Prepare: written from (1,1), it covers the preview rows
// exactly and stops short of the status row.
constexpr int kPreviewCells = kPreviewRows * Screen::kColumns;

// What the screen holds before each drawing: rows 1-24 filled with a mark
// that no layout writes, row 25 a status line up to column 79.
constexpr std::uint8_t kMarkAttribute = 0xEE;
constexpr std::uint8_t kStatusAttribute = 0x70;
// 13 characters and 66 dots make 79, so column 80 of row 25 stays unwritten. Filling that last
// cell could scroll the screen, and the tests expect a scroll count of 0.
const std::string kStatusLine = std::string("Border colour") + std::string(66, '.');

// Expected figures for one variant. `writes` counts the steps that are not Select, `selectOrder`
// lists the slots in the order they are selected, and `endColumn` and `endRow` are the cursor
// position after the last step. `lastSlot` has to equal the final entry of `selectOrder`, because
// that attribute is still set when drawing ends.
struct LayoutCase {
    const char* fixture;
    LayoutVariant variant;
    int writes;
    std::vector<int> selectOrder;
    int endColumn, endRow, lastSlot;
};

const std::vector<LayoutCase>& Cases() {
    static const std::vector<LayoutCase> cases{
        {"bt260", LayoutVariant::Bt260, 92, {1, 2, 3, 4, 7, 5, 6, 8}, 76, 14, 8},
        {"xer1", LayoutVariant::XeR1, 92, {1, 2, 3, 4, 7, 5, 6, 8, 9, 10}, 1, 24, 10},
        {"xer5", LayoutVariant::XeR5, 121, {1, 2, 3, 4, 7, 5, 6, 8, 11, 12, 9, 10}, 1, 24, 10},
    };
    return cases;
}

// Slot k holds an attribute of its own, so that a cell names its slot.
constexpr unsigned SlotAttribute(int slot) { return 0x40u + static_cast<unsigned>(slot); }

// Slots count from 1 but the array from 0, so slot 1 is `slots[0]` with 0x41 and slot 12 is
// `slots[11]` with 0x4C. None of these equals the 0xEE or 0x70 that Prepare leaves behind.
ColourSet DistinctColours(LayoutVariant variant) {
    ColourSet colours{{}, variant};
    for (int k = 1; k <= static_cast<int>(kSlotCount); ++k)
        colours.slots[k - 1] = static_cast<Slot>(SlotAttribute(k));
    return colours;
}

// Code page 437 as the fixtures spell it.
std::string ToUtf8(std::uint8_t ch) {
    switch (ch) {
    case 0xC4: return "─";
    case 0xB3: return "│";
    case 0xDA: return "┌";
    case 0xBF: return "┐";
    case 0xC0: return "└";
    case 0xD9: return "┘";
    case 0xC3: return "├";
    case 0xB4: return "┤";
    case 0xC2: return "┬";
    case 0xC1: return "┴";
    // A code with no entry above turns into a visible "¿", so an unexpected character shows up as
    // a difference in the picture instead of vanishing from the row.
    default: return ch >= 0x20 && ch < 0x7F ? std::string(1, static_cast<char>(ch)) : "¿";
    }
}

std::vector<std::string> ScreenText(const Screen& screen) {
    std::vector<std::string> rows;
    for (int row = 1; row <= kPreviewRows; ++row) {
        std::string text;
        for (int column = 1; column <= Screen::kColumns; ++column) text += ToUtf8(screen.At(column, row).ch);
        rows.push_back(text);
    }
    return rows;
}

// Each cell's slot, read back from the attributes of DistinctColours.
std::vector<std::string> SlotMap(const Screen& screen) {
    std::vector<std::string> rows;
    for (int row = 1; row <= kPreviewRows; ++row) {
        std::string text;
        for (int column = 1; column <= Screen::kColumns; ++column) {
            // Undoes SlotAttribute: 0x45 - 0x40 gives slot 5. A cell still holding the 0xEE mark
            // gives 174, which is no slot.
            const int slot = static_cast<int>(screen.At(column, row).attr) - static_cast<int>(SlotAttribute(0));
            text += SlotMark(slot);
        }
        rows.push_back(text);
    }
    return rows;
}

void Prepare(ScriptedConsole& console) {
    console.SetAttribute(kMarkAttribute);
    console.GotoXY(1, 1);
    console.WriteText(std::string(kPreviewCells, '#').c_str());
    console.SetAttribute(kStatusAttribute);
    console.GotoXY(1, 25);
    console.WriteText(kStatusLine.c_str());
    // Parks the cursor away from the end positions listed in Cases, so a drawing that moved
    // nothing could not pass the position checks.
    console.GotoXY(40, 12);
    // The calls above are logged too; without this the log comparisons would see them ahead of the
    // calls DrawPreview makes.
    console.ClearLog();
}

TEST(PreviewLayout, KeepsTheDrawingInvariants) {
    for (const LayoutCase& c : Cases()) {
        SCOPED_TRACE(c.fixture);
        const PreviewLayout* layout = LayoutFor(c.variant);
        ASSERT_NE(layout, nullptr);
        ASSERT_FALSE(layout->steps.empty());
        // Text written before the first Select would take whatever attribute the console happened
        // to have.
        EXPECT_EQ(layout->steps.front().kind, StepKind::Select);

        std::vector<int> selects;
        std::array<int, kPreviewCells> written{};
        int writes = 0;
        for (const LayoutStep& step : layout->steps) {
            if (step.kind == StepKind::Select) {
                selects.push_back(step.slot);
                continue;
            }
            ++writes;
            // DrawPreview hands the text over as a C string, so its length is measured up to the
            // first NUL and must match the stored size; an embedded NUL would cut the output
            // short.
            const int size = static_cast<int>(std::string(step.text.c_str()).size());
            EXPECT_EQ(size, step.text.size) << "write " << writes;
            // Cells are numbered from 0 along the rows: column 1 of row 2 is (2 - 1) * 80 + 0 =
            // 80. A text running past column 80 thus carries on in the next row.
            int cell = (step.row - 1) * Screen::kColumns + (step.column - 1);
            ASSERT_GE(step.column, 1);
            ASSERT_GE(step.row, 1);
            for (int i = 0; i < size; ++i, ++cell) {
                ASSERT_LT(cell, kPreviewCells) << "write " << writes << " reaches row 25";
                ++written[static_cast<std::size_t>(cell)];
            }
        }
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(selects, c.selectOrder);
        for (int cell = 0; cell < kPreviewCells; ++cell) {
            // Exactly 1 rules out both a gap, which would let the old screen show through, and an
            // overlap, where the result would depend on the order of the steps.
            EXPECT_EQ(written[static_cast<std::size_t>(cell)], 1)
                << "cell (" << cell % Screen::kColumns + 1 << "," << cell / Screen::kColumns + 1 << ")";
        }
    }
}

// The work area of each cell, as the editor's pointer finds it, is taken
// from the layout's own steps: it is the slot map, with no cell left over
// and no slot beyond the layout's work areas; no other cell has one.
TEST(PreviewLayout, OwnersOfTheCellsAreTheSlotMap) {
    for (const LayoutCase& c : Cases()) {
        SCOPED_TRACE(c.fixture);
        const int count = static_cast<int>(ValueCount(c.variant));
        std::vector<std::string> owners;
        for (int row = 1; row <= kPreviewRows; ++row) {
            std::string text;
            for (int column = 1; column <= Screen::kColumns; ++column) {
                const int slot = WorkAreaAt(c.variant, column, row);
                // An owner outside 1 to `count` becomes '?', so that it appears as a difference
                // from the fixture's map.
                text += slot >= 1 && slot <= count ? SlotMark(slot) : '?';
            }
            owners.push_back(text);
        }
        EXPECT_EQ(RowDifferences("owners", ReadLayout(c.fixture).slotRows, owners), "");
        // Includes positions that plain cell arithmetic would mistake for real ones: (81,1) would
        // give cell 80, which is (1,2), and (-5,3) would give cell 154, which is (75,2).
        const std::pair<int, int> outside[] = {{1, 25}, {80, 25}, {81, 1}, {81, 24}, {0, 1}, {1, 0}, {-5, 3}};
        for (const auto& [column, row] : outside) {
            EXPECT_EQ(WorkAreaAt(c.variant, column, row), 0) << column << "," << row;
        }
    }
    EXPECT_EQ(WorkAreaAt(static_cast<LayoutVariant>(3), 1, 1), 0);
}

TEST(DrawPreview, CarriesOutTheStepsAndNothingElse) {
    for (const LayoutCase& c : Cases()) {
        SCOPED_TRACE(c.fixture);
        ScriptedConsole console(kTargetProfile);
        Prepare(console);
        const ColourSet colours = DistinctColours(c.variant);
        DrawPreview(console, colours);

        // Builds the exact call sequence: one entry for a Select and two for a write. For the
        // first case that makes 8 + 2 * 92 = 192 entries, with attributes in decimal, so slot 1
        // reads SetAttribute(65).
        std::vector<std::string> expected;
        for (const LayoutStep& step : LayoutFor(c.variant)->steps) {
            if (step.kind == StepKind::Select) {
                expected.push_back("SetAttribute(" + std::to_string(SlotAttribute(step.slot)) + ")");
            } else {
                expected.push_back("GotoXY(" + std::to_string(step.column) + "," + std::to_string(step.row) + ")");
                expected.push_back(std::string("WriteText(") + step.text.c_str() + ")");
            }
        }
        EXPECT_EQ(console.Log(), expected);

        // The last step's position and attribute stay; nothing scrolled and
        // the status line is untouched.
        const Screen& screen = console.View();
        EXPECT_EQ(screen.Column(), c.endColumn);
        EXPECT_EQ(screen.Row(), c.endRow);
        EXPECT_EQ(screen.Attribute(), SlotAttribute(c.lastSlot));
        EXPECT_EQ(screen.ScrollCount(), 0u);
        EXPECT_EQ(console.RowText(25), kStatusLine + " ");
        // Stops at column 79, since Prepare wrote no status attribute to column 80.
        for (int column = 1; column < Screen::kColumns; ++column)
            EXPECT_EQ(screen.At(column, 25).attr, kStatusAttribute);
    }
}

TEST(DrawPreview, DrawsTheGoldenPictures) {
    for (const LayoutCase& c : Cases()) {
        SCOPED_TRACE(c.fixture);
        ScriptedConsole console(kTargetProfile);
        Prepare(console);
        DrawPreview(console, DistinctColours(c.variant));
        const LayoutFixture fixture = ReadLayout(c.fixture);
        EXPECT_EQ(RowDifferences("picture", fixture.rows, ScreenText(console.View())), "");
        EXPECT_EQ(RowDifferences("slots", fixture.slotRows, SlotMap(console.View())), "");
    }
}

TEST(DrawPreview, XeR5GivesEachSlotItsShareOfTheScreen) {
    ScriptedConsole console(kTargetProfile);
    Prepare(console);
    DrawPreview(console, DistinctColours(LayoutVariant::XeR5));
    // Indexed by slot number directly, hence 13 entries for slots 1 to 12; entry 0 has to stay 0.
    std::array<int, 13> cells{};
    for (const std::string& row : SlotMap(console.View()))
        for (char digit : row) ++cells[static_cast<std::size_t>(SlotOfMark(digit))];
    // The shares add up to 1920, which is 24 rows of 80, so a change that moves cells between
    // slots must keep that sum.
    const std::array<int, 13> expected{0, 160, 148, 114, 195, 476, 63, 39, 271, 73, 233, 130, 18};
    EXPECT_EQ(cells, expected);
}

// Redrawing after one slot changed recolours that slot's cells, as the slot
// map names them, and no other cell; the characters stay. The 2.60 map
// names no cell of slots 9-12, so those change nothing there.
TEST(DrawPreview, ChangingOneSlotRecoloursExactlyItsCells) {
    for (const LayoutCase& c : Cases()) {
        // The expected cells come from the fixture, not from the layout's steps, so a wrong step
        // cannot confirm itself.
        const std::vector<std::string> map = ReadLayout(c.fixture).slotRows;
        for (int k = 1; k <= static_cast<int>(kSlotCount); ++k) {
            SCOPED_TRACE(std::string(c.fixture) + " slot " + std::to_string(k));
            ScriptedConsole console(kTargetProfile);
            Prepare(console);
            ColourSet colours = DistinctColours(c.variant);
            DrawPreview(console, colours);
            // Taken as a copy, because the next two drawings change the console's screen. `after`
            // can be a reference, as nothing is drawn once it is bound.
            const Screen before = console.View();
            DrawPreview(console, colours);
            const Screen again = console.View();
            // The new values run from 0x31 to 0x3C and the old ones from 0x41 to 0x4C, so the
            // changed slot cannot be confused with another one.
            colours.slots[static_cast<std::size_t>(k - 1)] = 0x30 + static_cast<Slot>(k);
            DrawPreview(console, colours);
            const Screen& after = console.View();

            int changed = 0;
            int wrong = 0;
            std::string firstWrong;
            for (int row = 1; row <= kPreviewRows; ++row) {
                for (int column = 1; column <= Screen::kColumns; ++column) {
                    ASSERT_EQ(again.At(column, row), before.At(column, row)) << "same set redrawn differently";
                    const bool ofSlot =
                        map[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] ==
                        SlotMark(k);
                    const Cell expected{before.At(column, row).ch, ofSlot ? static_cast<std::uint8_t>(0x30 + k)
                                                                          : before.At(column, row).attr};
                    // `wrong++` runs for every mismatch, but the position is stored just for the
                    // first, which keeps a broken drawing to one message.
                    if (after.At(column, row) != expected && wrong++ == 0) {
                        firstWrong = "(" + std::to_string(column) + "," + std::to_string(row) + ")";
                    }
                    changed += ofSlot;
                }
            }
            EXPECT_EQ(wrong, 0) << "cells wrong after the change, the first at " << firstWrong;
            if (c.variant == LayoutVariant::Bt260 && k >= 9) {
                EXPECT_EQ(changed, 0);
            }
        }
    }
}

TEST(DrawPreview, PassesSlotValuesWholeAndShowsTheirLowByte) {
    ScriptedConsole console(kTargetProfile);
    Prepare(console);
    ColourSet colours = DistinctColours(LayoutVariant::Bt260);
    colours.slots[0] = 0xCF;    // blinking or bright background
    colours.slots[4] = 0x1234;  // fits the slot of either target
    DrawPreview(console, colours);
    const std::vector<std::string>& log = console.Log();
    // Slot 1 is selected first, so its 0xCF, decimal 207, opens the log.
    EXPECT_EQ(log.front(), "SetAttribute(207)");
    // 0x1234 is 4660 in decimal: the call carries the full value, while the cells below keep its
    // low byte, 0x34. Slot 5 is selected once in this layout, hence the count of 1.
    EXPECT_EQ(std::count(log.begin(), log.end(), "SetAttribute(4660)"), 1);
    EXPECT_EQ(console.View().At(1, 1).attr, 0xCF);
    EXPECT_EQ(console.View().At(2, 10).attr, 0x34);  // Recent Activity
    EXPECT_EQ(console.View().At(79, 19).attr, 0x34);
}

TEST(DrawPreview, AnotherVariantMakesNoConsoleCall) {
    // Neither value has a layout, so DrawPreview must return before its first call; even a lone
    // SetAttribute would show in the log that Prepare emptied.
    for (const Slot variant : {Slot{3}, static_cast<Slot>(-1)}) {
        ScriptedConsole console(kTargetProfile);
        Prepare(console);
        ColourSet colours = DistinctColours(static_cast<LayoutVariant>(variant));
        EXPECT_EQ(LayoutFor(colours.variant), nullptr);
        DrawPreview(console, colours);
        EXPECT_TRUE(console.Log().empty()) << "variant " << variant;
    }
}

}  // namespace
}  // namespace tintlab
