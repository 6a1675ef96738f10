#include "console/LineEditor.h"

#include <string_view>

#include "base/Locale.h"
#include "console/Console.h"

namespace tintlab {

namespace {
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kBackspace = 8;

bool Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
}  // namespace

void EditLine(unsigned char* buffer, LineEcho& echo, bool utf8) {
    const int capacity = buffer[0];
    unsigned char* text = buffer + 2;
    int bytes = 0;
    int characters = 0;
    Utf8Reader reader;
    for (;;) {
        const std::uint8_t key = echo.NextKeyByte();
        if (key == kEnter) break;
        // Any key but a character's next byte ends a character begun.
        const bool control = key < 0x20 || key == 0x7F;
        if (control) reader.Drop();
        bool erase = key == kBackspace;
        if (key == 0) {
            erase = echo.NextKeyByte() == kScanLeft;
            if (!erase) continue;  // other extended keys are ignored
        }
        if (erase) {
            if (characters > 0) {
                // The last character whole: in UTF-8 its lead byte and what follows.
                do {
                    --bytes;
                } while (utf8 && bytes > 0 && Continuation(text[bytes]));
                --characters;
                echo.EraseLast();
            }
            continue;
        }
        // Control characters have no place in a line of text: not taken.
        if (control) continue;
        std::string_view character(reinterpret_cast<const char*>(&key), 1);
        std::uint8_t glyph = key;
        if (utf8) {
            // A malformed byte is not taken; a character begun waits for the rest.
            if (reader.Take(key) != Utf8Reader::Result::Character) continue;
            const char32_t c = reader.Character();
            if (c >= 0x80 && c < 0xA0) continue;  // C1 controls
            character = reader.Bytes();
            glyph = echo.GlyphFor(c);
            if (glyph == 0) glyph = kNoGlyph;
        }
        const int length = static_cast<int>(character.size());
        if (characters >= capacity - 1 || bytes + length > kReadLineMaxBytes) {
            echo.Bell();
            continue;
        }
        for (const char b : character) text[bytes++] = static_cast<unsigned char>(b);
        ++characters;
        echo.Show(glyph);
    }
    buffer[1] = static_cast<unsigned char>(bytes);
    text[bytes] = 0;
}

}  // namespace tintlab
