/*
 * Writes a model screen to a forward-only output as glyphs, spaces and new lines. Render compares
 * each cell with what page_ records as shown and sends the differences through MoveTo, which adds
 * rows on demand; column_ and row_ track where the output stands. Setup must come before Start,
 * which uses the blank cell stored there.
 */
#include "console/PlainPage.h"

#include <algorithm>
#include <string_view>

#include "base/Glyphs.h"

namespace tintlab {

void PlainPage::Setup(bool utf8, Cell blank) {
    blank_ = blank;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        Glyph& g = glyphs_[static_cast<std::size_t>(b)];
        if (utf8) {
            g.length = static_cast<std::uint8_t>(AppendUtf8(g.bytes, Cp437ToUnicode(byte)));
        } else {
            g.bytes[0] = AsciiFallback(byte);
            g.length = 1;
        }
    }
    Forget();
}

void PlainPage::Start() {
    page_.Start(blank_);
    column_ = 1;
    row_ = 1;
}

// The cells recorded in page_ stay; while the column is unknown, MoveTo pads no spaces.
void PlainPage::Forget() {
    column_ = kUnknown;
    row_ = kUnknown;
}

// Down to a line of the page (0 for its first); never up.
void PlainPage::MoveToLine(int line, OutputBuffer& out) {
    const int now = CursorLine();
    if (line <= now) return;
    for (int l = now; l < line; ++l) out.Append('\n');
    column_ = 1;
}

// Goes to the page's last line first, so that the new lines fall below it. Callers must set row_
// and column_ afterwards.
void PlainPage::NewLines(int count, OutputBuffer& out) {
    MoveToLine(page_.Rows() - 1, out);
    for (int i = 0; i < count; ++i) out.Append('\n');
}

void PlainPage::AddRow(OutputBuffer& out) {
    NewLines(1, out);
    page_.SetRows(page_.Rows() + 1);
    row_ = page_.Rows();
    column_ = 1;
}

// Down by new lines, along by spaces; a column already passed stays passed.
void PlainPage::MoveTo(int column, int row, OutputBuffer& out) {
    while (page_.Rows() < row) AddRow(out);
    if (row > row_) {
        MoveToLine(row - 1, out);
        row_ = row;
    }
    if (column == column_ || column_ == kPendingWrap || column_ == kUnknown) return;
    for (; column_ < column; ++column_) out.Append(' ');
}

void PlainPage::Render(const Screen& screen, bool cursorVisible, OutputBuffer& out) {
    if (const int scrolled = page_.FollowScroll(screen); scrolled > 0) {
        // The output scrolls the page as the model did.
        while (page_.Rows() < Screen::kRows) AddRow(out);
        // The page has all its rows by now: with 3 of 25 present and a scroll of 2, 22 rows were
        // added before these 2 lines.
        NewLines(scrolled, out);
        row_ = Screen::kRows;
        column_ = 1;
    }
    for (int row = 1; row <= Screen::kRows; ++row) {
        for (int column = 1; column <= Screen::kColumns; ++column) {
            const Cell& cell = screen.At(column, row);
            if (!page_.Needs(cell, column, row)) continue;
            MoveTo(column, row, out);
            const Glyph& g = glyphs_[cell.ch];
            out.Append(std::string_view(g.bytes, g.length));
            page_.Shown(column, row) = cell;
            // After column 80 no new line is sent yet; the move to the next row sends it, so a
            // full row is not followed by an empty line.
            column_ = column == Screen::kColumns ? kPendingWrap : column + 1;
        }
    }
    if (cursorVisible) MoveTo(screen.Column(), screen.Row(), out);
}

void PlainPage::Finish(OutputBuffer& out) {
    const int last = page_.LastRow(column_, row_);
    if (last == 0) return;  // nothing shown: the page's first line is still fresh
    MoveTo(1, last, out);
    out.Append('\n');
    row_ = last + 1;
    column_ = 1;
    // After text on row 25, row_ is 26 while the page's count stays 25.
    page_.SetRows(std::min(Screen::kRows, std::max(page_.Rows(), row_)));
}

}  // namespace tintlab
