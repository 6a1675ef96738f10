// What the terminal can do and how the program draws on it: the record that
// the terminal console fills from terminfo and the environment, and the
// glyphs that follow from it, shared by the line-mode page and the full
// screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/TargetProfile.h"
#include "console/OutputBuffer.h"
#include "console/ansi/ColourMode.h"

namespace tintlab {

enum class GlyphMode { Utf8, Acs, Ascii };

struct TerminalCapabilities {
    ColourMode colours = ColourMode::Sixteen;
    Bit7 bit7 = Bit7::BrightBackground;
    GlyphMode glyphs = GlyphMode::Utf8;
    // terminfo acsc, smacs and rmacs, used in GlyphMode::Acs.
    const char* acsc = "";
    const char* enterAcs = "";
    const char* exitAcs = "";
    const char* hideCursor = "\x1b[?25l";
    const char* showCursor = "\x1b[?25h";
    // In line mode this attribute is shown in the terminal's own colours.
    std::uint8_t defaultAttribute = 0x07;
    // The output is not a terminal: text alone, moving forward only.
    bool plain = false;
    // terminfo's bce and its ech, hpa and vpa strings. In full screen, runs
    // of blanks are erased and the cursor moves along one row or one column
    // alone only where the terminal has these in the form sent here.
    bool backColourErase = false;
    const char* eraseChars = "";
    const char* columnAddress = "";
    const char* rowAddress = "";
    // terminfo's am and xenl: after column 80 the cursor waits at the margin
    // until the next character. Without them the renderer moves absolutely
    // from there. With smam as well (sent with a full screen's first frame),
    // text for the next row runs on from column 80 without a move.
    bool marginWaits = false;
    const char* autoMargins = "";
    // terminfo's am without xenl: writing column 80 moves the cursor to the
    // next row at once, and in the last row scrolls the screen. The full
    // screen then never writes its bottom right cell.
    bool wrapsAtOnce = false;
    // terminfo's cud1 is a line feed: in full screen (output processing
    // off) LF alone moves one row down in the same column.
    bool lineFeedDown = false;
    // The terminal repeats the glyph just written (REP, terminfo rep) and
    // was seen to do it right. Runs of one glyph are then sent as the glyph
    // and ESC [ n b in full screen with UTF-8 glyphs, never up to column 80.
    bool repeats = false;
};

// How a code page 437 byte is sent: its bytes, in the alternate character
// set or not.
struct TerminalGlyph {
    char bytes[4];
    std::uint8_t length;
    bool acs;
    // The same character in either character set: ASCII below 0x5F that
    // the terminal's acsc draws as no glyph of its own, where the alternate
    // set is the VT100's.
    bool eitherSet;
};
using TerminalGlyphs = std::array<TerminalGlyph, 256>;
TerminalGlyphs GlyphsFor(const TerminalCapabilities& capabilities);

// The terminal's cursor visibility as last sent: 1, 0, or -1 where not known.
// Shared by the page and the full screen, which hand the terminal over.
struct CursorShown {
    int visible = -1;
    void Show(bool shown, const TerminalCapabilities& capabilities, OutputBuffer& out) {
        if (capabilities.plain || visible == static_cast<int>(shown)) return;
        out.Append(shown ? capabilities.showCursor : capabilities.hideCursor);
        visible = shown;
    }
};

}  // namespace tintlab
