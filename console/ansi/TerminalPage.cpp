#include "console/ansi/TerminalPage.h"

#include <algorithm>
#include <string_view>

namespace tintlab {

namespace {
constexpr int kColumns = Screen::kColumns;
constexpr int kRows = Screen::kRows;
}  // namespace

void TerminalPage::SetCapabilities(const TerminalCapabilities& capabilities, const TerminalGlyphs& glyphs) {
    capabilities_ = capabilities;
    glyphs_ = glyphs;
    sgr_ = SgrEncoder(capabilities.colours);
    Forget();
}

void TerminalPage::Forget() {
    termColumn_ = kUnknown;
    termRow_ = kUnknown;
    termAttribute_ = -1;
    acsOn_ = false;
}

void TerminalPage::Start() {
    page_.Start(Blank());
    rowLines_.fill(1);
    needLines_.fill(1);
    keptRows_ = 0;
    termColumn_ = 1;
    termRow_ = 1;
    wrapPending_ = false;
    termAttribute_ = -1;
    acsOn_ = false;
}

void TerminalPage::KeepWidth(int columns) { lineWidth_ = WidthOf(columns); }

void TerminalPage::SetWidth(int columns, OutputBuffer& out) {
    const int width = WidthOf(columns);
    if (width == lineWidth_) return;
    if (page_.ShowsAnything()) {
        // The line the cursor is on, from the row that its text began on,
        // is erased where the old width put it and shown again.
        int row = std::min(termRow_ == kUnknown ? 1 : termRow_, page_.Rows());
        while (row > 1 && !(page_.Shown(kColumns, row - 1) == Blank())) --row;
        EraseFrom(row, out);
        // The rows above keep the lines they had: a terminal that rewraps
        // them on its own has moved them where this cannot follow.
        keptRows_ = row - 1;
    }
    lineWidth_ = width;
}

void TerminalPage::Finish(OutputBuffer& out) {
    const int last = page_.LastRow(termColumn_, termRow_);
    if (last == 0) return;  // nothing shown: the page's first line is still fresh
    MoveTo((rowLines_[static_cast<std::size_t>(last - 1)] - 1) * lineWidth_ + 1, last, out);
    UseAttribute(capabilities_.defaultAttribute, out);
    LeaveAcs(out);
    out.Append("\r\n");
    termRow_ = last + 1;
    termColumn_ = 1;
    page_.SetRows(std::min(kRows, std::max(page_.Rows(), termRow_)));
}

void TerminalPage::Render(const Screen& screen, bool cursorVisible, CursorShown& cursor, OutputBuffer& out) {
    needLines_.fill(1);
    FollowScroll(screen, out);
    PlanLines(screen, cursorVisible, out);
    // Hide the cursor while cells change, so that it does not flicker across.
    if (!cursorVisible) cursor.Show(false, capabilities_, out);

    for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
            const Cell& cell = screen.At(column, row);
            if (!page_.Needs(cell, column, row)) continue;
            if (!BridgeGap(screen, column, row, out)) MoveTo(column, row, out);
            UseAttribute(cell.attr, out);
            PutGlyph(cell.ch, out);
            page_.Shown(column, row) = cell;
            AfterGlyph(column);
        }
    }
    LeaveAcs(out);
    if (cursorVisible) {
        MoveTo(screen.Column(), screen.Row(), out);
        cursor.Show(true, capabilities_, out);
    }
}

bool TerminalPage::BridgeGap(const Screen& screen, int column, int row, OutputBuffer& out) {
    // A few unchanged cells just ahead on the same row are cheaper to write
    // again than a cursor move, where they show in the colours in force.
    // The start-up attribute stands for the terminal's own colours, so only
    // equal cells look the same.
    constexpr int kLongestBridge = 3;
    if (row != termRow_ || termColumn_ == kUnknown || termColumn_ >= column ||
        column - termColumn_ > kLongestBridge) {
        return false;
    }
    for (int c = termColumn_; c < column; ++c) {
        const Cell& shown = page_.Shown(c, row);
        const Cell rewritten{shown.ch, static_cast<std::uint8_t>(termAttribute_)};
        if (termAttribute_ < 0 || !(screen.At(c, row) == shown) || !(rewritten == shown) ||
            glyphs_[shown.ch].acs != acsOn_ || glyphs_[shown.ch].length != 1) {
            return false;
        }
    }
    for (int c = termColumn_; c < column; ++c) {
        Cell& shown = page_.Shown(c, row);
        shown.attr = static_cast<std::uint8_t>(termAttribute_);
        PutGlyph(shown.ch, out);
    }
    AfterGlyph(column - 1);
    return true;
}

// Where the terminal's cursor is after a glyph in a column of the current row.
void TerminalPage::AfterGlyph(int column) {
    termColumn_ = column == kColumns ? kPendingWrap : column + 1;
    // A narrow terminal waits in its last column; the next glyph goes on
    // at the start of its next line, the row's next cell.
    wrapPending_ = column != kColumns && column % lineWidth_ == 0;
}

// The terminal line (0 for the page's first) that a row begins on.
int TerminalPage::FirstLine(int row) const {
    int line = 0;
    for (int r = 1; r < row; ++r) line += r <= kRows ? rowLines_[static_cast<std::size_t>(r - 1)] : 1;
    return line;
}

int TerminalPage::CursorLine() const {
    const int row = termRow_ == kUnknown ? 1 : termRow_;
    if (termColumn_ == kUnknown) return FirstLine(row);
    if (termColumn_ == kPendingWrap) return LineOf(kColumns, row);
    return LineOf(wrapPending_ ? termColumn_ - 1 : termColumn_, row);
}

// How many terminal lines each row needs at the terminal's width, for its
// text and the cursor. A row shown above others that needs more is erased
// with all below it, to be shown again; the last row gets new lines below.
void TerminalPage::PlanLines(const Screen& screen, bool cursorVisible, OutputBuffer& out) {
    for (int row = 1; row <= kRows; ++row) {
        int extent = 0;
        for (int column = kColumns; column >= 1 && extent == 0; --column) {
            if (!(screen.At(column, row) == Blank())) extent = column;
        }
        if (cursorVisible && screen.Row() == row) extent = std::max(extent, screen.Column());
        needLines_[static_cast<std::size_t>(row - 1)] =
            static_cast<std::uint8_t>(extent == 0 ? 1 : (extent - 1) / lineWidth_ + 1);
    }
    const int rows = page_.Rows();
    for (int row = keptRows_ + 1; row < rows; ++row) {
        if (needLines_[static_cast<std::size_t>(row - 1)] > rowLines_[static_cast<std::size_t>(row - 1)]) {
            EraseFrom(row, out);
            break;
        }
    }
    const auto last = static_cast<std::size_t>(page_.Rows() - 1);
    if (needLines_[last] > rowLines_[last]) ExtendLastRow(out);
}

// Erases from the first line of a row to the end of the screen; the page
// then ends with that row, blank, on one line.
void TerminalPage::EraseFrom(int row, OutputBuffer& out) {
    MoveToLine(FirstLine(row), out);
    out.Append('\r');
    UseAttribute(capabilities_.defaultAttribute, out);
    LeaveAcs(out);
    out.Append("\x1b[J");
    page_.BlankFrom(row);
    std::fill(rowLines_.begin() + (row - 1), rowLines_.end(), std::uint8_t{1});
    page_.SetRows(row);
    termRow_ = row;
    termColumn_ = 1;
    wrapPending_ = false;
}

// New terminal lines under the page, blank in the terminal's colours; the
// cursor ends at column 1 of the last.
void TerminalPage::NewLines(int count, OutputBuffer& out) {
    MoveToLine(LastLine(page_.Rows()), out);
    LeaveAcs(out);
    UseAttribute(capabilities_.defaultAttribute, out);
    for (int i = 0; i < count; ++i) out.Append("\r\n\x1b[K");
    wrapPending_ = false;
}

void TerminalPage::AddRow(OutputBuffer& out) {
    const int lines = needLines_[static_cast<std::size_t>(page_.Rows())];
    NewLines(lines, out);
    page_.SetRows(page_.Rows() + 1);
    rowLines_[static_cast<std::size_t>(page_.Rows() - 1)] = static_cast<std::uint8_t>(lines);
    termRow_ = page_.Rows();
    termColumn_ = (lines - 1) * lineWidth_ + 1;
}

void TerminalPage::ExtendLastRow(OutputBuffer& out) {
    const auto last = static_cast<std::size_t>(page_.Rows() - 1);
    NewLines(needLines_[last] - rowLines_[last], out);
    rowLines_[last] = needLines_[last];
    termRow_ = page_.Rows();
    termColumn_ = (rowLines_[last] - 1) * lineWidth_ + 1;
}

// Up or down to a line of the page, the column kept.
void TerminalPage::MoveToLine(int line, OutputBuffer& out) {
    const int now = CursorLine();
    if (line == now) return;
    out.Append("\x1b[");
    out.AppendNumber(static_cast<unsigned>(line < now ? now - line : line - now));
    out.Append(line < now ? 'A' : 'B');
}

void TerminalPage::MoveTo(int column, int row, OutputBuffer& out) {
    while (page_.Rows() < row) AddRow(out);
    if (row == termRow_ && column == termColumn_ && !wrapPending_) return;
    // The column that the cursor is in on the terminal's line, where known.
    int at = kUnknown;
    if (termColumn_ != kUnknown && termColumn_ != kPendingWrap && !wrapPending_)
        at = (termColumn_ - 1) % lineWidth_ + 1;
    MoveToLine(LineOf(column, row), out);
    const int target = (column - 1) % lineWidth_ + 1;
    if (at == kUnknown || target < at) {
        out.Append('\r');
        at = 1;
    }
    if (target > at) {
        out.Append("\x1b[");
        out.AppendNumber(static_cast<unsigned>(target - at));
        out.Append('C');
    }
    termRow_ = row;
    termColumn_ = column;
    wrapPending_ = false;
}

void TerminalPage::FollowScroll(const Screen& screen, OutputBuffer& out) {
    const int scrolled = page_.FollowScroll(screen);
    if (scrolled == 0) return;
    // The terminal scrolls the page as the model did: new lines under its
    // bottom row push the page up the terminal.
    while (page_.Rows() < kRows) AddRow(out);
    NewLines(scrolled, out);
    termRow_ = kRows;
    termColumn_ = 1;
    std::copy(rowLines_.begin() + scrolled, rowLines_.end(), rowLines_.begin());
    std::fill(rowLines_.end() - scrolled, rowLines_.end(), std::uint8_t{1});
    keptRows_ = std::max(0, keptRows_ - scrolled);
}

void TerminalPage::UseAttribute(std::uint8_t attribute, OutputBuffer& out) {
    if (termAttribute_ == attribute) return;
    if (attribute == capabilities_.defaultAttribute) {
        out.Append("\x1b[0m");
    } else {
        sgr_.Change(Pen{}, PenFor(attribute, capabilities_.colours, capabilities_.bit7), true, SgrOrder::BlinkLast,
                    &out);
    }
    termAttribute_ = attribute;
}

void TerminalPage::PutGlyph(std::uint8_t ch, OutputBuffer& out) {
    const TerminalGlyph& g = glyphs_[ch];
    if (g.acs != acsOn_) {
        out.Append(g.acs ? capabilities_.enterAcs : capabilities_.exitAcs);
        acsOn_ = g.acs;
    }
    out.Append(std::string_view(g.bytes, g.length));
}

void TerminalPage::LeaveAcs(OutputBuffer& out) {
    if (!acsOn_) return;
    out.Append(capabilities_.exitAcs);
    acsOn_ = false;
}

}  // namespace tintlab
