// The PNG pictures: every pixel against the VGA palette and the console
// font's glyphs, and the font reader against fonts that are not usable.
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/Picture.h"
#include "tests/support/TestFiles.h"

namespace tintlab {
namespace {

// A decoded picture with three bytes to a pixel, the rows following each other without padding.
struct Decoded {
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    // Gives the pixel as 0xRRGGBB, the form of the VGA palette it is compared with. In a picture
    // 720 wide, pixel (9, 7) starts at byte (7 * 720 + 9) * 3 = 15147. The range is not checked,
    // so a caller has to know the size.
    std::uint32_t At(int x, int y) const {
        const std::size_t at = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 3;
        return (std::uint32_t{rgb[at]} << 16) | (std::uint32_t{rgb[at + 1]} << 8) | rgb[at + 2];
    }
};

// Uses libpng's simplified interface, which works in two steps: the first reads the header, the
// second fills the buffer. If the header cannot be read, the result has width and height 0, which
// the size checks of the full comparison then stop on.
Decoded Decode(const std::string& png) {
    png_image image{};
    // libpng refuses an image structure whose version is not set before the first call.
    image.version = PNG_IMAGE_VERSION;
    Decoded decoded;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        ADD_FAILURE() << "not a PNG: " << image.message;
        return decoded;
    }
    // The first step filled in the file's own format. It is replaced before PNG_IMAGE_SIZE is
    // used, because that size depends on it: 720 * 400 * 3 = 864000 bytes for a whole screen.
    image.format = PNG_FORMAT_RGB;
    decoded.width = image.width;
    decoded.height = image.height;
    decoded.rgb.resize(PNG_IMAGE_SIZE(image));
    // The 0 asks for rows packed without gaps, as Decoded::At expects.
    if (!png_image_finish_read(&image, nullptr, decoded.rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << "cannot decode: " << image.message;
    }
    return decoded;
}

BitmapFont TheFont() {
    BitmapFont font;
    const std::string reason = ReadFontFile(TINTLAB_PICTURE_FONT, font);
    EXPECT_EQ(reason, "") << TINTLAB_PICTURE_FONT;
    return font;
}

// Compares each pixel of each cell with the glyph in the cell's colours;
// gives the number of cells that differ (and names the first few).
int DifferingCells(const Screen& screen, Bit7 bit7, const BitmapFont& font, const Decoded& picture) {
    int differ = 0;
    for (int row = 1; row <= Screen::kRows; ++row) {
        for (int column = 1; column <= Screen::kColumns; ++column) {
            const Cell& cell = screen.At(column, row);
            const std::uint32_t fg = kVgaColours[static_cast<std::size_t>(CellForeground(cell.attr))];
            const std::uint32_t bg = kVgaColours[static_cast<std::size_t>(CellBackground(cell.attr, bit7))];
            bool same = true;
            // Both pixel loops end at the first wrong pixel, so a cell counts once however many of
            // its pixels differ.
            for (int y = 0; y < 16 && same; ++y) {
                const unsigned bits = font.glyphs[cell.ch][static_cast<std::size_t>(y)];
                // The ninth column: the eighth again for 0xC0-0xDF, else background.
                const unsigned ninth = cell.ch >= 0xC0 && cell.ch <= 0xDF ? bits & 1u : 0u;
                for (int x = 0; x < 9 && same; ++x) {
                    // The highest bit is the leftmost pixel: x = 0 tests 0x80 and x = 7 tests
                    // 0x01. The font has no bit for x = 8, so the ninth pixel comes from the rule
                    // above.
                    const bool on = x < 8 ? (bits & (0x80u >> x)) != 0 : ninth != 0;
                    // A cell is 9 by 16 pixels. The cell in column 80 of row 25 begins at (711,
                    // 384) and ends at (719, 399), the last pixel of the picture.
                    same = picture.At((column - 1) * 9 + x, (row - 1) * 16 + y) == (on ? fg : bg);
                }
            }
            if (!same && ++differ <= 5) ADD_FAILURE() << "cell (" << column << "," << row << ") differs";
        }
    }
    return differ;
}

TEST(PngPicture, EveryCellIsItsGlyphInTheVgaColours) {
    const BitmapFont font = TheFont();
    constexpr ColourSet kDistinct{{0x1F, 0x2E, 0x3D, 0x4C, 0x5B, 0x6A, 0x79, 0x87, 0x9C, 0xE1, 0x0A, 0xF0},
                                  LayoutVariant::Bt260};
    for (const TargetProfile* profile : {&kOs2Profile, &kDosProfile}) {
        for (const LayoutVariant variant : {LayoutVariant::Bt260, LayoutVariant::XeR1, LayoutVariant::XeR5}) {
            ColourSet colours = kDistinct;
            colours.variant = variant;
            SCOPED_TRACE(std::string(profile->programName) + ", " + LayoutName(variant));
            Screen screen(*profile);
            ASSERT_TRUE(DrawStartScreen(colours, *profile, screen));
            std::string png;
            ASSERT_EQ(PngPicture(screen, profile->bit7, font, png), "");
            const Decoded picture = Decode(png);
            // 80 columns of 9 pixels and 25 rows of 16. These checks have to stop the test,
            // because the comparison that follows reads pixels without testing the range.
            ASSERT_EQ(picture.width, 720u);
            ASSERT_EQ(picture.height, 400u);
            EXPECT_EQ(DifferingCells(screen, profile->bit7, font, picture), 0);
        }
    }
}

TEST(PngPicture, KnownGlyphsAndColours) {
    const BitmapFont font = TheFont();
    // The VGA's own glyphs: 'A', the horizontal line and a corner.
    const std::array<std::uint8_t, 16> a{0,    0,    0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
                                         0xC6, 0xC6, 0xC6, 0xC6, 0,    0,    0,    0};
    EXPECT_EQ(font.glyphs['A'], a);
    // The line fills pixel row 7 from edge to edge. The corner joins it there with 0x1F, from the
    // fourth pixel to the right edge, and goes on below with 0x18, a stem two pixels wide.
    EXPECT_EQ(font.glyphs[0xC4][7], 0xFF);
    EXPECT_EQ(font.glyphs[0xDA][7], 0x1F);
    EXPECT_EQ(font.glyphs[0xDA][8], 0x18);

    Screen screen(kDosProfile);
    // Black on black for the cleared cells, so the pixel just right of the written cell shows
    // whether the line runs over into its neighbour.
    screen.SetAttribute(0x00);
    screen.Clear();
    screen.GotoXY(1, 1);
    screen.SetAttribute(0xCE);  // yellow on light red, or blinking on red
    screen.Write("\xC4");
    std::string png;
    for (const Bit7 bit7 : {Bit7::BrightBackground, Bit7::Blink}) {
        ASSERT_EQ(PngPicture(screen, bit7, font, png), "");
        const Decoded picture = Decode(png);
        // The upper digit of 0xCE is C. As a bright background it is colour 12, light red; with
        // blinking, bit 7 drops out and colour 4, red, is left.
        const std::uint32_t background = bit7 == Bit7::BrightBackground ? 0xFF5555u : 0xAA0000u;
        EXPECT_EQ(picture.At(0, 0), background);
        EXPECT_EQ(picture.At(0, 7), 0xFFFF55u);
        EXPECT_EQ(picture.At(8, 7), 0xFFFF55u) << "the line goes on through the ninth column";
        EXPECT_EQ(picture.At(9, 7), 0x000000u) << "the next cell";
    }
}

TEST(PsfFont, FontsThatCannotServe) {
    // A four-byte header and 256 glyphs of 16 bytes, 4100 bytes in all. The bad fonts below are
    // mostly made from this one by a single change, so the reason given belongs to that change.
    std::string good(4 + 256 * 16, '\0');
    good[0] = 0x36;
    good[1] = 0x04;
    good[2] = 0x00;  // 256 glyphs, no Unicode table: by position
    good[3] = 16;
    // Row 3 of glyph 65, at byte 4 + 65 * 16 + 3 = 1047. It shows that the glyphs are found by
    // position when there is no table.
    good[4 + 'A' * 16 + 3] = 0x38;
    BitmapFont font;
    EXPECT_EQ(ReadPsfFont(good, font), "");
    EXPECT_EQ(font.glyphs['A'][3], 0x38);

    // A table that names only the space and 'A' lacks the other characters.
    std::string sparse = good;
    sparse[2] = 0x02;
    // The table has an entry for each glyph, made of 16-bit characters with the low byte first and
    // closed by 0xFFFF. The length 2 is given because the text holds a zero byte, at which a plain
    // C string would end.
    for (int glyph = 0; glyph < 256; ++glyph) {
        if (glyph == ' ') sparse += std::string("\x20\x00", 2);
        if (glyph == 'A') sparse += std::string("\x41\x00", 2);
        sparse += "\xFF\xFF";
    }
    // Takes away half of the last closing mark, so the table breaks off inside the entry of glyph
    // 255.
    std::string truncatedTable = sparse.substr(0, sparse.size() - 1);
    std::string tall = good;
    tall[3] = 8;
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", "", "not a PSF font"},
        {"version 2", std::string("\x72\xB5\x4A\x86", 4) + std::string(28, '\0'), "not a PSF font"},
        {"8 pixels high", tall, "not 16 pixels high"},
        {"cut in its glyphs", good.substr(0, 4 + 100 * 16), "ends inside its glyphs"},
        {"cut in its table", truncatedTable, "ends inside its Unicode table"},
        {"without the smiley", sparse, "no glyph for a code page 437 character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(ReadPsfFont(c.bytes, font).find(c.reason), std::string::npos);
    }
    EXPECT_NE(ReadFontFile("/nonexistent/font.psf.gz", font), "");
}

TEST(FontFile, AFifoIsRefusedAndNotWaitedOn) {
    TempDirectory dir;
    const std::string fifo = dir / "font.psf.gz";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // In a child, which an alarm ends if the read waits for a writer.
    const pid_t pid = fork();
    if (pid == 0) {
        // The default action of the alarm signal ends the child after five seconds, which turns a
        // read that hangs into a failed check and not a test run that never ends.
        alarm(5);
        BitmapFont font;
        // _exit leaves without running the exit handlers and flushing the buffers that the child
        // has copied from the test program. The verdict travels back as the exit status.
        _exit(ReadFontFile(fifo.c_str(), font) == "not a regular file" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "the read waits on the FIFO";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

}  // namespace
}  // namespace tintlab
