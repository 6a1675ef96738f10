// The bitmap font of the PNG pictures: a PSF console font, as Linux loads
// it, read for the glyphs of the 256 code page 437 characters.
#include <cstdint>
#include <vector>

#include "base/Glyphs.h"
#include "picture/Picture.h"

namespace tintlab {

namespace {

constexpr std::uint8_t kPsf1Magic0 = 0x36;
constexpr std::uint8_t kPsf1Magic1 = 0x04;
constexpr std::uint8_t kPsf1Has512 = 0x01;
constexpr std::uint8_t kPsf1HasTable = 0x02;
constexpr std::size_t kPsf1HeaderSize = 4;
constexpr unsigned kTableSequence = 0xFFFE;
constexpr unsigned kTableEnd = 0xFFFF;

std::uint8_t Byte(std::string_view bytes, std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); }

}  // namespace

std::string ReadPsfFont(std::string_view bytes, BitmapFont& font) {
    if (bytes.size() < kPsf1HeaderSize || Byte(bytes, 0) != kPsf1Magic0 || Byte(bytes, 1) != kPsf1Magic1) {
        return "not a PSF font of version 1";
    }
    const std::uint8_t mode = Byte(bytes, 2);
    const std::size_t height = Byte(bytes, 3);
    if (height != font.glyphs[0].size()) return "its glyphs are not 16 pixels high";
    const std::size_t count = (mode & kPsf1Has512) ? 512 : 256;
    const std::size_t tableStart = kPsf1HeaderSize + count * height;
    if (bytes.size() < tableStart) return "it ends inside its glyphs";

    // Which glyph shows each code point; the first one named wins.
    std::vector<std::uint16_t> glyphOf(0x10000, 0xFFFF);
    if (mode & kPsf1HasTable) {
        std::size_t at = tableStart;
        for (std::size_t glyph = 0; glyph < count; ++glyph) {
            bool inSequence = false;
            for (;;) {
                if (at + 2 > bytes.size()) return "it ends inside its Unicode table";
                const unsigned code = Byte(bytes, at) | (Byte(bytes, at + 1) << 8);
                at += 2;
                if (code == kTableEnd) break;
                if (code == kTableSequence) inSequence = true;  // combining sequences name no single character
                if (inSequence) continue;
                if (glyphOf[code] == 0xFFFF) glyphOf[code] = static_cast<std::uint16_t>(glyph);
            }
        }
    }
    for (std::size_t ch = 0; ch < font.glyphs.size(); ++ch) {
        const char32_t code = Cp437ToUnicode(static_cast<std::uint8_t>(ch));
        std::size_t glyph = ch;
        if (mode & kPsf1HasTable) {
            if (code > 0xFFFF || glyphOf[code] == 0xFFFF) {
                // The PC's blank at 0x00 is the space's glyph.
                if (code != U' ' || glyphOf[U' '] == 0xFFFF)
                    return "it has no glyph for a code page 437 character";
                glyph = glyphOf[U' '];
            } else {
                glyph = glyphOf[code];
            }
        }
        for (std::size_t row = 0; row < height; ++row) {
            font.glyphs[ch][row] = Byte(bytes, kPsf1HeaderSize + glyph * height + row);
        }
    }
    return "";
}

}  // namespace tintlab
