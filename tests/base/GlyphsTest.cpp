/*
 * Checks the conversions between code page 437 bytes, Unicode, the line-drawing letters of
 * terminals, plain ASCII and UTF-8. Tables pin single characters, while loops over the byte values
 * check rules that the whole code page has to keep. One of these, that no glyph but the blank is
 * used twice, is what makes the way back from Unicode to a byte possible.
 */
#include "base/Glyphs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace tintlab {
namespace {

TEST(Glyphs, LineDrawingInEveryForm) {
    struct Case {
        std::uint8_t byte;
        char32_t unicode;
        char acs;
        char ascii;
    };
    // clang-format off
    const Case cases[] = {
        {0xC4, U'─', 'q', '-'}, {0xB3, U'│', 'x', '|'}, {0xDA, U'┌', 'l', '+'}, {0xBF, U'┐', 'k', '+'},
        {0xC0, U'└', 'm', '+'}, {0xD9, U'┘', 'j', '+'}, {0xC3, U'├', 't', '+'}, {0xB4, U'┤', 'u', '+'},
        {0xC2, U'┬', 'w', '+'}, {0xC1, U'┴', 'v', '+'}, {0xC5, U'┼', 'n', '+'},
        // Double and mixed lines are drawn single without UTF-8.
        {0xCD, U'═', 'q', '-'}, {0xBA, U'║', 'x', '|'}, {0xC9, U'╔', 'l', '+'}, {0xBC, U'╝', 'j', '+'},
        {0xCE, U'╬', 'n', '+'}, {0xD1, U'╤', 'w', '+'}, {0xB5, U'╡', 'u', '+'}, {0xD3, U'╙', 'm', '+'},
        // Blocks and symbols.
        {0xB0, U'░', 'a', '#'}, {0xB2, U'▓', 'a', '#'}, {0xDB, U'█', '0', '#'}, {0xDC, U'▄', 0, '#'},
        {0xF8, U'°', 'f', 'o'}, {0xF1, U'±', 'g', '?'}, {0xF3, U'≤', 'y', '<'}, {0xF2, U'≥', 'z', '>'},
        {0xE3, U'π', '{', '?'}, {0x9C, U'£', '}', '?'}, {0xFA, U'·', '~', '.'}, {0x04, U'♦', '`', '?'},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The braces turn the byte into an int, since a stream would print a uint8_t as a
        // character.
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int{c.byte});
        EXPECT_EQ(Cp437ToUnicode(c.byte), c.unicode);
        EXPECT_EQ(AcsLetter(c.byte), c.acs);
        EXPECT_EQ(AsciiFallback(c.byte), c.ascii);
    }
}

TEST(Glyphs, CodePageSpotChecks) {
    struct Case {
        std::uint8_t byte;
        char32_t unicode;
        // Accented letters fall back to their base letter, so 0x82 gives e; where no likeness is
        // at hand, a question mark stands in.
        char ascii;
    };
    // clang-format off
    const Case cases[] = {
        {0x00, U' ', ' '},    {0x01, U'☺', '?'},    {0x0F, U'☼', '*'}, {0x18, U'↑', '^'},
        {0x1F, U'▼', 'v'},    {0x20, U' ', ' '},    {0x41, U'A', 'A'}, {0x7E, U'~', '~'},
        {0x7F, U'⌂', '?'},    {0x80, U'Ç', 'C'},    {0x82, U'é', 'e'}, {0x8E, U'Ä', 'A'},
        {0x99, U'Ö', 'O'},    {0x9E, U'₧', '?'},    {0xA4, U'ñ', 'n'}, {0xA8, U'¿', '?'},
        {0xE1, U'ß', '?'},    {0xE6, U'µ', '?'},    {0xEE, U'ε', '?'}, {0xF9, U'∙', '.'},
        {0xF6, U'÷', '?'},    {0xFE, U'■', '#'},    {0xFF, U'\u00A0', ' '},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int{c.byte});
        EXPECT_EQ(Cp437ToUnicode(c.byte), c.unicode);
        EXPECT_EQ(AsciiFallback(c.byte), c.ascii);
    }
}

TEST(Glyphs, EveryByteHasItsOwnGlyphAndAPrintableStandIn) {
    constexpr std::string_view kAcsLetters = "`afgjklmnopqrstuvwxyz{|}~+,-.0";
    std::set<char32_t> seen;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
        const char32_t glyph = Cp437ToUnicode(byte);
        EXPECT_NE(glyph, 0u);
        // This shuts out DEL and the C1 controls, 0x7F to 0x9F. The codes below 0x20 pass here,
        // and the table above pins some of the low bytes to real glyphs.
        EXPECT_TRUE(glyph < 0x7F || glyph >= 0xA0) << "a control code";
        // Only 0x00 shares its glyph, the blank, with 0x20.
        if (b != 0x00) {
            EXPECT_TRUE(seen.insert(glyph).second) << "glyph used twice";
        }
        const char ascii = AsciiFallback(byte);
        EXPECT_TRUE(ascii >= 0x20 && ascii <= 0x7E);
        // An echoed name must show the directories it really has.
        if (b < 0x20 || b > 0x7E) {
            EXPECT_EQ(std::string_view("/\\:").find(ascii), std::string_view::npos) << ascii;
        }
        if (b >= 0x20 && b <= 0x7E) {
            EXPECT_EQ(ascii, b);
            EXPECT_EQ(glyph, static_cast<char32_t>(b));
            // Printable ASCII is sent as it is and must not ask for the alternate set.
            EXPECT_EQ(AcsLetter(byte), 0);
        }
        const char acs = AcsLetter(byte);
        if (acs != 0) {
            EXPECT_NE(kAcsLetters.find(acs), std::string_view::npos) << acs;
        }
    }
}

TEST(Glyphs, Utf8Encoding) {
    struct Case {
        char32_t codePoint;
        std::string_view bytes;
    };
    // clang-format off
    const Case cases[] = {
        {U'A', "A"},
        {0x7F, "\x7F"},
        {0xA0, "\xC2\xA0"},
        {0x7FF, "\xDF\xBF"},
        {U'─', "\xE2\x94\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},     // a surrogate has no UTF-8 form
        {0x110000, "\xEF\xBF\xBD"},   // nor has anything past U+10FFFF
    };
    // clang-format on
    for (const Case& c : cases) {
        // Four bytes hold the longest form, that of U+10FFFF. The length comes back as the result,
        // and the comparison relies on it and not on a terminator. A value without a UTF-8 form
        // gives the three bytes of U+FFFD instead.
        char out[4] = {};
        const int length = AppendUtf8(out, c.codePoint);
        EXPECT_EQ(std::string_view(out, static_cast<std::size_t>(length)), c.bytes)
            << "U+" << std::hex << static_cast<unsigned>(c.codePoint);
    }
}

TEST(Glyphs, CharactersBackToCodePage437) {
    // Starts at 1 because byte 0 shares the blank with 0x20, and the way back from a blank gives
    // 0x20.
    for (int b = 1; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(byte)), byte) << "byte " << b;
    }
    // clang-format off
    const std::pair<char32_t, int> cases[] = {
        {U' ', 0x20}, {U'é', 0x82}, {U'ü', 0x81}, {U'£', 0x9C}, {U'ß', 0xE1}, {U'♥', 0x03}, {U'•', 0x07},
        {U'\u00A0', 0xFF}, {U'€', 0}, {U'ő', 0}, {U'日', 0}, {0x1F600, 0}, {0x0000, 0}, {0x0085, 0},
    };
    // clang-format on
    for (auto [character, byte] : cases) {
        // 0 means that the code page lacks the character, as with the euro sign. U+0085 gives 0 as
        // well, although a byte 0x85 exists: a code point is looked up by its glyph, not taken
        // over as a number.
        EXPECT_EQ(UnicodeToCp437(character), byte) << "U+" << std::hex << static_cast<unsigned>(character);
    }
}

}  // namespace
}  // namespace tintlab
