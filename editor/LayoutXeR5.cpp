// The BinkleyTerm XE-R5 main screen, the only one with all twelve colours:
// windows share their frame lines, a modem window shows sent (msent) and
// received (mrecv) data, and the Poll Node pop-up lies over both frames, so
// the texts behind it are drawn only as far as they show beside it.
#include "editor/Layout.h"

namespace tintlab {
namespace {

constexpr auto kSteps = [] {
    LayoutSteps<133> s;

    s.Select(slot::brdr);
    s.Write(1, 1, 80, "-01-  Node: 4:321/987" + Blanks(29) + "Harbour Light - Fog Signal Inn");
    s.Write(1, 24, 80, "BinkleyTerm Colour Configuration Ver. 1.03XE/5" + Blanks(17) + "Press ESC To Exit");

    // The last line shows only as "MemF" beside the pop-up.
    s.Select(slot::set);
    s.Write(2, 3, 18, "97/06/20 Fri 13:22");
    s.Write(2, 4, 18, "Event:  11/SR     ");
    s.Write(2, 5, 18, "Port:   COM2      ");
    s.Write(2, 6, 18, "DTE:    115200    ");
    s.Write(2, 7, 18, "Status: Idle      ");
    s.Write(2, 8, 18, "Session:" + Blanks(10));
    s.Write(2, 9, 18, "Protcol:" + Blanks(10));
    s.Write(2, 10, 18, "Netmail:-" + Blanks(9));
    s.Write(2, 11, 4, "MemF");

    s.Select(slot::tday);
    s.Write(21, 3, 19, "In M/B/F:     0/0/0");
    s.Write(21, 4, 19, "Out:" + Blanks(9) + "0(0)/0");
    s.Write(21, 5, 19, "Rx #/Vol.:      0/0");
    s.Write(21, 6, 19, "Tx #/Vol.:      0/0");
    s.Write(21, 7, 19, "Last:     4:321/100");
    s.Write(21, 8, 19, Blanks(19));

    s.Select(slot::pndg);
    s.Write(41, 3, 39, "Address" + Blanks(11) + "Files Size Age  State");
    s.Write(41, 5, 39, "4:321/310" + Blanks(13) + "0   0    0  N   -");
    s.Write(41, 6, 39, "4:321/987.1" + Blanks(11) + "1  60K   0 H    -");
    s.Write(41, 7, 39, "4:321/987.13" + Blanks(10) + "3  17K  10 H    -");
    s.Write(41, 8, 39, "88:808/808" + Blanks(12) + "1 2.0K   0  N   -");

    s.Select(slot::rev);
    s.Write(41, 4, 39, "4:321/0" + Blanks(15) + "1 3.1K   0  N   -");

    // Row 14 shows only columns 2-5 beside the pop-up.
    s.Select(slot::actvty);
    s.Write(2, 14, 4, "    ");
    for (int row = 15; row <= 19; ++row) s.Write(2, row, 59, Blanks(59));
    s.Write(2, 20, 59, "+ 14:33:29 begin, BinkleyTerm Colour Config Ver. 1.03XE/5  ");
    s.Write(2, 21, 59, ": 14:33:29 Starting Event 10" + Blanks(31));
    s.Write(2, 22, 59, ": 14:33:33 Entering COLOUR CONFIGURATION Mode" + Blanks(14));

    // The Status window; its second line shows only beside the pop-up.
    s.Select(slot::trnsfr);
    s.Write(21, 10, 59, "Event 11 (Tyst / S R ) is running." + Blanks(25));
    s.Write(76, 11, 4, "    ");

    // The pop-up's top edge leaves room for its title.
    s.Select(slot::popwin);
    s.Write(6, 11, 2, "┌┤");
    s.Write(17, 11, 59, "├" + Rep("─", 57) + "┐");
    s.Write(6, 12, 70, "│ Poll:       " + Rep("_", 40) + Blanks(15) + "│");
    s.Write(6, 13, 70, "│" + Blanks(68) + "│");
    s.Write(6, 14, 70, "└" + Rep("─", 68) + "┘");

    // The modem window: its first line shows only beside the pop-up.
    s.Select(slot::msent);
    s.Write(76, 14, 4, "    ");
    for (int row = 15; row <= 20; ++row) s.Write(62, row, 18, Blanks(18));
    s.Write(62, 21, 18, "ATZ" + Blanks(15));

    s.Select(slot::mrecv);
    s.Write(62, 22, 18, "OK" + Blanks(16));

    // Titles; "Rec" and "y" are what the pop-up leaves of "Recent Activity".
    s.Select(slot::btext);
    s.Write(3, 2, 16, "Current Settings");
    s.Write(22, 2, 17, "Today at a Glance");
    s.Write(42, 2, 21, "Pending Outbound Mail");
    s.Write(22, 9, 6, "Status");
    s.Write(8, 11, 9, "Poll Node");
    s.Write(3, 13, 3, "Rec");
    s.Write(76, 13, 1, "y");

    s.Select(slot::wbrdr);
    s.Write(1, 2, 2, "┌┤");
    s.Write(19, 2, 3, "├┬┤");
    s.Write(39, 2, 3, "├┬┤");
    s.Write(63, 2, 18, "├" + Rep("─", 16) + "┐");
    // Side bars, upper and lower frame together, row by row. A bar is left
    // out where another piece takes the cell: row 9's junctions, the pop-up
    // over column 20 on row 11, and the "┴" that ends column 40 on row 9.
    for (int r = 3; r <= 11; ++r) {
        s.Write(1, r, 1, "│");
        if (r != 9) s.Write(80, r, 1, "│");
        if (r <= 10 && r != 9) s.Write(20, r, 1, "│");
        if (r <= 8) s.Write(40, r, 1, "│");
        if (r <= 10) s.Write(61, r + 12, 1, "│");
        s.Write(1, r + 11, 1, "│");
        s.Write(80, r + 11, 1, "│");
    }
    s.Write(20, 9, 2, "├┤");
    s.Write(28, 9, 53, "├" + Rep("─", 11) + "┴" + Rep("─", 39) + "┤");
    s.Write(1, 12, 5, "└────");
    // Closes the upper frame, then its last two cells open the lower one at (1,13).
    s.Write(76, 12, 7, "────┘┌┤");
    s.Write(77, 13, 4, "├──┐");
    s.Write(1, 23, 80, "└" + Rep("─", 59) + "┴" + Rep("─", 18) + "┘");

    return s;
}();

static_assert(kSteps.Complete());
static_assert(kSteps.writes == 121);
static_assert(kSteps.selects == 12);

}  // namespace

constinit const PreviewLayout kLayoutXeR5{
    kSteps.steps,
    OwnersOf(kSteps.steps, ValueCount(LayoutVariant::XeR5)),
};

}  // namespace tintlab
