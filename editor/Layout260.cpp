// The BinkleyTerm 2.60 main screen: every window draws its frame and title
// in its own colour; slots 9-12 take no part.
#include "editor/Layout.h"

namespace tintlab {
namespace {

// Runs while compiling. The 100 steps are 92 writes and 8 selects, so a step added or removed
// changes this number and the assertions below.
constexpr auto kSteps = [] {
    LayoutSteps<100> s;

    // Title line, the blank side columns and the bottom line.
    s.Select(slot::brdr);
    s.Write(1, 1, 80, " Node: 4:321/987" + Blanks(33) + "Harbour Light - Fog Signal Inn ");
    // Rows 1 and 24 are written whole, so the side columns cover rows 2-23 only: 44 writes of one
    // cell.
    for (int row = 2; row <= 23; ++row) {
        s.Write(1, row, 1, " ");
        s.Write(80, row, 1, " ");
    }
    s.Write(1, 24, 80, " BinkleyTerm Colour Configuration Ver. 1.03" + Blanks(19) + "Press ESC To Exit ");

    // The three upper windows fill columns 2-79 of rows 2-8 without a gap: 22 cells from column 2,
    // 23 from 24 and 33 from 47. Widening one means moving or narrowing its neighbour.
    s.Select(slot::set);
    s.Write(2, 2, 22, "┌ Current Settings ──┐");
    s.Write(2, 3, 22, "│ Mon Jul 01 @ 14:33 │");
    s.Write(2, 4, 22, "│ Event:  10/R       │");
    s.Write(2, 5, 22, "│ Port:   57600  Com4│");
    s.Write(2, 6, 22, "│ Status: Init       │");
    s.Write(2, 7, 22, "│ M'Task: OS/2    01 │");
    s.Write(2, 8, 22, "└" + Rep("─", 20) + "┘");

    s.Select(slot::tday);
    s.Write(24, 2, 23, "┌ Today at a Glance ──┐");
    s.Write(24, 3, 23, "│ BBS/Mail:  0/31     │");
    s.Write(24, 4, 23, "│ Calls Out: 0        │");
    s.Write(24, 5, 23, "│ Good/Cost: 0/0      │");
    s.Write(24, 6, 23, "│ Files I/O: 0/0      │");
    s.Write(24, 7, 23, "│ Last: 4:321/100     │");
    s.Write(24, 8, 23, "└" + Rep("─", 21) + "┘");

    // Row 4 leaves room for the highlighted entry.
    s.Select(slot::pndg);
    s.Write(47, 2, 33, "┌ Pending Outbound Mail ────────┐");
    s.Write(47, 3, 33, "│ Node       Files Size  Status │");
    s.Write(47, 4, 1, "│");
    s.Write(79, 4, 1, "│");
    s.Write(47, 5, 33, "│ 4:320/555      2 4.6K     H - │");
    s.Write(47, 6, 33, "│ 777:777/7      2 1.7K     N - │");
    s.Write(47, 7, 33, "│" + Blanks(31) + "│");
    s.Write(47, 8, 33, "└" + Rep("─", 31) + "┘");

    // Fills columns 48-78, exactly between the two bars of row 4. It comes after the whole pending
    // window because a select holds for all writes up to the next one.
    s.Select(slot::rev);
    s.Write(48, 4, 31, " 4:321/246      2 296b    CR - ");

    // Rows 11-14 leave room for the pop-up.
    s.Select(slot::actvty);
    s.Write(2, 9, 78, "┌ Recent Activity " + Rep("─", 59) + "┐");
    s.Write(2, 10, 78, "│" + Blanks(76) + "│");
    // The pieces cover columns 2-5 and 76-79; the pop-up's 70 cells from column 6 end at 75.
    for (int row = 11; row <= 14; ++row) {
        s.Write(2, row, 4, "│   ");
        s.Write(76, row, 4, "   │");
    }
    s.Write(2, 15, 78, "│" + Blanks(76) + "│");
    s.Write(2, 16, 78, "│ + 14:33:29 begin, BinkleyTerm Colour Configuration Ver. 1.03" + Blanks(15) + "│");
    s.Write(2, 17, 78, "│ : 14:33:29 Starting Event 10" + Blanks(47) + "│");
    s.Write(2, 18, 78, "│ : 14:33:33 Entering COLOUR CONFIGURATION Mode" + Blanks(30) + "│");
    s.Write(2, 19, 78, "└" + Rep("─", 76) + "┘");

    s.Select(slot::trnsfr);
    s.Write(2, 20, 78, "┌ Transfer Status " + Rep("─", 59) + "┐");
    s.Write(2, 21, 78, "│ Event 1 starts in 567 minutes" + Blanks(46) + "│");
    s.Write(2, 22, 78, "│ Flags for next event: S R" + Blanks(50) + "│");
    s.Write(2, 23, 78, "└" + Rep("─", 76) + "┘");

    // Nothing lies beneath the pop-up, since no cell may be written twice; moving or resizing it
    // means recutting rows 11-14 of the activity window.
    s.Select(slot::popwin);
    s.Write(6, 11, 70, "┌ Poll a Node " + Rep("─", 55) + "┐");
    s.Write(6, 12, 70, "│ Poll:       " + Rep("_", 40) + Blanks(15) + "│");
    s.Write(6, 13, 70, "│" + Blanks(68) + "│");
    s.Write(6, 14, 70, "└" + Rep("─", 68) + "┘");

    return s;
}();

// A step left unfilled would stay a select of slot 0, which OwnersOf rejects as well.
static_assert(kSteps.Complete());
// 46 for the title, sides and bottom line, and 46 for the windows: 7 + 7 + 8 + 1 + 15 + 4 + 4.
static_assert(kSteps.writes == 92);
static_assert(kSteps.selects == 8);

}  // namespace

// The span points into kSteps, which therefore has to be a static object. The extern declaration
// in the header gives this constant external linkage.
constinit const PreviewLayout kLayout260{
    kSteps.steps,
    OwnersOf(kSteps.steps, ValueCount(LayoutVariant::Bt260)),
};

}  // namespace tintlab
