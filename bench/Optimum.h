// The fewest bytes in which TintLab's own repertoire can bring a terminal
// from one screen to the next: found by dynamic programming, not by the
// renderer's rules, so that the renderer can be measured against it.
#pragma once

#include <cstddef>

#include "console/Screen.h"
#include "console/ansi/ColourMode.h"

namespace tintlab::bench {

// Where the terminal's cursor and pen are; 0 and kUnknownPen where not known.
struct OptimumState {
    static constexpr int kUnknownPen = -2;
    int column = 0;  // 81: after column 80, waiting at the margin
    int row = 0;
    int foreground = kUnknownPen;  // -1: the terminal's own colour
    int background = kUnknownPen;
};

// The repertoire, on xterm's terminfo in an 80x25 window with the margin on
// (bce, ech, hpa, vpa, am, xenl, smam, cud1 a line feed): the cursor moves
// CUP, CHA, VPA, CUU, CUD, CUF, CUB, BS, CR, LF (one row down, in the same
// column) and CR LF; the margin's run-on from column 80; SGR
// changes of one or both colours or a reset and both; ECH and EL in the
// pen's background; glyphs, also of cells that already show right; with
// repeats, REP right after a glyph in the pen it was written in, never up to
// column 80; for the first frame, one clear in any background or none.
struct OptimumRepertoire {
    ColourMode mode = ColourMode::TrueColour;
    bool repeats = false;
    // HT to xterm's tab stops (every 8 columns), which TintLab does not
    // send: only to measure what they would save.
    bool tabs = false;
};

// The cells are sent in rows from top to bottom and, within a row, from
// left to right; every other choice is free. Before is null for the first
// frame of a full screen. The state goes on to the next frame.
std::size_t OptimumFrame(const Screen* before, const Screen& after, const OptimumRepertoire& repertoire,
                         OptimumState& state);

}  // namespace tintlab::bench
