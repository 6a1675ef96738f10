#include "base/EscapedText.h"

#include <cstdio>
#include <cstring>

#include "base/Locale.h"

namespace tintlab {

namespace {

// The length of the well-formed UTF-8 sequence at p (2 to 4 bytes), or 0.
std::size_t Utf8Length(const unsigned char* p) {
    if (p[0] < 0x80) return 0;
    Utf8Reader reader;
    for (std::size_t i = 0;; ++i) {
        const Utf8Reader::Result result = reader.Take(p[i]);
        // A byte that cannot go on with the sequence (the terminating zero
        // too) starts another: then there is none at p.
        if (result == Utf8Reader::Result::Dropped || reader.Bytes().size() != i + 1) return 0;
        if (result == Utf8Reader::Result::Character) return i + 1;
    }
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
        if (length == 0) {
            length = 1;
            escape = IsControl(bytes[taken]);
        } else {
            // U+0080-U+009F: the C1 controls, UTF-8 encoded.
            escape = bytes[taken] == 0xC2 && bytes[taken + 1] <= 0x9F;
        }
        if (taken + length > kEscapedTextLongest) break;
        const std::size_t room = escape ? 4 * length : length;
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
    if (bytes[taken] != '\0' && n + 4 <= size) {
        std::memcpy(shown + n, "...", 3);
        n += 3;
    }
    shown[n] = '\0';
}

}  // namespace tintlab
