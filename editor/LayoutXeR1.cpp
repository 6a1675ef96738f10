// The BinkleyTerm XE-R1 main screen: window titles (btext) and frames
// (wbrdr) have colours of their own. Contents come first, then the titles,
// then the frames in pieces that fit around them; every window has its own
// frame, so neighbours show two parallel lines.
#include "editor/Layout.h"

namespace tintlab {
namespace {

constexpr auto kSteps = [] {
    LayoutSteps<102> s;

    s.Select(slot::brdr);
    s.Write(1, 1, 80, "[01]  Node: 4:321/987" + Blanks(29) + "Harbour Light - Fog Signal Inn");
    s.Write(1, 24, 80, "BinkleyTerm Colour Configuration Ver. 1.03XE" + Blanks(19) + "Press ESC To Exit");

    s.Select(slot::set);
    s.Write(2, 3, 18, "Mon Jul 01 @ 14:33");
    s.Write(2, 4, 18, "Event:  10/R      ");
    s.Write(2, 5, 18, "Port:   4    57600");
    s.Write(2, 6, 18, "Status: Init      ");
    s.Write(2, 7, 18, "M'Task: OS/2      ");

    s.Select(slot::tday);
    s.Write(22, 3, 19, "BBS/Mail:  0/31    ");
    s.Write(22, 4, 19, "Calls Out: 0       ");
    s.Write(22, 5, 19, "Good/Cost: 0/0     ");
    s.Write(22, 6, 19, "Files I/O: 0/0     ");
    s.Write(22, 7, 19, "Last:     4:321/100");

    s.Select(slot::pndg);
    s.Write(43, 3, 37, "Node" + Blanks(12) + "Files Size Age Status");
    s.Write(43, 5, 37, "4:320/555" + Blanks(11) + "2 4.6K  13 H    -");
    s.Write(43, 6, 37, "777:777/7" + Blanks(11) + "2 1.7K   8  N   -");
    s.Write(43, 7, 37, Blanks(37));

    s.Select(slot::rev);
    s.Write(43, 4, 37, "4:321/246" + Blanks(11) + "2 296b        RC-");

    // Rows 11-14 leave room for the pop-up.
    s.Select(slot::actvty);
    s.Write(2, 10, 78, Blanks(78));
    for (int row = 11; row <= 14; ++row) {
        s.Write(2, row, 4, "    ");
        s.Write(76, row, 4, "    ");
    }
    s.Write(2, 15, 78, Blanks(78));
    s.Write(2, 16, 78, "+ 14:33:29 begin, BinkleyTerm Colour Configuration Ver. 1.03XE" + Blanks(16));
    s.Write(2, 17, 78, ": 14:33:29 Starting Event 10" + Blanks(50));
    s.Write(2, 18, 78, ": 14:33:33 Entering COLOUR CONFIGURATION Mode" + Blanks(33));

    s.Select(slot::trnsfr);
    s.Write(2, 21, 78, " Event 1 starts in 9h 27min" + Blanks(51));
    s.Write(2, 22, 78, " Flags for next event: S R" + Blanks(52));

    // The pop-up carries its own frame.
    s.Select(slot::popwin);
    s.Write(6, 11, 70, "┌ Poll a Node " + Rep("─", 55) + "┐");
    s.Write(6, 12, 70, "│ Poll:       " + Rep("_", 40) + Blanks(15) + "│");
    s.Write(6, 13, 70, "│" + Blanks(68) + "│");
    s.Write(6, 14, 70, "└" + Rep("─", 68) + "┘");

    s.Select(slot::btext);
    s.Write(2, 2, 18, " Current Settings ");
    s.Write(22, 2, 19, " Today at a Glance ");
    s.Write(43, 2, 23, " Pending Outbound Mail ");
    s.Write(2, 9, 17, " Recent Activity ");
    s.Write(2, 20, 17, " Transfer Status ");

    s.Select(slot::wbrdr);
    // Top edges of the three upper windows, around their titles.
    s.Write(1, 2, 1, "┌");
    s.Write(20, 2, 2, "┐┌");
    s.Write(41, 2, 2, "┐┌");
    s.Write(66, 2, 15, Rep("─", 14) + "┐");
    // Side bars of the upper windows; the Transfer Status sides ride along
    // with rows 3 and 4.
    for (int row = 3; row <= 7; ++row) {
        s.Write(1, row, 1, "│");
        s.Write(20, row, 2, "││");
        s.Write(41, row, 2, "││");
        s.Write(80, row, 1, "│");
        if (row == 3 || row == 4) {
            s.Write(1, row + 18, 1, "│");
            s.Write(80, row + 18, 1, "│");
        }
    }
    // Bottom edges of the upper windows; the 81st cell is the corner (1,9).
    s.Write(1, 8, 81, "└" + Rep("─", 18) + "┘└" + Rep("─", 19) + "┘└" + Rep("─", 37) + "┘┌");
    s.Write(19, 9, 62, Rep("─", 61) + "┐");
    for (int row = 10; row <= 18; ++row) {
        s.Write(1, row, 1, "│");
        s.Write(80, row, 1, "│");
    }
    // Bottom of Recent Activity; the 81st cell is the corner (1,20).
    s.Write(1, 19, 81, "└" + Rep("─", 78) + "┘┌");
    s.Write(19, 20, 62, Rep("─", 61) + "┐");
    s.Write(1, 23, 80, "└" + Rep("─", 78) + "┘");

    return s;
}();

static_assert(kSteps.Complete());
static_assert(kSteps.writes == 92);
static_assert(kSteps.selects == 10);

}  // namespace

constinit const PreviewLayout kLayoutXeR1{
    kSteps.steps,
    OwnersOf(kSteps.steps, ValueCount(LayoutVariant::XeR1)),
};

}  // namespace tintlab
