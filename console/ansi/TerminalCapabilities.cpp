#include "console/ansi/TerminalCapabilities.h"

#include <cstring>

#include "base/Glyphs.h"

namespace tintlab {

namespace {

// The terminal's character for a VT100 alternate-set letter, from acsc's
// pairs; 0 where the terminal has none.
char MapAcs(const char* acsc, char letter) {
    const std::size_t n = std::strlen(acsc);
    // An unpaired last character is skipped: in "qDx" only q maps, to D.
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        if (acsc[i] == letter) return acsc[i + 1];
    }
    return 0;
}

// The characters that the alternate set draws as glyphs of its own. That
// set is the VT100's line-drawing set where it is entered by designating it
// (ESC ( 0) or by shifting to G1 (SO, G1 designated so by enacs): there the
// characters below '_' are ASCII, but for those that acsc names as the
// terminal's own glyphs (arrows and blocks at "+,-.0" or "A" to "G").
// Of any other alternate set (the PC font of ansi and cons25) nothing is
// known, and every character is taken as drawn differently.
std::array<bool, 128> DrawnInAcs(const TerminalCapabilities& capabilities) {
    std::array<bool, 128> drawn{};
    const char* enter = capabilities.enterAcs;
    const bool vt100 = std::strncmp(enter, "\x1b(0", 3) == 0 || enter[0] == '\x0e';
    if (!vt100) {
        drawn.fill(true);
        return drawn;
    }
    for (int c = 0x5F; c < 0x80; ++c) drawn[static_cast<std::size_t>(c)] = true;
    const std::size_t n = std::strlen(capabilities.acsc);
    for (std::size_t i = 1; i < n; i += 2) {
        const auto c = static_cast<unsigned char>(capabilities.acsc[i]);
        if (c < 0x80) drawn[c] = true;
    }
    return drawn;
}

}  // namespace

TerminalGlyphs GlyphsFor(const TerminalCapabilities& capabilities) {
    TerminalGlyphs glyphs{};
    const std::array<bool, 128> drawnInAcs = DrawnInAcs(capabilities);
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
            const auto ascii = static_cast<unsigned char>(g.bytes[0]);
            g.eitherSet = !g.acs && ascii >= 0x20 && ascii < 0x80 && !drawnInAcs[ascii];
        }
        glyphs[static_cast<std::size_t>(b)] = g;
    }
    return glyphs;
}

}  // namespace tintlab
