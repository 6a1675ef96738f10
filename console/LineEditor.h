// The rules of ReadLine, for every console: what is taken into the buffer,
// what is erased, and when the bell rings. A console gives the keys and
// shows the line.
#pragma once

#include <cstdint>

namespace tintlab {

// What the echo shows for a character that code page 437 has no glyph for:
// one cell, as every character takes, erased whole like any other.
inline constexpr std::uint8_t kNoGlyph = 0xFE;  // ■

class LineEcho {
public:
    // The next byte of the key model; blocks until a key is there.
    virtual std::uint8_t NextKeyByte() = 0;
    // Shows a character taken at the cursor, which moves on by one cell.
    virtual void Show(std::uint8_t glyph) = 0;
    // Blanks the cell before the cursor and moves the cursor there.
    virtual void EraseLast() = 0;
    // A character refused because the line is full.
    virtual void Bell() = 0;
    // The code page 437 byte that shows a character typed in UTF-8, 0
    // where none does; asked only with utf8.
    virtual std::uint8_t GlyphFor(char32_t character) = 0;

protected:
    ~LineEcho() = default;
};

// Reads a line into the buffer in ReadLine's layout (Console.h): Enter
// ends it, Backspace and Left erase the last character, other extended
// keys and control characters are not taken, a character beyond the
// capacity rings the bell. With utf8, a character is the bytes of its UTF-8
// form, shown as its code page 437 glyph.
void EditLine(unsigned char* buffer, LineEcho& echo, bool utf8);

}  // namespace tintlab
