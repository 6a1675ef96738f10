/*
 * Remembers the cells that an output last showed and keeps them in step with the model. Start
 * comes first, since blank_ decides what counts as showing something. FollowScroll belongs before
 * any comparison with the model, because it moves the shown cells to the rows where the model now
 * has them.
 */
#include "console/Page.h"

#include <algorithm>

namespace tintlab {

void Page::Start(Cell blank) {
    blank_ = blank;
    shown_.fill(blank);
    rows_ = 1;
}

bool Page::ShowsAnything() const {
    return std::any_of(shown_.begin(), shown_.end(), [this](const Cell& c) { return !(c == blank_); });
}

void Page::BlankFrom(int row) { std::fill(shown_.begin() + Index(1, row), shown_.end(), blank_); }

int Page::FollowScroll(const Screen& screen) {
    if (screen.ScrollCount() == seenScrolls_) return 0;
    const std::uint32_t gap = screen.ScrollCount() - seenScrolls_;
    // Capped so that the copy below never starts past the end; at the cap every row becomes blank.
    const int scrolled = static_cast<int>(std::min<std::uint32_t>(gap, Screen::kRows));
    seenScrolls_ = screen.ScrollCount();
    std::copy(shown_.begin() + scrolled * Screen::kColumns, shown_.end(), shown_.begin());
    std::fill(shown_.end() - scrolled * Screen::kColumns, shown_.end(), blank_);
    return scrolled;
}

int Page::LastRow(int cursorColumn, int cursorRow) const {
    int last = 0;
    for (int row = rows_; row >= 1 && last == 0; --row) {
        for (int column = 1; column <= Screen::kColumns; ++column) {
            if (!(Shown(column, row) == blank_)) {
                last = row;
                break;
            }
        }
    }
    // With text down to row 3 and the cursor at column 1 of row 5, the result is 4: the empty row
    // counts as part of the page.
    if (cursorRow > last && cursorColumn == 1) last = cursorRow - 1;
    return last;
}

}  // namespace tintlab
