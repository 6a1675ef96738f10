// tintlab-picture's options, and its ANSI art and SVG pictures against the
// screen that the editor draws.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Glyphs.h"
#include "generated/Version.h"
#include "picture/Picture.h"

namespace tintlab {
namespace {

// Twelve distinct attributes: bright and dark colours, black backgrounds
// (where a row's blanks may be left out), and bit 7 with and without a
// background of its own.
constexpr ColourSet kDistinct{
    {0x1F, 0x2E, 0x3D, 0x4C, 0x5B, 0x6A, 0x79, 0x87, 0x9C, 0xE1, 0x0A, 0xF0},
    LayoutVariant::XeR5,
};

// One case of the drawing tests. The name tells the palette alone; Describe adds the target and
// the layout. The profile is a pointer to one of the two profile constants, so copying a case does
// not copy the profile.
struct Drawn {
    const char* name;
    ColourSet colours;
    const TargetProfile* profile;
};

// Crosses two targets, three layouts and two palettes into 12 cases. A new layout has to be added
// to the inner list by hand, or the tests that walk these cases pass without having drawn it.
std::vector<Drawn> EveryLayoutAndTarget() {
    std::vector<Drawn> cases;
    for (const TargetProfile* profile : {&kOs2Profile, &kDosProfile}) {
        for (const LayoutVariant variant : {LayoutVariant::Bt260, LayoutVariant::XeR1, LayoutVariant::XeR5}) {
            for (const bool builtIn : {true, false}) {
                ColourSet colours = builtIn ? kBuiltInColours : kDistinct;
                // Both palettes bring a variant of their own (kDistinct says XeR5), so it is
                // overwritten after the copy. Without this step the three rounds of the layout
                // loop would draw the same layout.
                colours.variant = variant;
                cases.push_back({builtIn ? "built-in" : "distinct", colours, profile});
            }
        }
    }
    return cases;
}

// Draws a case on a new screen. The check is an EXPECT because gtest's ASSERT macros return
// without a value and so cannot stand in a function that returns one; after a failed drawing the
// caller still gets the screen as it is.
Screen Draw(const Drawn& drawn) {
    Screen screen(*drawn.profile);
    EXPECT_TRUE(DrawStartScreen(drawn.colours, *drawn.profile, screen));
    return screen;
}

std::string Describe(const Drawn& drawn) {
    return std::string(drawn.profile->programName) + ", " + LayoutName(drawn.colours.variant) + ", " + drawn.name;
}

TEST(PictureOptions, ReadsTheOptionsInFrontOfTheEditorsArguments) {
    // A row either names a problem or gives the request expected from the options. The rows with a
    // problem leave the other fields null or zero, since the loop goes on to the next row before
    // it looks at them.
    struct Case {
        std::vector<const char*> argv;
        const char* problem;  // a part of the reason, or "" for none
        const TargetProfile* profile;
        PictureFormat format;
        const char* output;
        // Index in argv of the first argument left for the editors' own reading. It equals the
        // argument count when nothing is left, as 3 for "p --output a.ans". A "--" is consumed: in
        // "p --output c.png -- --odd.cfg" the index is 4, the place of "--odd.cfg".
        int firstArgument;
    };
    // clang-format off
    const Case cases[] = {
        {{"p", "--output", "a.ans"},                         "", &kOs2Profile, PictureFormat::Ansi, "a.ans", 3},
        {{"p", "--dos", "--output=b.SVG", "/XE5"},           "", &kDosProfile, PictureFormat::Svg,  "b.SVG", 3},
        {{"p", "--format", "png", "--output", "-", "-1"},     "", &kOs2Profile, PictureFormat::Png,  "-",     5},
        {{"p", "--dos", "--os2", "--format=svg", "--output", "x.ans", "a.cfg"},
                                                              "", &kOs2Profile, PictureFormat::Svg,  "x.ans", 6},
        {{"p", "--output", "c.png", "--", "--odd.cfg"},       "", &kOs2Profile, PictureFormat::Png,  "c.png", 4},
        {{"p", "--format=PNG", "--output", "-"},              "", &kOs2Profile, PictureFormat::Png,  "-",     4},
        {{"p", "--format", "Svg", "--output", "x.ans"},       "", &kOs2Profile, PictureFormat::Svg,  "x.ans", 5},
        {{"p", "--output", "c.png", "7", "--dos"},            "", &kOs2Profile, PictureFormat::Png,  "c.png", 3},
        {{"p"},                                               "no output file given", nullptr, {}, nullptr, 0},
        {{"p", "/XE1"},                                       "no output file given", nullptr, {}, nullptr, 0},
        {{"p", "--output"},                                   "--output needs a file name", nullptr, {}, nullptr, 0},
        {{"p", "--output="},                                  "--output needs a file name", nullptr, {}, nullptr, 0},
        {{"p", "--format", "gif", "--output", "a.gif"},       "unknown format \"gif\"", nullptr, {}, nullptr, 0},
        {{"p", "--format"},                                   "--format needs a value", nullptr, {}, nullptr, 0},
        {{"p", "--output", "a.txt"},                          "cannot tell the format from the name \"a.txt\"", nullptr, {}, nullptr, 0},
        {{"p", "--output", "-"},                              "cannot tell the format", nullptr, {}, nullptr, 0},
        {{"p", "--output", "dir.svg/picture"},                "cannot tell the format", nullptr, {}, nullptr, 0},
        {{"p", "--outputs", "a.ans"},                         "unknown option \"--outputs\"", nullptr, {}, nullptr, 0},
        {{"p", "--help"},                                     "", &kOs2Profile, PictureFormat::Ansi, nullptr, 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string shown;
        for (const char* a : c.argv) shown += std::string(" ") + a;
        SCOPED_TRACE(shown);
        PictureRequest request;
        // Unlike the argv of main, the vector has no closing null pointer, so the reader has to
        // stop at the count it is given.
        const std::string problem = ReadPictureOptions(static_cast<int>(c.argv.size()), c.argv.data(), request);
        if (*c.problem != '\0') {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
            // The program reports a problem as a single line, so the reason itself must not hold a
            // line break.
            EXPECT_EQ(problem.find('\n'), std::string::npos);
            continue;
        }
        EXPECT_EQ(problem, "");
        EXPECT_EQ(request.profile, c.profile);
        EXPECT_EQ(request.format, c.format);
        // Compared as strings, because comparing the pointers would compare addresses. A null
        // output, as after --help, becomes "(none)" first, since a std::string must not be built
        // from a null pointer.
        EXPECT_EQ(request.output == nullptr ? std::string("(none)") : request.output,
                  c.output == nullptr ? std::string("(none)") : c.output);
        EXPECT_EQ(request.firstArgument, c.firstArgument);
    }
}

TEST(PictureOptions, TheUsageAsTheEditorsGiveIt) {
    // clang-format off
    const std::vector<std::vector<const char*>> help{
        {"p", "--help"}, {"p", "?"}, {"p", "--dos", "-?"}, {"p", "--output", "a.ans", "/?"},
    };
    // A "?" asks for the usage when it is the first argument after the options; here it follows
    // "1" and is left for the editors. "/XE5" begins with a slash as "/?" does and must not be
    // taken for it.
    const std::vector<std::vector<const char*>> notHelp{
        {"p", "--output", "a.ans", "1", "?"}, {"p", "--output", "a.ans", "/XE5"},
    };
    // clang-format on
    for (const auto& argv : help) {
        PictureRequest request;
        EXPECT_EQ(ReadPictureOptions(static_cast<int>(argv.size()), argv.data(), request), "") << argv.back();
        EXPECT_TRUE(request.help) << argv.back();
    }
    for (const auto& argv : notHelp) {
        PictureRequest request;
        EXPECT_EQ(ReadPictureOptions(static_cast<int>(argv.size()), argv.data(), request), "") << argv.back();
        EXPECT_FALSE(request.help) << argv.back();
    }
}

// The dates are eight digits taken from seconds since 1970 in UTC. They are read with an explicit
// length of 8, so no closing zero is relied on. The second before 1970 must give the last day of
// 1969, which means that the division into days has to round down and not towards zero.
TEST(PictureOptions, SauceDatesAndTitles) {
    EXPECT_EQ(std::string(SauceDateOf(0).data(), 8), "19700101");
    EXPECT_EQ(std::string(SauceDateOf(951782400).data(), 8), "20000229");   // a leap day
    EXPECT_EQ(std::string(SauceDateOf(1798156799).data(), 8), "20261224");  // its last second
    EXPECT_EQ(std::string(SauceDateOf(-1).data(), 8), "19691231");

    ColourSet colours = kBuiltInColours;
    colours.variant = LayoutVariant::XeR1;
    EXPECT_EQ(PictureTitle(colours), "BinkleyTerm XE-R1 layout in the built-in colours");
    EXPECT_EQ(SauceTitle(colours), "BinkleyTerm XE-R1 colours");
    // Slot 9 is the tenth number. XE-R1 has ten, so 0x1F shows up as the closing 31, and one
    // changed slot is enough to make the title list the numbers instead of saying "built-in".
    colours.slots[9] = 0x1F;
    EXPECT_EQ(PictureTitle(colours), "BinkleyTerm XE-R1 layout in the colours Colors 112 9 10 11 14 12 48 7 7 31");
    colours.variant = LayoutVariant::Bt260;  // slots past the layout's count do not count
    EXPECT_EQ(PictureTitle(colours), "BinkleyTerm 2.60 layout in the built-in colours");
}

// An art viewer of the old kind (ANSI.SYS, the art viewers): each glyph
// moves the cursor on at once, so column 80 wraps to the next row before
// anything else arrives, and CR LF then moves one row more.
class ArtViewer {
public:
    // Cells that the art never writes stay spaces in grey on black. AnsiArt may therefore leave
    // out just those blanks that look like this; a coloured blank that was left out would show up
    // as a difference.
    ArtViewer() { cells_.fill(Cell{' ', 0x07}); }

    // Reads the art up to the Ctrl-Z; false with a note where a byte is not
    // one the picture should hold.
    bool Read(std::string_view art, std::string& problem) {
        std::size_t at = 0;
        while (at < art.size() && art[at] != 0x1A) {
            // Plain char may be signed, and then the glyphs from 0x80 up would be negative and be
            // taken for control bytes by the test against 0x20 below.
            const auto byte = static_cast<std::uint8_t>(art[at]);
            if (byte == 0x1B) {
                // The escapes accepted here end in 'm'. The missing 'm' is tested before the '[',
                // and this order keeps the index in range: once an 'm' is found behind the escape
                // byte, a byte at + 1 exists.
                const std::size_t end = art.find('m', at);
                if (end == std::string_view::npos || art[at + 1] != '[')
                    return Note(problem, "an unfinished escape", at);
                // The parameters lie between "[" and "m". For an escape at 0 that reads 0;1 the
                // 'm' is at 5, and the part from 2 with length 3 goes to Sgr.
                if (!Sgr(art.substr(at + 2, end - at - 2))) return Note(problem, "an SGR this viewer lacks", at);
                at = end + 1;
                continue;
            }
            if (byte == '\r') {
                column_ = 1;
            } else if (byte == '\n') {
                ++row_;
            } else if (byte < 0x20 && byte != 0x01) {
                // 0x01 is let through as a glyph. The other bytes below 0x20 are refused, because
                // a viewer may act on them instead of drawing them.
                return Note(problem, "a control byte", at);
            } else {
                // The row is tested when a glyph arrives and not when the cursor moves. A glyph in
                // the last cell leaves the cursor on row 26, which is no error as long as nothing
                // more is drawn. The test also keeps the index below inside the 2000 cells.
                if (row_ > Screen::kRows) return Note(problem, "text below row 25", at);
                cells_[static_cast<std::size_t>((row_ - 1) * Screen::kColumns + column_ - 1)] = Cell{byte, Attr()};
                if (++column_ > Screen::kColumns) {
                    column_ = 1;
                    ++row_;
                }
            }
            ++at;
        }
        // The loop also ends when the bytes run out, and then the mark that closes the art was
        // missing.
        if (at == art.size()) return Note(problem, "no Ctrl-Z", at);
        return true;
    }
    // Columns and rows count from 1 as on Screen, so (80, 25) is element 24 * 80 + 79 = 1999, the
    // last one. Nothing here checks the range.
    const Cell& At(int column, int row) const {
        return cells_[static_cast<std::size_t>((row - 1) * Screen::kColumns + column - 1)];
    }

private:
    // The result is false in each case, so that Read can fill in the reason and give up in one
    // return statement.
    static bool Note(std::string& problem, const char* what, std::size_t at) {
        problem = std::string(what) + " at byte " + std::to_string(at);
        return false;
    }
    // Applies the codes from left to right, so a 0 has to stand in front of the colours it must
    // not undo. "0;30;41" resets, then sets foreground 0 and background 1, which Attr turns into
    // 0x40, black on the PC's red. An unknown code gives false instead of being passed over, so
    // art with other codes fails the test.
    bool Sgr(std::string_view params) {
        while (!params.empty()) {
            const std::size_t semicolon = params.find(';');
            const std::string part(params.substr(0, semicolon));
            // After the last part there is no semicolon, and the rest is emptied by hand;
            // substr(npos + 1) would wrap round to 0 and read the same text again without end.
            params = semicolon == std::string_view::npos ? std::string_view() : params.substr(semicolon + 1);
            const int n = std::stoi(part);
            if (n == 0) {
                bold_ = blink_ = false;
                fg_ = 7;
                bg_ = 0;
            } else if (n == 1) {
                bold_ = true;
            } else if (n == 5) {
                blink_ = true;
            } else if (n >= 30 && n <= 37) {
                fg_ = n - 30;
            } else if (n >= 40 && n <= 47) {
                bg_ = n - 40;
            } else {
                return false;
            }
        }
        return true;
    }
    // ANSI colour numbers back to the PC's: red and blue change places.
    static int Pc(int ansi) { return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2); }
    // Puts the attribute byte together: foreground in bits 0 to 2, bold as bit 3, background in
    // bits 4 to 6 and blink as bit 7. Blink stands for bit 7 whether the target blinks or shows a
    // bright background.
    std::uint8_t Attr() const {
        return static_cast<std::uint8_t>(Pc(fg_) | (bold_ ? 0x08 : 0) | (Pc(bg_) << 4) | (blink_ ? 0x80 : 0));
    }

    std::array<Cell, Screen::kColumns * Screen::kRows> cells_{};
    // The cursor and the colours below last from glyph to glyph and across rows until the art
    // changes them. They begin at the top left, in grey on black.
    int column_ = 1, row_ = 1;
    bool bold_ = false, blink_ = false;
    int fg_ = 7, bg_ = 0;
};

// 0xFF is the no-break space of code page 437. It maps to a character other than the plain space,
// so it needs a test of its own.
bool IsBlank(std::uint8_t ch) { return Cp437ToUnicode(ch) == U' ' || ch == 0xFF; }

// What a viewer shows of a cell: the glyph, its colour if it is not blank,
// and the background with bit 7.
std::string Looks(const Cell& cell) {
    const bool blank = IsBlank(cell.ch);
    // The longest text has 17 characters, as "U+0041 fg 14 bg 1" for an 'A' with attribute 0x1E. A
    // blank gives -1 as its foreground, so two blanks match even if their unseen foregrounds
    // differ.
    char text[32];
    std::snprintf(text, sizeof text, "U+%04X fg %d bg %X",
                  static_cast<unsigned>(Cp437ToUnicode(blank ? ' ' : cell.ch)), blank ? -1 : cell.attr & 0x0F,
                  cell.attr >> 4);
    return text;
}

TEST(AnsiArt, AnArtViewerShowsTheEditorsScreen) {
    for (const Drawn& drawn : EveryLayoutAndTarget()) {
        SCOPED_TRACE(Describe(drawn));
        const Screen screen = Draw(drawn);
        const std::string art = AnsiArt(screen, drawn.profile->bit7, "t", "", SauceDateOf(0));
        ArtViewer viewer;
        std::string problem;
        ASSERT_TRUE(viewer.Read(art, problem)) << problem;
        int differ = 0;
        for (int row = 1; row <= Screen::kRows; ++row) {
            for (int column = 1; column <= Screen::kColumns; ++column) {
                // The counter goes up for each differing cell, but a message is added for the
                // first five alone; a shifted row would otherwise flood the log. The check after
                // the loops gives the full count.
                if (Looks(viewer.At(column, row)) != Looks(screen.At(column, row)) && ++differ <= 5) {
                    ADD_FAILURE() << "cell (" << column << "," << row << "): shown "
                                  << Looks(viewer.At(column, row)) << ", drawn " << Looks(screen.At(column, row));
                }
            }
        }
        EXPECT_EQ(differ, 0);
    }
}

// Brings a text to the fixed width of a SAUCE field. Since it resizes, it would also cut a text
// that is longer than the field.
std::string Pad(std::string text, std::size_t width, char filler) {
    text.resize(width, filler);
    return text;
}

// The expected record is put together field by field: 5 + 2 + 35 + 20 + 20 + 8 + 4 + 2 + 8 + 1 + 1
// + 22 = 128 bytes. The one byte that differs between the targets by rule is the iCE flag, which
// is set where bit 7 means a bright background.
TEST(AnsiArt, SauceRecordByteByByte) {
    for (const TargetProfile* profile : {&kOs2Profile, &kDosProfile}) {
        SCOPED_TRACE(profile->programName);
        Screen screen(*profile);
        ASSERT_TRUE(DrawStartScreen(kBuiltInColours, *profile, screen));
        const std::string statement = "Colors 112 9 10 11 14 12 48 7";
        const std::string art =
            AnsiArt(screen, profile->bit7, "BinkleyTerm 2.60 colours", statement, SauceDateOf(1798200000));

        // The offset of the first Ctrl-Z is also the length of the art, which the record stores
        // low byte first. The expected record writes zeros for the upper two bytes, so the art has
        // to stay below 65536 bytes.
        const std::size_t end = art.find('\x1A');
        ASSERT_NE(end, std::string::npos);
        ASSERT_EQ(art.size(), end + 1 + 5 + 64 + 128) << "Ctrl-Z, one comment line, the record";
        EXPECT_EQ(art.substr(end + 1, 69), "COMNT" + Pad(statement, 64, ' '));

        // clang-format off
        const std::string expected =
            std::string("SAUCE") + "00" +
            Pad("BinkleyTerm 2.60 colours", 35, ' ') +  // title
            Pad("TintLab " TINTLAB_VERSION, 20, ' ') +   // author: the tool
            Pad("", 20, ' ') +                           // group
            "20261225" +
            std::string{static_cast<char>(end & 0xFF), static_cast<char>((end >> 8) & 0xFF), 0, 0} +  // size of the art
            std::string{1, 1} +                          // character data, ANSi
            std::string{80, 0, 25, 0, 0, 0, 0, 0} +      // 80 columns, 25 lines
            std::string{1} +                             // one comment line
            std::string{profile->bit7 == Bit7::BrightBackground ? '\x01' : '\x00'} +  // iCE colour
            Pad("IBM VGA", 22, '\0');
        // clang-format on
        ASSERT_EQ(expected.size(), 128u);
        const std::string record = art.substr(art.size() - 128);
        // Comparing byte by byte lets a failure name the offset of the wrong field. The casts
        // print the bytes as numbers from 0 to 255.
        for (std::size_t k = 0; k < 128; ++k) {
            EXPECT_EQ(static_cast<int>(static_cast<std::uint8_t>(record[k])),
                      static_cast<int>(static_cast<std::uint8_t>(expected[k])))
                << "SAUCE byte " << k;
        }
    }
}

TEST(AnsiArt, RowsEndAsTheViewersNeed) {
    Screen screen(kOs2Profile);
    screen.Clear();
    screen.SetAttribute(0x1E);
    screen.GotoXY(80, 1);
    screen.Write("X");  // a full row 1 (its blanks are on black, but the last cell is not)
    screen.SetAttribute(0x07);
    screen.GotoXY(1, 2);
    screen.Write("short");  // row 2 ends in column 5
    // Black on the PC's red. In ANSI numbers that is foreground 30 and background 41, since red is
    // 4 for the PC and 1 for ANSI. The last check looks for these codes, the 79 coloured blanks
    // and the closing reset, with the black cell of column 80 left out.
    screen.SetAttribute(0x40);
    screen.GotoXY(1, 25);
    for (int k = 0; k < 79; ++k) screen.Write(" ");  // red up to column 79 (column 80 would scroll)
    const std::string art = AnsiArt(screen, Bit7::BrightBackground, "t", "", SauceDateOf(0));
    const std::string text = art.substr(0, art.find('\x1A'));
    EXPECT_EQ(text.find("X\r\n"), std::string::npos) << "a full row wraps by itself";
    EXPECT_NE(text.find("short\r\n"), std::string::npos);
    // Rows 3 to 24 are empty; row 25 follows the last line break and has none.
    EXPECT_EQ(text.substr(text.rfind("\r\n") + 2), "\x1b[0;30;41m" + std::string(79, ' ') + "\x1b[0m");
}

TEST(SvgPicture, BitSevenAsEachTargetShowsIt) {
    Screen screen(kDosProfile);
    // Set before Clear so that the empty cells get a black background. The light blue looked for
    // below can then come from the one written cell alone.
    screen.SetAttribute(0x07);
    screen.Clear();
    screen.GotoXY(1, 1);
    screen.SetAttribute(0x9E);  // yellow on blue, bit 7 set
    screen.Write("B");
    // One screen is drawn under both meanings of bit 7. In 0x9E the upper digit is 9: with
    // blinking the background is colour 1, blue, and with bright backgrounds it is colour 9, light
    // blue. The yellow letter is the same in both.
    const std::string dos = SvgPicture(screen, Bit7::Blink, "t");
    const std::string os2 = SvgPicture(screen, Bit7::BrightBackground, "t");
    EXPECT_NE(dos.find("<title>TintLab colour editor: t (blinking text shown steady)</title>"), std::string::npos);
    EXPECT_NE(dos.find("fill=\"#0000AA\""), std::string::npos) << "blue under blinking text";
    EXPECT_EQ(dos.find("#5555FF"), std::string::npos);
    EXPECT_NE(os2.find("<title>TintLab colour editor: t</title>"), std::string::npos);
    EXPECT_NE(os2.find("fill=\"#5555FF\""), std::string::npos) << "light blue as the bright background";
    EXPECT_NE(os2.find("fill=\"#FFFF55\">B</text>"), std::string::npos);
    EXPECT_NE(dos.find("fill=\"#FFFF55\">B</text>"), std::string::npos);
}

}  // namespace
}  // namespace tintlab
