// tintlab-picture: the editor's start screen written as a picture to share,
// as ANSI art with a SAUCE record, as SVG or as PNG.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/TargetProfile.h"
#include "base/VgaPalette.h"
#include "colours/ColourSet.h"
#include "console/Screen.h"

namespace tintlab {

enum class PictureFormat { Ansi, Svg, Png };

// What the picture's own options asked for; the editor's arguments follow.
struct PictureRequest {
    const TargetProfile* profile = &kOs2Profile;
    bool formatGiven = false;
    PictureFormat format = PictureFormat::Ansi;
    const char* output = nullptr;  // "-" is standard output
    bool help = false;             // --help or '?': the usage text, nothing else
    int firstArgument = 0;         // argv index of the first editor argument
};

// Reads the options in front of the editor's arguments: --os2, --dos,
// --format ans|svg|png, --output FILE (also as --format=... and
// --output=...), --help, and -- to end them. The options end at the first
// argument that is none of these and does not start with "--", so colour
// numbers such as -1 are the editor's. Gives an empty text, or the reason
// why the command line cannot be used (one line, without the program's name).
std::string ReadPictureOptions(int argc, const char* const* argv, PictureRequest& request);

// The format that a file name's extension (.ans, .svg, .png, in any case)
// names; false for any other name.
bool FormatFromName(std::string_view name, PictureFormat& format);

// The editor's start screen for these colours, as the editor draws it on the
// in-memory console with the profile's rules; false if the editor did not end.
bool DrawStartScreen(const ColourSet& colours, const TargetProfile& profile, Screen& screen);

// The layout's name as the README and the pictures' titles give it.
const char* LayoutName(LayoutVariant variant);

// The picture's title: the layout and the colours ("the built-in colours"
// or the statement).
std::string PictureTitle(const ColourSet& colours);

// A date as eight digits CCYYMMDD, for the SAUCE record.
using SauceDate = std::array<char, 8>;
SauceDate SauceDateOf(std::int64_t secondsSinceEpoch);

// ANSI art: the 80x25 cells in code page 437 with SGR colours, each row
// that ends before column 80 closed by CR LF (a full row wraps by itself,
// in art viewers and in terminals alike), then Ctrl-Z and a SAUCE record
// with the title (35 characters at most), the program as its author, the
// date, 80x25, the font "IBM VGA" and, where bit 7 is a bright background,
// the iCE colour flag; the comment, if any, in the record's comment lines.
std::string AnsiArt(const Screen& screen, Bit7 bit7, std::string_view title, std::string_view comment,
                    const SauceDate& date);

// The SAUCE record's title: the layout ("BinkleyTerm XE-R5 colours").
std::string SauceTitle(const ColourSet& colours);

// An SVG picture in the VGA palette; blinking text (bit 7 on DOS) shown
// steady over the background of bits 4-6, with a note in the title.
std::string SvgPicture(const Screen& screen, Bit7 bit7, std::string_view title);

// An 8x16 bitmap font for the 256 code page 437 characters.
struct BitmapFont {
    std::array<std::array<std::uint8_t, 16>, 256> glyphs{};  // rows top down, bit 7 the left pixel
};

// Reads a PSF (version 1) font of 8x16 glyphs: each code page 437
// character is found through the font's Unicode table, or by its position
// where the font has none. Gives an empty text, or why the font is unusable.
std::string ReadPsfFont(std::string_view bytes, BitmapFont& font);

// Reads a font file, gzip-compressed or not (PNG builds only).
std::string ReadFontFile(const char* path, BitmapFont& font);

// Whether this build writes PNG (the Windows build has no libpng).
bool CanWritePng();

// Cells of 9x16 pixels, as a VGA shows text: the ninth column repeats the
// eighth for the line characters 0xC0-0xDF and is background otherwise.
inline constexpr int kPngCellWidth = 9;
inline constexpr int kPngCellHeight = 16;

// A PNG picture, 720x400, indexed in the VGA palette. Gives an empty text
// or the reason it could not be made.
std::string PngPicture(const Screen& screen, Bit7 bit7, const BitmapFont& font, std::string& png);

// The sixteen VGA colours as 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 16> kVgaColours = PackedVgaPalette(16, 8, 0);

// The colours a cell shows: bit 7 a bright background, or blink shown steady.
inline int CellForeground(std::uint8_t attr) { return attr & 0x0F; }
inline int CellBackground(std::uint8_t attr, Bit7 bit7) {
    return bit7 == Bit7::BrightBackground ? (attr >> 4) & 0x0F : (attr >> 4) & 0x07;
}

// Writes the bytes to the path: standard output for "-"; a character device
// or a FIFO with a reader as it is; a file behind an open file (/dev/stdout,
// /proc/self/fd/N) in place; otherwise through a temporary file beside the
// target, renamed over it, so that no partial file is ever left. Links are
// followed as the editors' save follows them (in a world-writable sticky
// directory only the user's own or the directory owner's). A binary
// picture is refused for a terminal, which it would only garble. Gives an
// empty text, or the reason.
std::string WritePictureFile(const char* path, std::string_view bytes, bool binary);

// Whether two paths name the same existing file (through links too).
bool SameFile(const char* a, const char* b);

}  // namespace tintlab
