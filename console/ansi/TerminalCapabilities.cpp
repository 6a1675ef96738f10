#include "console/ansi/TerminalCapabilities.h"

#include <cstring>

#include "base/Glyphs.h"

namespace tintlab {

namespace {

// The terminal's character for a VT100 alternate-set letter, from acsc's
// pairs; 0 where the terminal has none.
char MapAcs(const char* acsc, char letter) {
    const std::size_t n = std::strlen(acsc);
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        if (acsc[i] == letter) return acsc[i + 1];
    }
    return 0;
}

}  // namespace

TerminalGlyphs GlyphsFor(const TerminalCapabilities& capabilities) {
    TerminalGlyphs glyphs{};
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        TerminalGlyph g{};
        if (capabilities.glyphs == GlyphMode::Utf8) {
            g.length = static_cast<std::uint8_t>(AppendUtf8(g.bytes, Cp437ToUnicode(byte)));
        } else {
            const char letter = capabilities.glyphs == GlyphMode::Acs && !capabilities.plain ? AcsLetter(byte) : 0;
            const char mapped = letter != 0 ? MapAcs(capabilities.acsc, letter) : 0;
            if (mapped != 0) {
                g.bytes[0] = mapped;
                g.acs = true;
            } else {
                g.bytes[0] = AsciiFallback(byte);
            }
            g.length = 1;
            g.eitherSet = !g.acs && g.bytes[0] >= 0x20 && g.bytes[0] < 0x5F;
        }
        glyphs[static_cast<std::size_t>(b)] = g;
    }
    return glyphs;
}

}  // namespace tintlab
