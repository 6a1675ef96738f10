#include "console/Renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace tintlab {
namespace {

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

TEST(Renderer, FullScreenSendsOnlyWhatChanged) {
    Fixture f;
    f.renderer.StartFullScreen();
    f.screen.SetAttribute(0x00);
    f.screen.Clear();
    // The first frame: the cursor hidden, one colour change, every cell,
    // and a cursor move at the start of each row.
    std::string first = "\x1b[?25l\x1b[H" + Sgr(0x00) + std::string(80, ' ');
    for (int row = 2; row <= 25; ++row) first += "\x1b[" + std::to_string(row) + "H" + std::string(80, ' ');
    EXPECT_EQ(f.Render(), first);

    struct Case {
        const char* name;
        int column, row;
        std::uint8_t attribute;
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"nothing changed", 1, 1, 0x00, "", ""},
        {"one cell", 10, 5, 0x1E, "x", "\x1b[5;10H" + Sgr(0x1E) + "x"},
        {"a run is one move and one colour", 1, 3, 0x4F, "abc", "\x1b[3H" + Sgr(0x4F) + "abc"},
        {"same colour as the terminal has: no colour change", 4, 3, 0x4F, "d", "d"},
        {"the same cell again: nothing", 10, 5, 0x1E, "x", ""},
        {"box character in UTF-8", 79, 25, 0x1E, "\xC4", "\x1b[25;79H" + Sgr(0x1E) + "\xE2\x94\x80"},
    };
    for (const Case& c : cases) {
        f.screen.GotoXY(c.column, c.row);
        f.screen.SetAttribute(c.attribute);
        f.screen.Write(c.text);
        EXPECT_EQ(f.Render(), c.expected) << c.name;
    }
}

TEST(Renderer, FullScreenSkipsWhatLooksTheSame) {
    Fixture f;
    f.renderer.StartFullScreen();
    f.screen.SetAttribute(0x1E);
    f.screen.Clear();
    f.screen.GotoXY(1, 1);
    f.screen.Write("ab  cd");
    f.Render();

    // A new foreground over the whole row: the blanks look the same, and
    // two of them are cheaper to write again than a cursor move.
    f.screen.SetAttribute(0x1C);
    f.screen.GotoXY(1, 1);
    f.screen.Write("ab  cd");
    EXPECT_EQ(f.Render(), "\x1b[H" + Sgr(0x1C) + "ab  cd");
    // Further blanks are jumped over.
    f.screen.GotoXY(1, 1);
    f.screen.SetAttribute(0x1A);
    f.screen.Write("ab");
    f.screen.GotoXY(1, 2);
    f.screen.Write("     z");
    EXPECT_EQ(f.Render(), "\x1b[H" + Sgr(0x1A) + "ab\x1b[2;6Hz");

    // Cells in other colours are not written again.
    f.screen.GotoXY(4, 1);
    f.screen.SetAttribute(0x1A);
    f.screen.Write("!");
    f.screen.GotoXY(6, 1);
    f.screen.Write("?");
    EXPECT_EQ(f.Render(), "\x1b[1;4H!\x1b[1;6H?");
}

TEST(Renderer, FullScreenPlacesAVisibleCursor) {
    Fixture f;
    f.renderer.StartFullScreen();
    f.Render();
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
