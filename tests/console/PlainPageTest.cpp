#include "console/PlainPage.h"

#include <gtest/gtest.h>

#include <string>

#include "console/Page.h"

namespace tintlab {
namespace {

struct Plain {
    Screen screen{kOs2Profile};
    PlainPage page;
    OutputBuffer out;
    Plain() {
        page.Setup(true, Cell{' ', kOs2Profile.startAttribute});
        page.Start();
    }
    std::string Render(bool cursorVisible = false) {
        out.Clear();
        page.Render(screen, cursorVisible, out);
        return std::string(out.View());
    }
    std::string Finish() {
        out.Clear();
        page.Finish(out);
        return std::string(out.View());
    }
};

// Text alone, forward only: new lines and spaces, never a move back, and
// what changes on a line already left stays as it was written.
TEST(PlainPage, WritesForwardOnly) {
    Plain p;
    p.screen.SetAttribute(0x1E);
    p.screen.Write("ab\r\n   \xC4 x");
    EXPECT_EQ(p.Render(), "ab\n   \xE2\x94\x80 x") << "colours dropped, glyphs in UTF-8";
    p.screen.GotoXY(10, 2);
    p.screen.Write("y");
    EXPECT_EQ(p.Render(), "   y") << "spaces reach column 10";
    p.screen.GotoXY(4, 4);
    EXPECT_EQ(p.Render(true), "\n\n   ") << "a shown cursor is reached by new lines and spaces";
    EXPECT_EQ(p.Finish(), "\n");
}

TEST(PlainPage, FollowsTheModelsScroll) {
    Plain p;
    p.screen.GotoXY(1, 25);
    p.screen.Write("last");
    EXPECT_EQ(p.Render(), std::string(24, '\n') + "last");
    p.screen.Write("\r\nend");
    EXPECT_EQ(p.Render(), "\nend") << "one new line for the scroll; the row above is not written again";
    // More scrolls than rows between two updates: a screen of new lines.
    for (int i = 0; i < 40; ++i) p.screen.Write("\r\n");
    EXPECT_EQ(p.Render(), std::string(25, '\n'));
}

TEST(PlainPage, NothingShownLeavesTheLineFresh) {
    Plain p;
    EXPECT_EQ(p.Render(), "");
    EXPECT_EQ(p.Finish(), "");
}

// The page's last row: the last that shows anything, or the one above an
// output cursor at column 1 below it.
TEST(Page, LastRow) {
    struct Case {
        const char* name;
        int textRow;  // 0: nothing shown
        int cursorColumn, cursorRow;
        int last;
    };
    const Case cases[] = {
        {"nothing", 0, 1, 1, 0},
        {"text on row 1", 1, 4, 1, 1},
        {"cursor on a fresh line", 1, 1, 3, 2},
        {"cursor inside a line", 1, 5, 3, 1},
        {"text below the cursor", 3, 1, 2, 3},
    };
    for (const Case& c : cases) {
        Page page;
        page.Start(Cell{' ', 0x07});
        page.SetRows(5);
        if (c.textRow != 0) page.Shown(2, c.textRow) = Cell{'x', 0x07};
        EXPECT_EQ(page.LastRow(c.cursorColumn, c.cursorRow), c.last) << c.name;
    }
    Page page;
    page.Start(Cell{' ', 0x07});
    page.Shown(1, 1) = Cell{' ', 0x1F};
    EXPECT_EQ(page.LastRow(2, 1), 1) << "a blank in other colours shows";
}

}  // namespace
}  // namespace tintlab
