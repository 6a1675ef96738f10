// Code page 437 screen bytes as the terminal can show them: as Unicode in a
// UTF-8 locale, through the VT100 alternate character set, or as ASCII.
#pragma once

#include <cstdint>
#include <string_view>

namespace tintlab {

// The glyph that the PC shows for a byte; 0x00 is a blank, 0x01-0x1F and 0x7F
// are their graphic glyphs (smileys, arrows, the house). Never 0.
char32_t Cp437ToUnicode(std::uint8_t cp437);

// Writes the UTF-8 form of a code point (U+FFFD for one that has none) into
// out, which holds at least 4 bytes; gives the number of bytes written.
int AppendUtf8(char* out, char32_t codePoint);

// The VT100 alternate-character-set letter for a line-drawing, block or
// symbol byte (double lines as single lines), 0 where there is none. The
// console maps it through the terminal's acsc.
char AcsLetter(std::uint8_t cp437);

// A printable ASCII stand-in: lines '-' and '|', corners, tees and crosses
// '+', accented letters their base letter, '?' where nothing fits.
char AsciiFallback(std::uint8_t cp437);

// The byte whose glyph is that character, 0 where code page 437 has none.
// Printable ASCII is itself; 0x01-0x1F and 0x7F are their graphic glyphs.
std::uint8_t UnicodeToCp437(char32_t character);

}  // namespace tintlab
