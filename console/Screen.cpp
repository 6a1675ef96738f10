#include "console/Screen.h"

#include <algorithm>

namespace tintlab {

void Screen::Clear() {
    cells_.fill(Cell{' ', attr_});
    if (profile_->clearHomes) {
        column_ = 1;
        row_ = 1;
    }
}

void Screen::GotoXY(int column, int row) {
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
    column_ = column;
    row_ = row;
}

void Screen::Write(std::string_view bytes) {
    for (char c : bytes) Put(static_cast<std::uint8_t>(c));
}

void Screen::Put(std::uint8_t byte) {
    switch (byte) {
    case '\a':
        return;
    case '\b':
        if (column_ > 1) --column_;
        return;
    case '\r':
        column_ = 1;
        return;
    case '\n':
        if (profile_->lineFeedReturns) column_ = 1;
        NextRow();
        return;
    default:
        PutGlyph(byte);
    }
}

void Screen::PutGlyph(std::uint8_t byte) {
    cells_[Index(column_, row_)] = Cell{byte, attr_};
    if (++column_ > kColumns) {
        column_ = 1;
        NextRow();
    }
}

void Screen::StepBack() {
    if (column_ > 1) {
        --column_;
    } else if (row_ > 1) {
        column_ = kColumns;
        --row_;
    }
}

void Screen::NextRow() {
    if (row_ < kRows) {
        ++row_;
    } else {
        ScrollUp();
    }
}

void Screen::ScrollUp() {
    std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - kColumns, cells_.end(), Cell{' ', attr_});
    ++scrolls_;
}

}  // namespace tintlab
