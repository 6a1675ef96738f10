// The colour editor of every program as its user sees it: the picture of
// each release with every cell in its work area's colours, the status line,
// paging, and a colour key that recolours its own work area and nothing
// else; then Esc, the statement and "no". Built for the Unix programs, the
// Windows programs under Wine and the DOS program in DOSBox, each read
// back its own way (ScreenView.h).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "EditorCases.h"
#include "Fixtures.h"
#include "Programs.h"
#include "ScreenView.h"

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
    const std::unique_ptr<ScreenView> view = OpenScreenView(program, c.args);
    ScreenView& s = *view;
    ASSERT_EQ(s.Failure(), "");

    // The whole picture with the status line: on a terminal in the same
    // update, which Wine's console and DOSBox's shots may show in parts.
    const std::string firstStatus = StatusLine(1, c.slots[0]);
    ASSERT_TRUE(s.WaitForRow(25, firstStatus)) << s.Dump();
    if (!s.WholeUpdates()) s.WaitUntil([&] { return s.Differences(layout, c.slots).empty(); });
    EXPECT_EQ(s.Differences(layout, c.slots), "") << s.Dump();
    s.ExpectFullScreen();

    // One key at a time, as a user types, each seen on the status line.
    int slot = 1;
    for (const EmulatorKey key : c.paging) {
        s.Press(key);
        slot = SlotAfter(slot, key, WorkAreas(layout));
        ASSERT_TRUE(s.WaitForRow(25, StatusLine(slot, c.slots[static_cast<std::size_t>(slot - 1)]))) << s.Dump();
    }
    ASSERT_EQ(slot, c.slot);

    // Every cell shows the new set: the work area's cells the new attribute
    // where it can be seen (a new foreground does not show on a blank),
    // every other cell what it showed before.
    const unsigned oldValue = c.slots[static_cast<std::size_t>(c.slot - 1)];
    ASSERT_FALSE(ShowsTheSame(LookOf(oldValue, program), LookOf(c.newValue, program), false))
        << "a change that could not be seen";
    s.Press(c.colourKey);
    std::vector<unsigned> after = c.slots;
    after[static_cast<std::size_t>(c.slot - 1)] = c.newValue;
    ASSERT_TRUE(s.WaitForRow(25, StatusLine(c.slot, c.newValue))) << s.Dump();
    if (!s.WholeUpdates()) s.WaitUntil([&] { return s.Differences(layout, after).empty(); });
    EXPECT_EQ(s.Differences(layout, after), "") << s.Dump();

    // Esc at once: the statement replaces the editor.
    s.Press(EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowOf(kQuestion) != 0; })) << s.Dump();
    EXPECT_EQ(s.RowText(1), kHeading) << "on a screen of its own\n" << s.Dump();
    s.ExpectLineMode();
    s.Type("n");
    EXPECT_EQ(s.Finish(), "exit 0") << s.Dump();
}

INSTANTIATE_TEST_SUITE_P(Programs, EditorE2E,
                         ::testing::Combine(::testing::ValuesIn(kPrograms), ::testing::ValuesIn(kEditorCases)),
                         [](const ::testing::TestParamInfo<std::tuple<Program, EditorCase>>& p) {
                             return ProgramLabel(std::get<0>(p.param)) + std::get<1>(p.param).label;
                         });

}  // namespace
}  // namespace tintlab::e2e
