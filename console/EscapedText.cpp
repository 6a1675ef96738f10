/*
 * Copies a C string into a caller's buffer for display, with control bytes turned into \xNN
 * escapes. EscapeText walks the source a character at a time: Utf8Length sizes each well-formed
 * multi-byte sequence, and IsControl judges the bytes that belong to none. Long text is cut
 * between characters and ends in dots.
 */
#include "console/EscapedText.h"

#include <cstdio>
#include <cstring>

namespace tintlab {

namespace {

// The length of the well-formed UTF-8 sequence at p (2 to 4 bytes), or 0.
std::size_t Utf8Length(const unsigned char* p) {
    std::size_t length = 0;
    unsigned long code = 0;
    if (p[0] >= 0xC2 && p[0] <= 0xDF) {
        length = 2;
        code = p[0] & 0x1Fu;
    } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
        length = 3;
        code = p[0] & 0x0Fu;
    } else if (p[0] >= 0xF0 && p[0] <= 0xF4) {
        length = 4;
        code = p[0] & 0x07u;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;  // also stops at the terminating zero
        // Six bits per continuation byte: E0 80 AF comes to 0x2F, below 0x800, and is refused as
        // overlong.
        code = code << 6 | (p[i] & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || (code >= 0xD800 && code <= 0xDFFF) ||
        code > 0x10FFFF) {
        return 0;
    }
    return length;
}

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F); }

}  // namespace

void EscapeText(const char* text, char* shown, std::size_t size) {
    if (size == 0) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t n = 0;
    std::size_t taken = 0;
    while (bytes[taken] != '\0' && taken < kEscapedTextLongest) {
        std::size_t length = Utf8Length(bytes + taken);
        bool escape = false;
        // ASCII and malformed bytes go singly: a stray 0x9B becomes \x9B, a stray 0xE9 is copied
        // unchanged.
        if (length == 0) {
            length = 1;
            escape = IsControl(bytes[taken]);
        } else {
            // U+0080-U+009F: the C1 controls, UTF-8 encoded.
            escape = bytes[taken] == 0xC2 && bytes[taken + 1] <= 0x9F;
        }
        if (taken + length > kEscapedTextLongest) break;
        const std::size_t room = escape ? 4 * length : length;
        // Keeps four bytes for the dots and the zero; U+009B needs 8 for its two escapes, so 12
        // must be left.
        if (n + room + 4 > size) break;
        for (std::size_t i = 0; i < length; ++i) {
            if (escape) {
                n += static_cast<std::size_t>(std::snprintf(shown + n, size - n, "\\x%02X", bytes[taken + i]));
            } else {
                shown[n++] = static_cast<char>(bytes[taken + i]);
            }
        }
        taken += length;
    }
    // With size below 4 nothing was copied, and the result is empty, without dots.
    if (bytes[taken] != '\0' && n + 4 <= size) {
        std::memcpy(shown + n, "...", 3);
        n += 3;
    }
    shown[n] = '\0';
}

}  // namespace tintlab
