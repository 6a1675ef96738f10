// The renderer's output read back through a real terminal emulator
// (libvterm): whatever the renderer chooses to send, every cell must look as
// it does when each cell is written with its full colour sequence, in every
// colour mode, character set and set of terminal capabilities. Random screen
// changes with a fixed seed, frame after frame.
#include <vterm.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>

#include "base/Glyphs.h"
#include "console/Screen.h"
#include "console/ansi/ColourMode.h"
#include "console/ansi/Renderer.h"
#include "console/ansi/RepeatProbe.h"
#include "tests/support/RepeatExpander.h"

namespace tintlab {
namespace {

constexpr int kColumns = Screen::kColumns;
constexpr int kRows = Screen::kRows;

// xterm's and the Linux console's ways to the line-drawing set.
constexpr const char* kAcsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
struct Charset {
    const char* enable;  // enacs, sent once at the start
    const char* enter;
    const char* exit;
};
constexpr Charset kDesignate{"", "\x1b(0", "\x1b(B"};
constexpr Charset kShift{"\x1b)0", "\x0e", "\x0f"};

struct Terminal {
    const char* name;
    ColourMode mode;
    const TargetProfile* profile;
    GlyphMode glyphs;
    Charset charset;
    bool bce;
    bool ech;
    bool columnAndRow;     // hpa and vpa
    int columns, rows;     // the emulator's size
    bool sizeKnown;        // SetTerminalSize with it, else with 0
    bool margins = true;   // am, xenl and smam
    bool repeats = false;  // REP
    bool lineFeed = true;  // cud1 is a line feed
};

// A terminal emulator fed with bytes, read cell by cell.
class Emulator {
public:
    Emulator(int columns, int rows, bool utf8) : vt_(vterm_new(rows, columns)) {
        vterm_set_utf8(vt_, utf8 ? 1 : 0);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
    }
    ~Emulator() { vterm_free(vt_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    VTermScreenCell At(int column, int row) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
        return cell;
    }
    VTermPos Cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }

private:
    VTerm* vt_;
    VTermScreen* screen_ = nullptr;
};

bool SameColour(const VTermColor& a, const VTermColor& b) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&a) != VTERM_COLOR_IS_DEFAULT_FG(&b)) return false;
    if (VTERM_COLOR_IS_DEFAULT_BG(&a) != VTERM_COLOR_IS_DEFAULT_BG(&b)) return false;
    if (VTERM_COLOR_IS_INDEXED(&a) != VTERM_COLOR_IS_INDEXED(&b)) return false;
    if (VTERM_COLOR_IS_INDEXED(&a)) return a.indexed.idx == b.indexed.idx;
    return a.rgb.red == b.rgb.red && a.rgb.green == b.rgb.green && a.rgb.blue == b.rgb.blue;
}

// What a cell shows as the old encoding shows it: each glyph and each
// attribute written once, with AppendSgr's full sequence.
struct Reference {
    std::array<std::uint32_t, 256> text{};
    std::array<VTermScreenCell, 256> pen{};
};

std::string GlyphBytes(std::uint8_t ch, const Terminal& t) {
    if (t.glyphs == GlyphMode::Utf8) {
        char utf8[4];
        return std::string(utf8, static_cast<std::size_t>(AppendUtf8(utf8, Cp437ToUnicode(ch))));
    }
    const char letter = t.glyphs == GlyphMode::Acs ? AcsLetter(ch) : 0;
    if (letter != 0 && std::strchr(kAcsc, letter) != nullptr) {
        return std::string(t.charset.enter) + letter + t.charset.exit;
    }
    return std::string(1, AsciiFallback(ch));
}

Reference MakeReference(const Terminal& t) {
    Reference ref;
    Emulator e(kColumns, kRows, t.glyphs == GlyphMode::Utf8);
    e.Feed(t.charset.enable);
    for (int i = 0; i < 256; ++i) {
        OutputBuffer out;
        AppendSgr(out, static_cast<std::uint8_t>(i), t.mode, t.profile->bit7);
        e.Feed("\x1b[H");
        e.Feed(out.View());
        e.Feed(GlyphBytes(static_cast<std::uint8_t>(i), t));
        const VTermScreenCell cell = e.At(1, 1);
        ref.pen[static_cast<std::size_t>(i)] = cell;
        ref.text[static_cast<std::size_t>(i)] = cell.chars[0] == 0 ? ' ' : cell.chars[0];
    }
    return ref;
}

bool IsBlank(std::uint8_t ch) { return ch == ' ' || ch == 0x00 || ch == 0xFF; }

// The first cell that does not look as the model says, or "".
std::string Difference(const Emulator& e, const Screen& screen, const Reference& ref, const Terminal& t) {
    for (int row = 1; row <= t.rows; ++row) {
        for (int column = 1; column <= t.columns; ++column) {
            const VTermScreenCell got = e.At(column, row);
            const std::string where = "(" + std::to_string(column) + "," + std::to_string(row) + ")";
            const std::uint32_t text = got.chars[0] == 0 ? ' ' : got.chars[0];
            if (column > kColumns || row > kRows) {
                if (text != ' ' || !VTERM_COLOR_IS_DEFAULT_BG(&got.bg)) return where + " beyond the picture";
                continue;
            }
            const Cell& cell = screen.At(column, row);
            const VTermScreenCell& want = ref.pen[cell.attr];
            if (text != ref.text[cell.ch]) return where + " shows U+" + std::to_string(text);
            if (!SameColour(got.bg, want.bg)) return where + " background";
            if (got.attrs.blink != want.attrs.blink) return where + " blink";
            if (got.attrs.reverse != want.attrs.reverse &&
                (!IsBlank(cell.ch) || t.mode == ColourMode::Monochrome)) {
                return where + " reverse";
            }
            if (IsBlank(cell.ch)) continue;
            if (!SameColour(got.fg, want.fg)) return where + " foreground";
            if (got.attrs.bold != want.attrs.bold) return where + " bold";
        }
    }
    return "";
}

// A change as the editor and the statement screen make them: texts in a few colours,
// runs of blanks and lines, single cells, now and then a whole clear.
void Change(Screen& screen, std::mt19937& random) {
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    static constexpr std::uint8_t kAttributes[] = {0x00, 0x07, 0x1E, 0x1F, 0x4F, 0x70,
                                                   0x71, 0x8F, 0xF0, 0x3B, 0x12};
    static constexpr std::uint8_t kGlyphs[] = {' ',  ' ',  ' ',  'a',  'Z',  '_',  0xC4, 0xB3,
                                               0xDA, 0xBF, 0xC0, 0xD9, 0x00, 0xFF, 0xDB, 0x01};
    const int changes = 1 + pick(6);
    for (int i = 0; i < changes; ++i) {
        screen.SetAttribute(pick(4) == 0 ? static_cast<unsigned>(random() & 0xFF)
                                         : kAttributes[pick(std::size(kAttributes))]);
        if (pick(40) == 0) {
            screen.Clear();
            continue;
        }
        screen.GotoXY(1 + pick(kColumns), 1 + pick(kRows));
        const int kind = pick(4);
        const int length = kind == 0 ? 1 : 1 + pick(kind == 3 ? 160 : 40);
        std::string text;
        const std::uint8_t run = kGlyphs[pick(std::size(kGlyphs))];
        for (int n = 0; n < length; ++n) {
            text += static_cast<char>(kind == 1 ? run : kGlyphs[pick(std::size(kGlyphs))]);
        }
        // Never into column 80 of row 25 and beyond, as the program never writes there.
        const int room = (kRows - screen.Row()) * kColumns + kColumns - screen.Column();
        if (static_cast<int>(text.size()) > room) text.resize(static_cast<std::size_t>(std::max(room, 0)));
        screen.Write(text);
    }
}

TEST(RendererPicture, EveryFrameLooksAsTheModelInEveryTerminal) {
    // clang-format off
    const Terminal terminals[] = {
        {"xterm-256color, true colour", ColourMode::TrueColour, &kOs2Profile, GlyphMode::Utf8, kDesignate, true, true, true, 80, 25, true},
        {"xterm, 16 colours, LANG=C", ColourMode::Sixteen, &kDosProfile, GlyphMode::Acs, kDesignate, true, true, true, 80, 25, true},
        {"screen-256color: no bce, no ech", ColourMode::Palette256, &kOs2Profile, GlyphMode::Utf8, kShift, false, false, true, 80, 25, true},
        {"tmux-256color, LANG=C", ColourMode::Palette256, &kDosProfile, GlyphMode::Acs, kShift, false, false, true, 80, 25, true},
        {"linux", ColourMode::Eight, &kOs2Profile, GlyphMode::Acs, kShift, true, true, true, 80, 25, true},
        {"linux, tintlab-dos", ColourMode::Eight, &kDosProfile, GlyphMode::Utf8, kShift, true, true, true, 80, 25, true},
        {"a larger window: nothing beyond the picture", ColourMode::TrueColour, &kOs2Profile, GlyphMode::Acs, kDesignate, true, true, true, 100, 30, true},
        {"size not known", ColourMode::Sixteen, &kOs2Profile, GlyphMode::Utf8, kDesignate, true, true, true, 80, 25, false},
        {"bce without ech, no hpa or vpa, cud1 not a line feed", ColourMode::Palette256, &kOs2Profile, GlyphMode::Ascii, kDesignate, true, false, false, 80, 25, true, true, false, false},
        {"monochrome", ColourMode::Monochrome, &kOs2Profile, GlyphMode::Utf8, kDesignate, true, true, true, 80, 25, true},
        {"no am, xenl or smam", ColourMode::Sixteen, &kOs2Profile, GlyphMode::Utf8, kDesignate, true, true, true, 80, 25, true, false},
        {"REP, true colour", ColourMode::TrueColour, &kOs2Profile, GlyphMode::Utf8, kDesignate, true, true, true, 80, 25, true, true, true},
        {"REP without bce or ech", ColourMode::Palette256, &kDosProfile, GlyphMode::Utf8, kShift, false, false, false, 80, 25, true, true, true},
        {"REP, a larger window", ColourMode::Sixteen, &kOs2Profile, GlyphMode::Utf8, kDesignate, true, true, true, 100, 30, true, true, true},
    };
    // clang-format on
    for (const Terminal& t : terminals) {
        SCOPED_TRACE(t.name);
        const Reference ref = MakeReference(t);
        TerminalCapabilities capabilities;
        capabilities.colours = t.mode;
        capabilities.bit7 = t.profile->bit7;
        capabilities.glyphs = t.glyphs;
        capabilities.acsc = kAcsc;
        capabilities.enterAcs = t.charset.enter;
        capabilities.exitAcs = t.charset.exit;
        capabilities.backColourErase = t.bce;
        capabilities.eraseChars = t.ech ? "\x1b[%p1%dX" : "";
        capabilities.columnAddress = t.columnAndRow ? "\x1b[%i%p1%dG" : "";
        capabilities.rowAddress = t.columnAndRow ? "\x1b[%i%p1%dd" : "";
        capabilities.marginWaits = t.margins;
        capabilities.autoMargins = t.margins ? "\x1b[?7h" : "";
        capabilities.repeats = t.repeats;
        capabilities.lineFeedDown = t.lineFeed;
        Renderer renderer;
        renderer.SetCapabilities(capabilities);
        renderer.StartFullScreen();
        renderer.SetTerminalSize(t.sizeKnown ? t.columns : 0, t.sizeKnown ? t.rows : 0);
        Emulator e(t.columns, t.rows, t.glyphs == GlyphMode::Utf8);
        // As the terminal console begins the full screen (on the last
        // terminal with the margin off, which the renderer must not rely on).
        e.Feed(t.charset.enable);
        if (!t.margins) e.Feed("\x1b[?7l");
        e.Feed("\x1b[0m\x1b[H\x1b[2J");

        Screen screen(*t.profile);
        screen.SetAttribute(0);
        screen.Clear();
        std::mt19937 random(20240611);
        OutputBuffer out;
        // The emulator does not repeat at its margin as xterm does: a
        // terminal that repeats correctly is modelled in front of it.
        test::RepeatExpander repeater;
        for (int frame = 0; frame < 150; ++frame) {
            if (frame > 0) Change(screen, random);
            if (frame % 50 == 49) {
                // Painted again after a stop or a resize.
                e.Feed("\x1b[0m\x1b[H\x1b[2J");
                renderer.ForgetTerminalState();
                renderer.Invalidate();
            }
            const bool cursor = frame % 7 == 3;
            out.Clear();
            renderer.Render(screen, cursor, out);
            ASSERT_FALSE(out.Overflowed());
            e.Feed(t.repeats ? repeater.Feed(out.View()) : std::string(out.View()));
            const std::string difference = Difference(e, screen, ref, t);
            ASSERT_EQ(difference, "") << "frame " << frame;
            if (cursor) {
                EXPECT_EQ(e.Cursor().col + 1, screen.Column()) << "frame " << frame;
                EXPECT_EQ(e.Cursor().row + 1, screen.Row()) << "frame " << frame;
            }
        }
        EXPECT_EQ(repeater.Misuses(), 0) << "a repeat that does not follow its glyph";
        EXPECT_EQ(repeater.Repeats() > 0, t.repeats);
    }
}

TEST(RendererPicture, TheCursorGoesWhereTheModelsIsInTheFewestBytes) {
    // The cell written last leaves the cursor behind it; the visible cursor
    // then goes to the model's write position, in any direction: read back,
    // the letter and the cursor are where they should be, and the move
    // takes the bytes of the shortest way.
    struct Case {
        const char* name;
        bool columnAndRow;        // hpa and vpa
        bool lineFeed;            // cud1 is a line feed
        int fromColumn, fromRow;  // the cell written
        int column, row;          // where the cursor goes
        std::size_t length;       // the move's bytes
    };
    const Case cases[] = {
        {"right along the row", true, true, 9, 5, 20, 5, 5},               // ESC [ 1 0 C
        {"one right", true, true, 9, 5, 11, 5, 3},                         // ESC [ C
        {"one left: backspace", true, true, 10, 5, 10, 5, 1},              // BS
        {"a little left", true, true, 40, 5, 38, 5, 4},                    // ESC [ 3 D
        {"to column 1", true, true, 40, 5, 1, 5, 1},                       // CR
        {"to a column", true, true, 40, 5, 5, 5, 4},                       // ESC [ 5 G
        {"one up", true, true, 10, 20, 11, 19, 3},                         // ESC [ A
        {"one down", true, true, 10, 5, 11, 6, 1},                         // LF
        {"one down, no line feed", true, false, 10, 5, 11, 6, 3},          // ESC [ B
        {"three down", true, true, 10, 5, 11, 8, 3},                       // LF LF LF
        {"up to a row in the column", true, true, 10, 20, 11, 5, 4},       // ESC [ 5 d
        {"the next row's start", true, true, 40, 5, 1, 6, 2},              // CR LF
        {"the next row, a little in", true, true, 40, 11, 3, 12, 5},       // CR LF ESC [ 2 C
        {"down and one left", true, true, 10, 5, 10, 6, 2},                // LF BS
        {"anywhere else", true, true, 40, 5, 70, 20, 8},                   // ESC [ 2 0 ; 7 0 H
        {"no vpa: relative", false, true, 10, 20, 11, 5, 5},               // ESC [ 1 5 A
        {"no hpa: back to column 1 and on", false, true, 40, 5, 2, 5, 4},  // CR ESC [ C
        // After column 80 the terminals differ in where a relative move goes.
        {"after column 80: to a column", true, true, 80, 5, 70, 5, 5},  // ESC [ 7 0 G
        {"after column 80: the next row", true, true, 80, 5, 2, 6, 5},  // CR LF ESC [ C
        {"after column 80: further", true, true, 80, 5, 5, 9, 6},       // ESC [ 9 ; 5 H
    };
    for (const Case& c : cases) {
        TerminalCapabilities capabilities;
        capabilities.colours = ColourMode::Sixteen;
        capabilities.backColourErase = true;
        capabilities.eraseChars = "\x1b[%p1%dX";
        capabilities.columnAddress = c.columnAndRow ? "\x1b[%i%p1%dG" : "";
        capabilities.rowAddress = c.columnAndRow ? "\x1b[%i%p1%dd" : "";
        capabilities.marginWaits = true;
        capabilities.autoMargins = "\x1b[?7h";
        capabilities.lineFeedDown = c.lineFeed;
        Renderer renderer;
        renderer.SetCapabilities(capabilities);
        renderer.StartFullScreen();
        renderer.SetTerminalSize(kColumns, kRows);
        Emulator e(kColumns, kRows, true);
        Screen screen(kOs2Profile);
        screen.SetAttribute(0x17);
        screen.Clear();
        OutputBuffer out;
        renderer.Render(screen, false, out);
        e.Feed(out.View());
        screen.GotoXY(c.fromColumn, c.fromRow);
        screen.SetAttribute(0x1E);
        screen.Write("a");
        screen.GotoXY(c.column, c.row);
        out.Clear();
        renderer.Render(screen, true, out);
        e.Feed(out.View());
        const std::string frame(out.View());
        EXPECT_EQ(e.At(c.fromColumn, c.fromRow).chars[0], 'a') << c.name << ": " << frame;
        EXPECT_EQ(e.Cursor().col + 1, c.column) << c.name << ": " << frame;
        EXPECT_EQ(e.Cursor().row + 1, c.row) << c.name << ": " << frame;
        // The frame: the letter's colour and the letter, the move, the cursor shown.
        const std::size_t letter = frame.find("\x1b[93ma");
        ASSERT_NE(letter, std::string::npos) << c.name << ": " << frame;
        EXPECT_EQ(frame.size() - letter - std::strlen("\x1b[93ma") - std::strlen("\x1b[?25h"), c.length)
            << c.name << ": " << frame;
    }
}

TEST(RendererPicture, TheRepeatProbeFindsAnEmulatorThatLosesItsMargin) {
    // libvterm repeats, but after a repeat that ends next to the margin the
    // next letter goes on to the next row: the probe sees that, and sees a
    // terminal that repeats right wait at the margin.
    for (const bool right : {false, true}) {
        Emulator e(kColumns, kRows, true);
        test::RepeatExpander repeater;
        const RepeatQuestion question = MakeRepeatQuestion(kColumns);
        const std::string_view probe = question.View();
        e.Feed(right ? repeater.Feed(probe) : std::string(probe));
        EXPECT_EQ(e.Cursor().row + 1, right ? 1 : 2) << right;
        EXPECT_EQ(e.Cursor().col + 1, right ? kColumns : 2) << right;
    }
}

}  // namespace
}  // namespace tintlab
