// What a page of text shows on an output that keeps its lines (a terminal
// before and after the editor, the Windows console's own buffer, a file):
// the model's row 1 on the line where the page began, rows added below as
// the text grows, and each cell as it was last shown. Every line-mode output
// keeps one and differs only in how it moves and writes.
#pragma once

#include <array>
#include <cstdint>

#include "console/Screen.h"

namespace tintlab {

class Page {
public:
    // A fresh page of one row, every cell shown blank.
    void Start(Cell blank);
    Cell Blank() const { return blank_; }
    // The rows that the page has on the output so far.
    int Rows() const { return rows_; }
    void SetRows(int rows) { rows_ = rows; }
    Cell& Shown(int column, int row) { return shown_[Index(column, row)]; }
    const Cell& Shown(int column, int row) const { return shown_[Index(column, row)]; }
    bool ShowsAnything() const;
    // A model cell that the output does not show yet: it differs from what
    // is shown, and is not a blank below the rows that the page has.
    bool Needs(const Cell& cell, int column, int row) const {
        return !(cell == Shown(column, row)) && !(row > rows_ && cell == blank_);
    }
    // Every cell from this row on shown blank.
    void BlankFrom(int row);

    // The model's scrolls up to this count are taken as seen.
    void SeeScrolls(std::uint32_t count) { seenScrolls_ = count; }
    // The rows that the model scrolled since last seen (at most a screen);
    // what is shown moves up with them. The output scrolls as many lines.
    int FollowScroll(const Screen& screen);

    // The last row that shows anything, or the row above an output cursor
    // at column 1 below it (a fresh line already): the page ends below it.
    // 0 where nothing shows.
    int LastRow(int cursorColumn, int cursorRow) const;

private:
    static constexpr std::size_t Index(int column, int row) {
        return static_cast<std::size_t>((row - 1) * Screen::kColumns + (column - 1));
    }

    std::array<Cell, Screen::kColumns * Screen::kRows> shown_{};
    Cell blank_{};
    int rows_ = 1;
    std::uint32_t seenScrolls_ = 0;
};

}  // namespace tintlab
