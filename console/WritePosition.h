// Where text goes on a PC text screen as it is written, and how writing
// moves it: on past column 80 to the next row, and at row 25 the screen
// scrolls up instead; CR, LF, BS and BEL are controls. Shared by the screen
// model and the DOS console, which writes into video memory; each gives its
// own scroll.
#pragma once

#include <cstdint>

namespace tintlab {

struct WritePosition {
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;
    int column = 1;
    int row = 1;

    // One row down; at the last row the screen scrolls up instead.
    template <class ScrollUp>
    void NextRow(ScrollUp scrollUp) {
        if (row < kRows) {
            ++row;
        } else {
            scrollUp();
        }
    }
    // On past a glyph just written.
    template <class ScrollUp>
    void AfterGlyph(ScrollUp scrollUp) {
        if (++column > kColumns) {
            column = 1;
            NextRow(scrollUp);
        }
    }
    // CR, LF, BS and BEL move the position (BEL not at all); false for a
    // byte that is a glyph. A line feed returns too where lineFeedReturns.
    template <class ScrollUp>
    bool Control(std::uint8_t byte, bool lineFeedReturns, ScrollUp scrollUp) {
        switch (byte) {
        case '\a': return true;
        case '\b':
            if (column > 1) --column;
            return true;
        case '\r': column = 1; return true;
        case '\n':
            if (lineFeedReturns) column = 1;
            NextRow(scrollUp);
            return true;
        default: return false;
        }
    }
    // Back one cell, to column 80 of the row above from column 1.
    void StepBack() {
        if (column > 1) {
            --column;
        } else if (row > 1) {
            column = kColumns;
            --row;
        }
    }
};

}  // namespace tintlab
