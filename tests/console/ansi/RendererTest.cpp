#include "console/ansi/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tintlab {
namespace {

constexpr const char* kSmam = "\x1b[?7h";

std::string Sgr(std::uint8_t attribute, ColourMode mode = ColourMode::TrueColour) {
    OutputBuffer out;
    AppendSgr(out, attribute, mode, Bit7::BrightBackground);
    return std::string(out.View());
}

// A model and the renderer that shows it; Render gives one update's bytes.
struct Shown {
    explicit Shown(const TargetProfile& profile) : screen(profile) {}
    std::string Render(bool cursorVisible = false) {
        out.Clear();
        renderer.Render(screen, cursorVisible, out);
        return std::string(out.View());
    }
    Screen screen;
    Renderer renderer;
    OutputBuffer out;
};

// Line mode, in true colour.
struct Fixture : Shown {
    explicit Fixture(TerminalCapabilities capabilities = {}, const TargetProfile& profile = kOs2Profile)
        : Shown(profile) {
        capabilities.colours = ColourMode::TrueColour;
        renderer.SetCapabilities(capabilities);
    }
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
    bool marginWaits = true;  // am and xenl
    const char* autoMargins = kSmam;
};

struct FullScreen : Shown {
    explicit FullScreen(Terminal t = {}, const TargetProfile& profile = kOs2Profile,
                        TerminalCapabilities capabilities = {})
        : Shown(profile) {
        capabilities.colours = t.mode;
        capabilities.bit7 = profile.bit7;
        capabilities.backColourErase = t.bce;
        capabilities.eraseChars = t.ech ? "\x1b[%p1%dX" : "";
        capabilities.columnAddress = t.columnAndRow ? "\x1b[%i%p1%dG" : "";
        capabilities.rowAddress = t.columnAndRow ? "\x1b[%i%p1%dd" : "";
        capabilities.marginWaits = t.marginWaits;
        capabilities.autoMargins = t.autoMargins;
        renderer.SetCapabilities(capabilities);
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
    // clang-format off
    const Case cases[] = {
        {"no bce: a clear gives the terminal's own background", Terminal{ColourMode::Sixteen, false, false, true, 80, 25}},
        {"a larger window", Terminal{ColourMode::Sixteen, true, true, true, 100, 30}},
        {"the size not known", Terminal{ColourMode::Sixteen, true, true, true, 0, 0}},
    };
    // clang-format on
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
    // clang-format off
    const Case cases[] = {
        {"a run of blanks", {}, 10, 20, "\x1b[3;10H\x1b[41m\x1b[20X"},
        {"to the end of the row", {}, 30, 51, "\x1b[3;30H\x1b[41m\x1b[K"},
        {"a few blanks are written", {}, 10, 3, "\x1b[3;10H\x1b[41m   "},
        {"no bce: written", Terminal{ColourMode::Sixteen, false, false}, 10, 20, "\x1b[3;10H\x1b[41m" + std::string(20, ' ')},
        // Without bce an erase shows the terminal's own background, whatever
        // the pen: ech alone is not enough.
        {"ech but no bce: written", Terminal{ColourMode::Sixteen, false, true}, 10, 20, "\x1b[3;10H\x1b[41m" + std::string(20, ' ')},
        {"ech but no bce, to the end of the row: written", Terminal{ColourMode::Sixteen, false, true}, 30, 51, "\x1b[3;30H\x1b[41m" + std::string(51, ' ')},
        {"no ech: to the end of the row only", Terminal{ColourMode::Sixteen, true, false}, 10, 20,
         "\x1b[3;10H\x1b[41m" + std::string(20, ' ')},
        {"no ech, to the end of the row", Terminal{ColourMode::Sixteen, true, false}, 30, 51, "\x1b[3;30H\x1b[41m\x1b[K"},
        {"a larger window: the count, never to its end", Terminal{ColourMode::Sixteen, true, true, true, 100, 30}, 30, 51,
         "\x1b[3;30H\x1b[41m\x1b[51X"},
    };
    // clang-format on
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

TEST(Renderer, CellsThatShowRightAreWrittenAgainWhereThatIsShorterThanAMove) {
    // (Where each move goes and its length: CursorMovesTest and the
    // read-back in RendererPictureTest.)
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

    // Where the terminal wraps at once (am without xenl), writing the
    // bottom right cell would scroll the screen: it is never written, on a
    // terminal that is or may be 80x25.
    struct Corner {
        const char* name;
        int columns, rows;
        std::size_t blanks;  // written in a new background
    };
    const Corner corners[] = {
        {"80x25", 80, 25, 1999},
        {"the size not known", 0, 0, 1999},
        {"a larger window", 100, 30, 2000},
    };
    for (const Corner& c : corners) {
        TerminalCapabilities capabilities;
        capabilities.wrapsAtOnce = true;
        FullScreen f(Terminal{ColourMode::Sixteen, false, false, true, c.columns, c.rows, false, ""}, kOs2Profile,
                     capabilities);
        f.Cleared(0x07);
        f.screen.SetAttribute(0x17);
        f.screen.Clear();
        const std::string frame = f.Render();
        EXPECT_EQ(static_cast<std::size_t>(std::count(frame.begin(), frame.end(), ' ')), c.blanks) << c.name;
    }
}

TEST(Renderer, RunsOfOneGlyphAreRepeatedWhereTheTerminalRepeats) {
    const std::string line = "\xE2\x94\x80";  // U+2500, three bytes in UTF-8
    struct Case {
        const char* name;
        Terminal terminal;
        GlyphMode glyphs;
        bool repeats;
        int column;
        std::string text;
        std::string expected;
    };
    constexpr Terminal kNoErase{ColourMode::Sixteen, false, false};
    // clang-format off
    const Case cases[] = {
        {"a line", {}, GlyphMode::Utf8, true, 10, std::string(20, '\xC4'), "\x1b[3;10H\x1b[93m" + line + "\x1b[19b"},
        {"never into column 80", {}, GlyphMode::Utf8, true, 71, std::string(10, '\xC4'), "\x1b[3;71H\x1b[93m" + line + "\x1b[8b" + line},
        {"three letters: the glyph is shorter", {}, GlyphMode::Utf8, true, 10, "aaa", "\x1b[3;10H\x1b[93maaa"},
        {"two lines: written", {}, GlyphMode::Utf8, true, 10, "\xC4\xC4", "\x1b[3;10H\x1b[93m" + line + line},
        {"three lines: repeated", {}, GlyphMode::Utf8, true, 10, "\xC4\xC4\xC4", "\x1b[3;10H\x1b[93m" + line + "\x1b[2b"},
        {"blanks without an erase", kNoErase, GlyphMode::Utf8, true, 10, "x" + std::string(20, ' '), "\x1b[3;10H\x1b[93;41mx \x1b[19b"},
        {"not where the terminal was not seen to repeat", {}, GlyphMode::Utf8, false, 10, std::string(5, '\xC4'), "\x1b[3;10H\x1b[93m" + line + line + line + line + line},
        {"not through the line-drawing set", {}, GlyphMode::Ascii, true, 10, std::string(8, '\xC4'), "\x1b[3;10H\x1b[93m--------"},
    };
    // clang-format on
    for (const Case& c : cases) {
        TerminalCapabilities capabilities;
        capabilities.glyphs = c.glyphs;
        capabilities.repeats = c.repeats;
        FullScreen f(c.terminal, kOs2Profile, capabilities);
        f.Cleared(0x17);
        const std::uint8_t attribute = c.text[1] == ' ' ? 0x4E : 0x1E;
        f.Write(c.column, 3, attribute, c.text.c_str());
        EXPECT_EQ(f.Render(), c.expected) << c.name;
    }

    // A repeat follows its glyph at once, in the pen it was written in: a
    // change of colour within the run is a glyph of its own again.
    TerminalCapabilities capabilities;
    capabilities.repeats = true;
    FullScreen f({}, kOs2Profile, capabilities);
    f.Cleared(0x17);
    f.Write(1, 4, 0x1E, "\xC4\xC4\xC4\xC4");
    f.Write(5, 4, 0x1C, "\xC4\xC4\xC4\xC4");
    EXPECT_EQ(f.Render(), "\x1b[4H\x1b[93m" + line + "\x1b[3b\x1b[91m" + line + "\x1b[3b");
}

TEST(Renderer, FirstFrameClearsInTheCheapestBackground) {
    // Most blanks are blue, but each lies between letters and costs a byte
    // whatever the clear; the grey last row is free only where the clear is
    // grey.
    FullScreen f;
    f.screen.SetAttribute(0x70);
    f.screen.Clear();
    for (int row = 1; row <= 24; ++row) {
        std::string text;
        for (int column = 1; column <= 80; column += 2) text += "x ";
        f.Write(1, row, 0x17, text.c_str());
    }
    const std::string frame = f.Render();
    EXPECT_EQ(frame.rfind("\x1b[?25l\x1b[?7h\x1b[0;47m\x1b[H\x1b[2J", 0), 0u) << frame.substr(0, 40);
}

// The alternate character sets of real terminfo entries (infocmp of
// ncurses' entries; kitty's as kitty ships it).
struct AcsTerminal {
    const char* name;
    const char* acsc;
    const char* enter;
    const char* exit;
};
// clang-format off
constexpr AcsTerminal kAcsTerminals[] = {
    {"xterm", "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B"},
    {"rxvt-unicode", "+C,D-A.B0E``aaffgghFiGjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B"},
    {"st", "+C,D-A.B0E``aaffgghFiGjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B"},
    {"tmux", "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x0e", "\x0f"},
    {"screen", "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x0e", "\x0f"},
    {"linux", "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x0e", "\x0f"},
    {"xterm-kitty", "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B"},
    {"mlterm", "00``aaffgghhjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B"},
    {"putty", "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x0e", "\x0f"},
    {"vt100", "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x0e", "\x0f"},
    {"vt220", "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0$<2>", "\x1b(B$<4>"},
    {"ansi", "+\020,\021-\030.\0310\333`\004a\261f\370g\361h\260j\331k\277l\332m\300n\305o~p\304q\304r\304s_t\303u\264v\301w\302x\263y\363z\362{\343|\330}\234~\376", "\x1b[11m", "\x1b[10m"},
    {"scoansi", "+/,.-\230.\2310[5566778899::;;<<==>>FFGGHHIIJJKKLLMMNNOOPPQQRRSSTTUUVVWWXX`\204a0fxgqh2jYk?lZm@nEqDtCu4vAwBx3yszr{c}\034~\207", "\x1b[12m", "\x1b[10m"},
};
// clang-format on

// What such a terminal draws for a character sent in its alternate set:
// for the VT100's set, the glyph acsc names it for, or the character
// itself; of a PC font (ansi, scoansi) only what acsc names is known.
std::string DrawnInAlternateSet(const AcsTerminal& t, char c) {
    const std::string_view acsc(t.acsc, std::strlen(t.acsc));
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
        if (acsc[i + 1] == c) return std::string("acs:") + acsc[i];
    }
    const bool vt100 = t.enter[0] == '\x0e' || std::string_view(t.enter).substr(0, 3) == "\x1b(0";
    if (vt100 && static_cast<unsigned char>(c) < 0x5F) return std::string(1, c);
    return "unknown";
}

TEST(Renderer, TextAfterAFrameLineIsNeverDrawnInTheLineDrawingSet) {
    // Text right after a frame line, as the windows' titles and dates have
    // it: every character of it must show as itself on each terminal.
    const std::string text = "ABCDEFGHIJ 97/06/20 +,-.0 xyz_";
    for (const AcsTerminal& t : kAcsTerminals) {
        TerminalCapabilities capabilities;
        capabilities.glyphs = GlyphMode::Acs;
        capabilities.acsc = t.acsc;
        capabilities.enterAcs = t.enter;
        capabilities.exitAcs = t.exit;
        FullScreen f({}, kOs2Profile, capabilities);
        f.Cleared(0x17);
        f.Write(1, 2, 0x1E, ("\xDA\xC4" + text + "\xC4\xBF").c_str());
        const std::string bytes = f.Render();
        // The bytes read back: the alternate set on and off by the entry's
        // strings, each printable byte drawn in the set in force.
        bool alternate = false;
        std::string shown;
        for (std::size_t i = 0; i < bytes.size();) {
            const std::string_view rest = std::string_view(bytes).substr(i);
            if (rest.substr(0, std::strlen(t.enter)) == t.enter) {
                alternate = true;
                i += std::strlen(t.enter);
            } else if (rest.substr(0, std::strlen(t.exit)) == t.exit) {
                alternate = false;
                i += std::strlen(t.exit);
            } else if (bytes[i] == '\x1b') {
                i = bytes.find_first_of("@ABCDEFGHJKXbdmh", i + 2) + 1;
            } else {
                if (static_cast<unsigned char>(bytes[i]) >= 0x20) {
                    shown += alternate ? DrawnInAlternateSet(t, bytes[i]) : std::string(1, bytes[i]);
                    shown += '|';
                }
                ++i;
            }
        }
        const auto line = [&t](char letter) {
            std::size_t i = 0;
            while (t.acsc[i] != letter) i += 2;
            return DrawnInAlternateSet(t, t.acsc[i + 1]) + "|";
        };
        std::string expected = line('l') + line('q');
        for (const char c : text) expected += std::string(1, c) + "|";
        expected += line('q') + line('k');
        EXPECT_EQ(shown, expected) << t.name << ": " << bytes;
    }
    // Where the set is the VT100's, characters it draws the same need no
    // switch: a blank between lines stays in the set.
    TerminalCapabilities capabilities;
    capabilities.glyphs = GlyphMode::Acs;
    capabilities.acsc = kAcsTerminals[0].acsc;
    capabilities.enterAcs = "\x0e";
    capabilities.exitAcs = "\x0f";
    FullScreen f({}, kOs2Profile, capabilities);
    f.Cleared(0x17);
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
    TerminalCapabilities capabilities;
    capabilities.plain = true;
    capabilities.glyphs = GlyphMode::Ascii;
    Fixture f(capabilities, kDosProfile);
    f.renderer.StartPage();
    f.screen.SetAttribute(0x1E);
    f.screen.Write("a b\n\r\xDA\xC4\xBF");
    EXPECT_EQ(f.Render(true), "a b\n+-+");
    f.out.Clear();
    f.renderer.FinishPage(f.out);
    EXPECT_EQ(std::string(f.out.View()), "\n");
}

TEST(Renderer, AlternateCharacterSetForLineDrawing) {
    TerminalCapabilities capabilities;
    capabilities.glyphs = GlyphMode::Acs;
    capabilities.acsc = "qqxxllkk";
    capabilities.enterAcs = "<";
    capabilities.exitAcs = ">";
    Fixture f(capabilities);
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

// Just enough of a terminal to see where line-mode output lands: it wraps
// at its width (waiting in the last column until the next glyph), never
// rewraps its lines, and moves down only onto lines that were made.
class NarrowTerminal {
public:
    explicit NarrowTerminal(int width) : width_(width), lines_(1) {}

    void Feed(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                std::size_t j = i + 2;
                int n = 0;
                bool digits = false;
                while (j < bytes.size() &&
                       ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == '?')) {
                    if (bytes[j] >= '0' && bytes[j] <= '9') {
                        n = n * 10 + (bytes[j] - '0');
                        digits = true;
                    }
                    ++j;
                }
                Control(bytes[j], digits ? n : 1);
                i = j;
            } else if (b == '\r') {
                column_ = 0;
                pending_ = false;
            } else if (b == '\n') {
                ++line_;
                if (line_ == static_cast<int>(lines_.size())) lines_.emplace_back();
                pending_ = false;
            } else if (b >= 0x20 && (b & 0xC0) != 0x80) {
                std::size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
                Put(std::string(bytes.substr(i, length)));
                i += length - 1;
            }
        }
    }
    // A narrower or wider window: lines are cut, never rewrapped.
    void Resize(int width) {
        width_ = width;
        for (auto& line : lines_) {
            if (static_cast<int>(line.size()) > width) line.resize(static_cast<std::size_t>(width));
        }
        column_ = std::min(column_, width - 1);
        pending_ = false;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> text;
        for (const auto& line : lines_) {
            std::string t;
            for (const auto& cell : line) t += cell.empty() ? " " : cell;
            while (!t.empty() && t.back() == ' ') t.pop_back();
            text.push_back(t);
        }
        while (!text.empty() && text.back().empty()) text.pop_back();
        return text;
    }
    int Line() const { return line_; }
    int Column() const { return column_; }

private:
    void Control(char final, int n) {
        auto& line = lines_[static_cast<std::size_t>(line_)];
        switch (final) {
        case 'A': line_ = std::max(0, line_ - n); break;
        case 'B': line_ = std::min(static_cast<int>(lines_.size()) - 1, line_ + n); break;
        case 'C': column_ = std::min(width_ - 1, column_ + n); break;
        case 'K':
            if (static_cast<int>(line.size()) > column_) line.resize(static_cast<std::size_t>(column_));
            break;
        case 'J':
            if (static_cast<int>(line.size()) > column_) line.resize(static_cast<std::size_t>(column_));
            for (std::size_t l = static_cast<std::size_t>(line_) + 1; l < lines_.size(); ++l) lines_[l].clear();
            break;
        default: return;  // colours and the cursor's visibility
        }
        pending_ = false;
    }
    void Put(std::string glyph) {
        if (pending_) {
            ++line_;
            if (line_ == static_cast<int>(lines_.size())) lines_.emplace_back();
            column_ = 0;
            pending_ = false;
        }
        auto& line = lines_[static_cast<std::size_t>(line_)];
        if (static_cast<int>(line.size()) <= column_) line.resize(static_cast<std::size_t>(column_) + 1);
        line[static_cast<std::size_t>(column_)] = std::move(glyph);
        if (column_ == width_ - 1) {
            pending_ = true;
        } else {
            ++column_;
        }
    }

    int width_;
    std::vector<std::vector<std::string>> lines_;
    int line_ = 0;
    int column_ = 0;
    bool pending_ = false;
};

std::string TrimmedRow(const Screen& screen, int row) {
    std::string text;
    for (int c = 1; c <= Screen::kColumns; ++c) text += static_cast<char>(screen.At(c, row).ch);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The model's rows as a terminal of that width shows them, each wrapped.
std::vector<std::string> Wrapped(const Screen& screen, int width, int rows) {
    std::vector<std::string> lines;
    for (int row = 1; row <= rows; ++row) {
        std::string text = TrimmedRow(screen, row);
        do {
            std::string line = text.substr(0, static_cast<std::size_t>(width));
            while (!line.empty() && line.back() == ' ') line.pop_back();
            lines.push_back(line);
            text.erase(0, std::min(text.size(), static_cast<std::size_t>(width)));
        } while (!text.empty());
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

TEST(Renderer, LineModeFollowsANarrowTerminalsWrap) {
    // A line input as the prompt has it: typed characters, Backspace erasing
    // the last, in bursts that are shown in between; a change of width
    // before a burst.
    struct Step {
        int width;  // 0: unchanged
        std::string typed;
        int erased;
    };
    struct Case {
        const char* name;
        int width;
        std::vector<Step> steps;
    };
    const std::string a36 = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::string a57 = a36 + "ABCDEFGHIJKLMNOPQRSTU";
    // clang-format off
    const Case cases[] = {
        {"80 columns", 80, {{0, a36, 15}, {0, "XY", 0}}},
        {"50 columns: erased across the terminal's wrap", 50, {{0, a36, 15}, {0, "XY", 0}}},
        {"50 columns: the model's wrap too", 50, {{0, a57, 0}, {0, "", 10}, {0, "12345678901", 0}, {0, "", 40}}},
        {"27 columns", 27, {{0, a57, 3}, {0, "", 30}}},
        {"ending exactly at the terminal's edge", 40, {{0, a36.substr(0, 14), 0}, {0, "x", 0}, {0, "", 1}, {0, "", 1}}},
        {"one character at a time", 30, {{0, "a", 0}, {0, "b", 0}, {0, "c", 0}, {0, "d", 0}, {0, "", 1}, {0, "", 1},
                                          {0, "", 1}, {0, "e", 0}}},
        {"made narrower before typing", 80, {{50, a36, 15}, {0, "XY", 0}}},
        {"made narrower with the line wrapped", 80, {{0, a36, 0}, {50, "", 15}, {0, "XY", 0}}},
        {"made wider with the line wrapped", 40, {{0, a57, 0}, {80, "", 5}, {0, "z", 0}}},
        {"narrower twice", 80, {{0, a57, 0}, {33, "", 0}, {20, "q", 30}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NarrowTerminal terminal(c.width);
        Fixture f;
        OutputBuffer out;
        f.renderer.StartPage();
        f.renderer.SetWidth(c.width, out);
        f.screen.Write("Heading\nline\n\nPlease enter a file name: ");
        int width = c.width;
        int typed = 0;
        terminal.Feed(f.Render(true));
        for (const Step& step : c.steps) {
            if (step.width != 0) {
                width = step.width;
                terminal.Resize(width);
                f.out.Clear();
                f.renderer.SetWidth(width, f.out);
                terminal.Feed(std::string(f.out.View()));
            }
            f.screen.Write(step.typed);
            typed += static_cast<int>(step.typed.size());
            for (int i = 0; i < step.erased && typed > 0; ++i, --typed) {
                f.screen.StepBack();
                f.screen.Put(' ');
                f.screen.StepBack();
            }
            terminal.Feed(f.Render(true));
            EXPECT_EQ(terminal.Lines(), Wrapped(f.screen, width, f.screen.Row()));
            // The cursor where the next character will show.
            int line = (f.screen.Column() - 1) / width;
            for (int row = 1; row < f.screen.Row(); ++row) {
                line += std::max(1, (static_cast<int>(TrimmedRow(f.screen, row).size()) + width - 1) / width);
            }
            EXPECT_EQ(terminal.Line(), line);
            EXPECT_EQ(terminal.Column(), (f.screen.Column() - 1) % width);
        }
    }
}

TEST(Renderer, AChangeOfWidthRedrawsOnlyTheCursorsLine) {
    Fixture f;
    f.renderer.StartPage();
    OutputBuffer out;
    f.renderer.SetWidth(80, out);
    EXPECT_EQ(out.Size(), 0u);
    f.renderer.SetWidth(40, out);
    EXPECT_EQ(out.Size(), 0u) << "nothing is shown yet";
    f.screen.Write("first\nName: abc");
    f.Render(true);
    f.renderer.SetWidth(20, out);
    EXPECT_EQ(std::string(out.View()), "\r\x1b[J") << "the cursor's line, from its start";
    EXPECT_EQ(f.Render(true), "Name: abc");
}

}  // namespace
}  // namespace tintlab
