#include "console/Renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace tintlab {
namespace {

constexpr const char* kSmam = "\x1b[?7h";

std::string Sgr(std::uint8_t attribute, ColourMode mode = ColourMode::TrueColour) {
    OutputBuffer out;
    AppendSgr(out, attribute, mode, Bit7::BrightBackground);
    return std::string(out.View());
}

struct Fixture {
    explicit Fixture(RendererSetup setup = {}, const PlatformProfile& profile = kOs2Profile) : screen(profile) {
        setup.colours = ColourMode::TrueColour;
        renderer.Setup(setup);
    }
    std::string Render(bool cursorVisible = false) {
        out.Clear();
        renderer.Render(screen, cursorVisible, out);
        return std::string(out.View());
    }
    Screen screen;
    Renderer renderer;
    OutputBuffer out;
};

// A full-screen terminal as the terminal tests have them: xterm's terminfo
// (bce, ech, hpa, vpa, am, xenl, smam) in a window of 80x25 unless a case
// says otherwise.
struct Terminal {
    ColourMode mode = ColourMode::Sixteen;
    bool bce = true;
    bool ech = true;
    bool columnAndRow = true;
    int columns = 80;
    int rows = 25;
    bool marginWaits = true;       // am and xenl
    const char* autoMargins = kSmam;
};

struct FullScreen {
    explicit FullScreen(Terminal t = {}, const PlatformProfile& profile = kOs2Profile, RendererSetup setup = {})
        : screen(profile) {
        setup.colours = t.mode;
        setup.bit7 = profile.bit7;
        setup.backColourErase = t.bce;
        setup.eraseChars = t.ech ? "\x1b[%p1%dX" : "";
        setup.columnAddress = t.columnAndRow ? "\x1b[%i%p1%dG" : "";
        setup.rowAddress = t.columnAndRow ? "\x1b[%i%p1%dd" : "";
        setup.marginWaits = t.marginWaits;
        setup.autoMargins = t.autoMargins;
        renderer.Setup(setup);
        renderer.StartFullScreen();
        renderer.SetTerminalSize(t.columns, t.rows);
    }
    // The screen cleared in an attribute and shown, as the editor starts.
    FullScreen& Cleared(std::uint8_t attribute) {
        screen.SetAttribute(attribute);
        screen.Clear();
        Render();
        return *this;
    }
    // Text in an attribute shown at the top left: the terminal's pen is that
    // attribute's, all of it.
    FullScreen& InPen(std::uint8_t attribute) {
        Write(1, 1, attribute, "-");
        Render();
        return *this;
    }
    void Write(int column, int row, std::uint8_t attribute, const char* text) {
        screen.GotoXY(column, row);
        screen.SetAttribute(attribute);
        screen.Write(text);
    }
    std::string Render(bool cursorVisible = false) {
        out.Clear();
        renderer.Render(screen, cursorVisible, out);
        return std::string(out.View());
    }
    Screen screen;
    Renderer renderer;
    OutputBuffer out;
};

TEST(Renderer, FirstFrameStartsFromOneClearInTheCommonBackground) {
    FullScreen f;
    f.screen.SetAttribute(0x17);
    f.screen.Clear();
    f.Write(3, 2, 0x1E, "ab");
    // The clear in blue; then only the text, its foreground alone.
    // The margin on first, since text runs on past column 80.
    EXPECT_EQ(f.Render(), "\x1b[?25l\x1b[?7h\x1b[0;44m\x1b[H\x1b[2J\x1b[2;3H\x1b[93mab");

    struct Case {
        const char* name;
        Terminal terminal;
    };
    // Where a clear would not fill the screen in that colour, or would
    // colour the window beyond the picture, every cell is written.
    const Case cases[] = {
        {"no bce: a clear gives the terminal's own background", Terminal{ColourMode::Sixteen, false, false, true, 80, 25}},
        {"a larger window", Terminal{ColourMode::Sixteen, true, true, true, 100, 30}},
        {"the size not known", Terminal{ColourMode::Sixteen, true, true, true, 0, 0}},
    };
    for (const Case& c : cases) {
        FullScreen g(c.terminal);
        g.screen.SetAttribute(0x17);
        g.screen.Clear();
        g.Write(1, 25, 0x1E, "z");
        const std::string frame = g.Render();
        EXPECT_EQ(frame.find("\x1b[2J"), std::string::npos) << c.name;
        EXPECT_EQ(frame.find("\x1b[K"), std::string::npos) << c.name << ": erasing to the end of a row";
        EXPECT_NE(frame.find("\x1b[93mz"), std::string::npos) << c.name;
    }
    // Without bce blanks are written, with ech on a larger window erased
    // row by row.
    EXPECT_EQ(FullScreen(cases[0].terminal).Cleared(0x17).Render(), "");
    FullScreen noBce(cases[0].terminal);
    noBce.screen.SetAttribute(0x17);
    noBce.screen.Clear();
    EXPECT_EQ(noBce.Render(), "\x1b[?25l\x1b[?7h\x1b[H\x1b[0;44m" + std::string(2000, ' '));
    FullScreen larger(cases[1].terminal);
    larger.screen.SetAttribute(0x17);
    larger.screen.Clear();
    std::string rows = "\x1b[?25l\x1b[?7h\x1b[H\x1b[0;44m\x1b[80X";
    for (int row = 2; row <= 25; ++row) rows += "\r\n\x1b[80X";
    EXPECT_EQ(larger.Render(), rows);
}

TEST(Renderer, ColourChangesSendOnlyWhatDiffers) {
    struct Case {
        const char* name;
        ColourMode mode;
        std::uint8_t attribute;  // after 0x17 (light grey on blue)
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"foreground only, 16 colours", ColourMode::Sixteen, 0x1E, "x", "\x1b[5;10H\x1b[93mx"},
        {"background only", ColourMode::Sixteen, 0x47, "x", "\x1b[5;10H\x1b[41mx"},
        {"both in one sequence", ColourMode::Sixteen, 0x4E, "x", "\x1b[5;10H\x1b[93;41mx"},
        {"bright background", ColourMode::Sixteen, 0xC7, "x", "\x1b[5;10H\x1b[101mx"},
        {"256 colours", ColourMode::Palette256, 0x1E, "x", "\x1b[5;10H\x1b[38;5;227mx"},
        {"true colour", ColourMode::TrueColour, 0x47, "x", "\x1b[5;10H\x1b[48;2;170;0;0mx"},
        {"a blank needs its background alone", ColourMode::Sixteen, 0x4E, " ", "\x1b[5;10H\x1b[41m "},
        {"a blank in the same background: nothing", ColourMode::Sixteen, 0x1E, " ", ""},
        {"8 colours: bright by bold", ColourMode::Eight, 0x1F, "x", "\x1b[5;10H\x1b[1mx"},
        {"8 colours: bright background by blink", ColourMode::Eight, 0x97, "x", "\x1b[5;10H\x1b[5mx"},
    };
    for (const Case& c : cases) {
        FullScreen f(Terminal{c.mode});
        f.Cleared(0x17).InPen(0x17);
        f.Write(10, 5, c.attribute, c.text);
        EXPECT_EQ(f.Render(), c.expected) << c.name;
    }

    // Switching an attribute off: one by one where that is shorter, else a
    // reset and the whole pen.
    FullScreen f(Terminal{ColourMode::Eight});
    f.Cleared(0x17).InPen(0x17);
    f.Write(10, 5, 0x9F, "x");
    EXPECT_EQ(f.Render(), "\x1b[5;10H\x1b[1;5mx");
    f.Write(11, 5, 0x17, "y");
    EXPECT_EQ(f.Render(), "\x1b[22;25my");
    f.Write(12, 5, 0x9F, "z");
    f.Render();
    f.Write(13, 5, 0x24, "w");
    EXPECT_EQ(f.Render(), "\x1b[0;31;42mw") << "a reset is shorter than 22;25;31;42";

    // The colours in force are not sent again: the status line after a
    // preview drawn in the same attribute.
    FullScreen s;
    s.Cleared(0x00);
    s.Write(1, 24, 0x07, "preview");
    s.Render();
    s.Write(1, 25, 0x07, "Current work area");
    EXPECT_EQ(s.Render(), "\r\nCurrent work area");
}

TEST(Renderer, RunsOfBlanksAreErasedWhereThatIsShorter) {
    struct Case {
        const char* name;
        Terminal terminal;
        int column;
        int length;
        std::string expected;
    };
    const Case cases[] = {
        {"a run of blanks", {}, 10, 20, "\x1b[3;10H\x1b[41m\x1b[20X"},
        {"to the end of the row", {}, 30, 51, "\x1b[3;30H\x1b[41m\x1b[K"},
        {"a few blanks are written", {}, 10, 3, "\x1b[3;10H\x1b[41m   "},
        {"no bce: written", Terminal{ColourMode::Sixteen, false, false}, 10, 20, "\x1b[3;10H\x1b[41m" + std::string(20, ' ')},
        {"no ech: to the end of the row only", Terminal{ColourMode::Sixteen, true, false}, 10, 20,
         "\x1b[3;10H\x1b[41m" + std::string(20, ' ')},
        {"no ech, to the end of the row", Terminal{ColourMode::Sixteen, true, false}, 30, 51, "\x1b[3;30H\x1b[41m\x1b[K"},
        {"a larger window: the count, never to its end", Terminal{ColourMode::Sixteen, true, true, true, 100, 30}, 30, 51,
         "\x1b[3;30H\x1b[41m\x1b[51X"},
    };
    for (const Case& c : cases) {
        FullScreen f(c.terminal);
        f.Cleared(0x17);
        f.Write(c.column, 3, 0x47, std::string(static_cast<std::size_t>(c.length), ' ').c_str());
        EXPECT_EQ(f.Render(), c.expected) << c.name;
    }

    // Text after the erased run: the cursor goes on from where the erase
    // left it.
    FullScreen f;
    f.Cleared(0x17);
    f.Write(10, 3, 0x4F, (std::string(20, ' ') + "ab").c_str());
    EXPECT_EQ(f.Render(), "\x1b[3;10H\x1b[97;41m\x1b[20X\x1b[20Cab") << "the erase sets the text's colour too";
}

TEST(Renderer, CursorMovesAreTheShortestThatIsSafe) {
    // The cell written last leaves the cursor behind it; the visible cursor
    // then goes to the model's write position, in any direction.
    struct Case {
        const char* name;
        Terminal terminal;
        int fromColumn, fromRow;  // the cell written
        int column, row;          // where the cursor goes
        const char* expected;
    };
    constexpr Terminal kNoColumnOrRow{ColourMode::Sixteen, true, true, false};
    const Case cases[] = {
        {"right along the row", {}, 9, 5, 20, 5, "\x1b[10C"},
        {"one right", {}, 9, 5, 11, 5, "\x1b[C"},
        {"one left: backspace", {}, 10, 5, 10, 5, "\b"},
        {"a little left", {}, 40, 5, 38, 5, "\x1b[3D"},
        {"to column 1", {}, 40, 5, 1, 5, "\r"},
        {"to a column", {}, 40, 5, 5, 5, "\x1b[5G"},
        {"one up", {}, 10, 20, 11, 19, "\x1b[A"},
        {"one down", {}, 10, 5, 11, 6, "\x1b[B"},
        {"up to a row in the column", {}, 10, 20, 11, 5, "\x1b[5d"},
        {"the next row's start", {}, 40, 5, 1, 6, "\r\n"},
        {"the next row, a little in", {}, 40, 11, 3, 12, "\r\n\x1b[2C"},
        {"down and one left", {}, 10, 5, 10, 6, "\x1b[B\b"},
        {"anywhere else", {}, 40, 5, 70, 20, "\x1b[20;70H"},
        {"no vpa: relative", kNoColumnOrRow, 10, 20, 11, 5, "\x1b[15A"},
        {"no hpa: back to column 1 and on", kNoColumnOrRow, 40, 5, 2, 5, "\r\x1b[C"},
        // After column 80 the terminals differ in where a relative move goes.
        {"after column 80: to a column", {}, 80, 5, 70, 5, "\x1b[70G"},
        {"after column 80: the next row", {}, 80, 5, 2, 6, "\r\n\x1b[C"},
        {"after column 80: further", {}, 80, 5, 5, 9, "\x1b[9;5H"},
    };
    for (const Case& c : cases) {
        FullScreen f(c.terminal);
        f.Cleared(0x17);
        f.Write(c.fromColumn, c.fromRow, 0x1E, "a");
        f.screen.GotoXY(c.column, c.row);
        const std::string frame = f.Render(true);
        const std::string written = "\x1b[93ma";
        ASSERT_NE(frame.find(written), std::string::npos) << c.name << ": " << frame;
        EXPECT_EQ(frame.substr(frame.find(written) + written.size()), std::string(c.expected) + "\x1b[?25h") << c.name;
    }

    // Cells between that show the colours in force are written again where
    // that is shorter than a move.
    FullScreen f;
    f.Cleared(0x17);
    f.Write(1, 1, 0x1E, "abcd");
    f.Render();
    f.Write(1, 1, 0x1C, "a");
    f.Write(4, 1, 0x1C, "d");
    EXPECT_EQ(f.Render(), "\r\x1b[91ma\x1b[2Cd") << "two cells in yellow: a move";
    f.Write(1, 1, 0x1E, "ab  e");
    f.Render();
    f.Write(1, 1, 0x1C, "ab");
    f.Write(5, 1, 0x1C, "e");
    EXPECT_EQ(f.Render(), "\r\x1b[91mab  e") << "two blanks: written again";
}

TEST(Renderer, PastColumn80TheTerminalsMarginIsTheMove) {
    // Text for the next row runs on from column 80 by itself on a terminal
    // 80 wide whose margin waits and is switched on; else it needs CR LF, and
    // where the margin does not wait the cursor is placed absolutely.
    struct Case {
        const char* name;
        Terminal terminal;
        const char* expected;
    };
    const Case cases[] = {
        {"runs on", {}, ""},
        {"a larger window", Terminal{ColourMode::Sixteen, true, true, true, 100, 30}, "\r\n"},
        {"no smam", Terminal{ColourMode::Sixteen, true, true, true, 80, 25, true, ""}, "\r\n"},
        {"no xenl", Terminal{ColourMode::Sixteen, true, true, true, 80, 25, false, kSmam}, "\x1b[6H"},
    };
    for (const Case& c : cases) {
        FullScreen f(c.terminal);
        f.Cleared(0x17);
        f.Write(80, 5, 0x1E, "xy");
        EXPECT_EQ(f.Render(), std::string("\x1b[5;80H\x1b[93mx") + c.expected + "y") << c.name;
    }
}

TEST(Renderer, LineDrawingSetOnlyAroundLineCharacters) {
    RendererSetup setup;
    setup.glyphs = GlyphMode::Acs;
    setup.acsc = "qqxxllkk";
    setup.enterAcs = "\x0e";
    setup.exitAcs = "\x0f";
    FullScreen f({}, kOs2Profile, setup);
    f.Cleared(0x17);
    // Blanks and capitals are the same in both sets; lower case is not.
    f.Write(1, 2, 0x1E, "\xDA\xC4 AB \xC4\xBFz");
    EXPECT_EQ(f.Render(), "\r\n\x1b[93m\x0elq AB qk\x0fz");
    f.Write(1, 3, 0x1E, "\xC4");
    EXPECT_EQ(f.Render(), "\r\n\x0eq\x0f") << "the normal set again at the end of an update";
}

TEST(Renderer, FullScreenPlacesAVisibleCursor) {
    FullScreen f;
    f.Cleared(0x17);
    f.screen.GotoXY(5, 25);
    EXPECT_EQ(f.Render(true), "\x1b[25;5H\x1b[?25h");
    EXPECT_EQ(f.Render(true), "");
}

TEST(Renderer, LineModeWritesTextBelowTheCursorInTheTerminalsColours) {
    Fixture f;
    f.renderer.StartPage();
    f.screen.Write("ab\ncd");
    EXPECT_EQ(f.Render(), "\x1b[?25l\x1b[0mab\r\n\x1b[Kcd");

    f.screen.SetAttribute(0x4F);
    f.screen.Write("!");
    EXPECT_EQ(f.Render(), Sgr(0x4F) + "!");

    // Backwards over a row: relative moves only.
    f.screen.GotoXY(2, 1);
    f.screen.SetAttribute(0x07);
    f.screen.Write("B");
    EXPECT_EQ(f.Render(), "\x1b[1A\r\x1b[1C\x1b[0mB");

    f.out.Clear();
    f.renderer.FinishPage(f.out);
    EXPECT_EQ(std::string(f.out.View()), "\x1b[1B\r\r\n") << "the prompt comes below the text";
}

TEST(Renderer, PlainOutputIsTextOnly) {
    RendererSetup setup;
    setup.plain = true;
    setup.glyphs = GlyphMode::Ascii;
    Fixture f(setup, kDosProfile);
    f.renderer.StartPage();
    f.screen.SetAttribute(0x1E);
    f.screen.Write("a b\n\r\xDA\xC4\xBF");
    EXPECT_EQ(f.Render(true), "a b\n+-+");
    f.out.Clear();
    f.renderer.FinishPage(f.out);
    EXPECT_EQ(std::string(f.out.View()), "\n");
}

TEST(Renderer, AlternateCharacterSetForLineDrawing) {
    RendererSetup setup;
    setup.glyphs = GlyphMode::Acs;
    setup.acsc = "qqxxllkk";
    setup.enterAcs = "<";
    setup.exitAcs = ">";
    Fixture f(setup);
    f.renderer.StartPage();
    f.screen.Write("\xDA\xC4\xBFz\xC1");  // the last has no acsc pair here: ASCII
    EXPECT_EQ(f.Render(), "\x1b[?25l\x1b[0m<lqk>z+");
}

TEST(Renderer, LineModeFollowsTheModelWhenItScrolls) {
    Fixture f;
    f.renderer.StartPage();
    f.screen.GotoXY(1, 25);
    f.screen.Write("last\n");
    const std::string out = f.Render();
    // The page grows to 25 rows, then one more line pushes it up.
    EXPECT_NE(out.find("last"), std::string::npos);
    f.screen.Write("next");
    EXPECT_EQ(f.Render(), "\x1b[1B\rnext");
}

}  // namespace
}  // namespace tintlab
