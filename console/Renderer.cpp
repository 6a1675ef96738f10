#include "console/Renderer.h"

#include <algorithm>
#include <cstring>

#include "console/Glyphs.h"

namespace tintlab {

namespace {

constexpr int kColumns = Screen::kColumns;
constexpr int kRows = Screen::kRows;
constexpr int kPendingWrap = kColumns + 1;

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

void Renderer::Setup(const RendererSetup& setup) {
    setup_ = setup;
    BuildGlyphs();
    shadowValid_ = false;
    ForgetTerminalState();
    termCursorVisible_ = 1;  // as a terminal starts
}

void Renderer::BuildGlyphs() {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        Glyph g{};
        if (setup_.glyphs == GlyphMode::Utf8) {
            g.length = static_cast<std::uint8_t>(AppendUtf8(g.bytes, Cp437ToUnicode(byte)));
        } else {
            const char letter = setup_.glyphs == GlyphMode::Acs && !setup_.plain ? AcsLetter(byte) : 0;
            const char mapped = letter != 0 ? MapAcs(setup_.acsc, letter) : 0;
            if (mapped != 0) {
                g.bytes[0] = mapped;
                g.acs = true;
            } else {
                g.bytes[0] = AsciiFallback(byte);
            }
            g.length = 1;
        }
        glyphs_[static_cast<std::size_t>(b)] = g;
    }
}

void Renderer::ForgetTerminalState() {
    termColumn_ = kUnknown;
    termRow_ = kUnknown;
    termAttribute_ = -1;
    termCursorVisible_ = -1;
    acsOn_ = false;
}

void Renderer::StartFullScreen() {
    fullScreen_ = true;
    shadowValid_ = false;
    ForgetTerminalState();
}

void Renderer::StartPage() {
    fullScreen_ = false;
    shadow_.fill(Blank());
    shadowValid_ = true;
    pageRows_ = 1;
    rowLines_.fill(1);
    needLines_.fill(1);
    keptRows_ = 0;
    termColumn_ = 1;
    termRow_ = 1;
    wrapPending_ = false;
    termAttribute_ = -1;
    acsOn_ = false;
}

void Renderer::SetWidth(int columns, OutputBuffer& out) {
    const int width = setup_.plain || columns <= 0 || columns > kColumns ? kColumns : columns;
    if (width == lineWidth_) return;
    const bool shown = std::any_of(shadow_.begin(), shadow_.end(), [this](const Cell& c) { return !(c == Blank()); });
    if (!fullScreen_ && shown) {
        // The line the cursor is on, from the row that its text began on,
        // is erased where the old width put it and shown again.
        int row = std::min(termRow_ == kUnknown ? 1 : termRow_, pageRows_);
        while (row > 1 && !(shadow_[static_cast<std::size_t>((row - 1) * kColumns - 1)] == Blank())) --row;
        ErasePageFrom(row, out);
        // The rows above keep the lines they had: a terminal that rewraps
        // them on its own has moved them where this cannot follow.
        keptRows_ = row - 1;
    }
    lineWidth_ = width;
}

void Renderer::NewPageBelow(OutputBuffer& out) {
    FinishPage(out);
    StartPage();
}

void Renderer::FinishPage(OutputBuffer& out) {
    if (fullScreen_) return;
    // The last row that shows anything; the page ends below it and below
    // the cursor.
    int last = 0;
    for (int row = pageRows_; row >= 1 && last == 0; --row) {
        for (int column = 1; column <= kColumns; ++column) {
            if (!(shadow_[static_cast<std::size_t>((row - 1) * kColumns + column - 1)] == Blank())) {
                last = row;
                break;
            }
        }
    }
    if (termRow_ > last && termColumn_ == 1) {
        last = termRow_ - 1;  // already on a fresh line
    }
    if (last == 0) return;  // nothing shown: the page's first line is still fresh
    MoveInPage((rowLines_[static_cast<std::size_t>(last - 1)] - 1) * lineWidth_ + 1, last, out);
    UseAttribute(setup_.defaultAttribute, out);
    LeaveAcs(out);
    out.Append(setup_.plain ? "\n" : "\r\n");
    termRow_ = last + 1;
    termColumn_ = 1;
    pageRows_ = std::min(kRows, std::max(pageRows_, termRow_));
}

void Renderer::Render(const Screen& screen, bool cursorVisible, OutputBuffer& out) {
    if (!fullScreen_) {
        needLines_.fill(1);
        FollowScroll(screen, out);
        PlanLines(screen, cursorVisible, out);
    }
    // Where nothing of the terminal's content is known, every cell is painted.
    const bool paintAll = !shadowValid_;
    shadowValid_ = true;
    // Hide the cursor while cells change, so that it does not flicker across.
    if (!cursorVisible) ShowCursor(false, out);

    for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
            const Cell& cell = screen.At(column, row);
            Cell& shown = shadow_[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
            if (!paintAll && LooksTheSame(cell, shown)) continue;
            if (!fullScreen_ && row > pageRows_ && cell == Blank()) continue;
            if (!BridgeGap(screen, column, row, out)) MoveTo(column, row, out);
            UseAttribute(cell.attr, out);
            PutGlyph(cell.ch, out);
            shown = cell;
            AfterGlyph(column);
        }
    }
    LeaveAcs(out);
    if (cursorVisible) {
        MoveTo(screen.Column(), screen.Row(), out);
        ShowCursor(true, out);
    }
}

bool Renderer::LooksTheSame(const Cell& cell, const Cell& shown) const {
    if (cell == shown) return true;
    // A blank shows its background alone: a new foreground changes nothing
    // the user can see. (Outside the full screen the start-up attribute
    // stands for the terminal's own colours, so there only equal cells are.)
    const bool blank = cell.ch == ' ' || cell.ch == 0x00 || cell.ch == 0xFF;
    return fullScreen_ && blank && cell.ch == shown.ch &&
           SplitAttribute(cell.attr, setup_.bit7).background == SplitAttribute(shown.attr, setup_.bit7).background;
}

bool Renderer::BridgeGap(const Screen& screen, int column, int row, OutputBuffer& out) {
    // A few unchanged cells just ahead on the same row are cheaper to write
    // again than a cursor move, where they show in the colours in force.
    constexpr int kLongestBridge = 3;
    if (row != termRow_ || termColumn_ == kUnknown || termColumn_ >= column ||
        column - termColumn_ > kLongestBridge) {
        return false;
    }
    for (int c = termColumn_; c < column; ++c) {
        const Cell& shown = shadow_[static_cast<std::size_t>((row - 1) * kColumns + c - 1)];
        const Cell rewritten{shown.ch, static_cast<std::uint8_t>(termAttribute_)};
        if (termAttribute_ < 0 || !LooksTheSame(screen.At(c, row), shown) || !LooksTheSame(rewritten, shown) ||
            glyphs_[shown.ch].acs != acsOn_ || glyphs_[shown.ch].length != 1) {
            return false;
        }
    }
    for (int c = termColumn_; c < column; ++c) {
        Cell& shown = shadow_[static_cast<std::size_t>((row - 1) * kColumns + c - 1)];
        shown.attr = static_cast<std::uint8_t>(termAttribute_);
        PutGlyph(shown.ch, out);
    }
    AfterGlyph(column - 1);
    return true;
}

void Renderer::MoveTo(int column, int row, OutputBuffer& out) {
    if (fullScreen_) {
        MoveFullScreen(column, row, out);
    } else {
        MoveInPage(column, row, out);
    }
}

void Renderer::MoveFullScreen(int column, int row, OutputBuffer& out) {
    if (column == termColumn_ && row == termRow_) return;
    out.Append("\x1b[");
    if (row != 1 || column != 1) {
        out.AppendNumber(static_cast<unsigned>(row));
        if (column != 1) {
            out.Append(';');
            out.AppendNumber(static_cast<unsigned>(column));
        }
    }
    out.Append('H');
    termColumn_ = column;
    termRow_ = row;
}

// Where the terminal's cursor is after a glyph in a column of the current row.
void Renderer::AfterGlyph(int column) {
    termColumn_ = column == kColumns ? kPendingWrap : column + 1;
    // A narrow terminal waits in its last column; the next glyph goes on
    // at the start of its next line, the row's next cell.
    wrapPending_ = !fullScreen_ && column != kColumns && column % lineWidth_ == 0;
}

// Line mode: the terminal line (0 for the page's first) that a row begins on.
int Renderer::FirstLine(int row) const {
    int line = 0;
    for (int r = 1; r < row; ++r) line += r <= kRows ? rowLines_[static_cast<std::size_t>(r - 1)] : 1;
    return line;
}

int Renderer::CursorLine() const {
    const int row = termRow_ == kUnknown ? 1 : termRow_;
    if (termColumn_ == kUnknown) return FirstLine(row);
    if (termColumn_ == kPendingWrap) return LineOf(kColumns, row);
    return LineOf(wrapPending_ ? termColumn_ - 1 : termColumn_, row);
}

// How many terminal lines each row needs at the terminal's width, for its
// text and the cursor. A row shown above others that needs more is erased
// with all below it, to be shown again; the last row gets new lines below.
void Renderer::PlanLines(const Screen& screen, bool cursorVisible, OutputBuffer& out) {
    for (int row = 1; row <= kRows; ++row) {
        int extent = 0;
        for (int column = kColumns; column >= 1 && extent == 0; --column) {
            if (!(screen.At(column, row) == Blank())) extent = column;
        }
        if (cursorVisible && screen.Row() == row) extent = std::max(extent, screen.Column());
        needLines_[static_cast<std::size_t>(row - 1)] =
            static_cast<std::uint8_t>(extent == 0 ? 1 : (extent - 1) / lineWidth_ + 1);
    }
    for (int row = keptRows_ + 1; row < pageRows_; ++row) {
        if (needLines_[static_cast<std::size_t>(row - 1)] > rowLines_[static_cast<std::size_t>(row - 1)]) {
            ErasePageFrom(row, out);
            break;
        }
    }
    if (needLines_[static_cast<std::size_t>(pageRows_ - 1)] > rowLines_[static_cast<std::size_t>(pageRows_ - 1)]) {
        ExtendLastRow(out);
    }
}

// Erases from the first line of a row to the end of the screen; the page
// then ends with that row, blank, on one line.
void Renderer::ErasePageFrom(int row, OutputBuffer& out) {
    MoveToLine(FirstLine(row), out);
    out.Append('\r');
    UseAttribute(setup_.defaultAttribute, out);
    LeaveAcs(out);
    out.Append("\x1b[J");
    std::fill(shadow_.begin() + (row - 1) * kColumns, shadow_.end(), Blank());
    std::fill(rowLines_.begin() + (row - 1), rowLines_.end(), std::uint8_t{1});
    pageRows_ = row;
    termRow_ = row;
    termColumn_ = 1;
    wrapPending_ = false;
}

// New terminal lines under the page, blank in the terminal's colours; the
// cursor ends at column 1 of the last.
void Renderer::NewLines(int count, OutputBuffer& out) {
    MoveToLine(LastLine(pageRows_), out);
    LeaveAcs(out);
    if (!setup_.plain) UseAttribute(setup_.defaultAttribute, out);
    for (int i = 0; i < count; ++i) out.Append(setup_.plain ? "\n" : "\r\n\x1b[K");
    wrapPending_ = false;
}

void Renderer::AddRow(OutputBuffer& out) {
    const int lines = needLines_[static_cast<std::size_t>(pageRows_)];
    NewLines(lines, out);
    ++pageRows_;
    rowLines_[static_cast<std::size_t>(pageRows_ - 1)] = static_cast<std::uint8_t>(lines);
    termRow_ = pageRows_;
    termColumn_ = (lines - 1) * lineWidth_ + 1;
}

void Renderer::ExtendLastRow(OutputBuffer& out) {
    const auto last = static_cast<std::size_t>(pageRows_ - 1);
    NewLines(needLines_[last] - rowLines_[last], out);
    rowLines_[last] = needLines_[last];
    termRow_ = pageRows_;
    termColumn_ = (rowLines_[last] - 1) * lineWidth_ + 1;
}

// Up or down to a line of the page, the column kept. Plain text only moves
// forward, by new lines.
void Renderer::MoveToLine(int line, OutputBuffer& out) {
    const int now = CursorLine();
    if (line == now) return;
    if (setup_.plain) {
        if (line < now) return;
        for (int l = now; l < line; ++l) out.Append('\n');
        termColumn_ = 1;
        return;
    }
    out.Append("\x1b[");
    out.AppendNumber(static_cast<unsigned>(line < now ? now - line : line - now));
    out.Append(line < now ? 'A' : 'B');
}

void Renderer::MoveInPage(int column, int row, OutputBuffer& out) {
    while (pageRows_ < row) AddRow(out);
    if (setup_.plain) {
        if (row > termRow_) {
            MoveToLine(row - 1, out);
            termRow_ = row;
        }
        if (column == termColumn_ || termColumn_ == kPendingWrap || termColumn_ == kUnknown) return;
        for (; termColumn_ < column; ++termColumn_) out.Append(' ');
        return;
    }
    if (row == termRow_ && column == termColumn_ && !wrapPending_) return;
    // The column that the cursor is in on the terminal's line, where known.
    int at = kUnknown;
    if (termColumn_ != kUnknown && termColumn_ != kPendingWrap && !wrapPending_) at = (termColumn_ - 1) % lineWidth_ + 1;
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

void Renderer::FollowScroll(const Screen& screen, OutputBuffer& out) {
    if (screen.ScrollCount() == seenScrolls_) return;
    const int scrolled = static_cast<int>(std::min<std::uint32_t>(screen.ScrollCount() - seenScrolls_, kRows));
    seenScrolls_ = screen.ScrollCount();
    // The terminal scrolls the page as the model did: new lines under its
    // bottom row push the page down the terminal.
    while (pageRows_ < kRows) AddRow(out);
    NewLines(scrolled, out);
    termRow_ = kRows;
    termColumn_ = 1;
    std::copy(shadow_.begin() + scrolled * kColumns, shadow_.end(), shadow_.begin());
    std::fill(shadow_.end() - scrolled * kColumns, shadow_.end(), Blank());
    std::copy(rowLines_.begin() + scrolled, rowLines_.end(), rowLines_.begin());
    std::fill(rowLines_.end() - scrolled, rowLines_.end(), std::uint8_t{1});
    keptRows_ = std::max(0, keptRows_ - scrolled);
}

void Renderer::UseAttribute(std::uint8_t attribute, OutputBuffer& out) {
    if (setup_.plain || termAttribute_ == attribute) return;
    if (!fullScreen_ && attribute == setup_.defaultAttribute) {
        out.Append("\x1b[0m");
    } else {
        AppendSgr(out, attribute, setup_.colours, setup_.bit7);
    }
    termAttribute_ = attribute;
}

void Renderer::PutGlyph(std::uint8_t ch, OutputBuffer& out) {
    const Glyph& g = glyphs_[ch];
    if (g.acs != acsOn_) {
        out.Append(g.acs ? setup_.enterAcs : setup_.exitAcs);
        acsOn_ = g.acs;
    }
    out.Append(std::string_view(g.bytes, g.length));
}

void Renderer::LeaveAcs(OutputBuffer& out) {
    if (!acsOn_) return;
    out.Append(setup_.exitAcs);
    acsOn_ = false;
}

void Renderer::ShowCursor(bool visible, OutputBuffer& out) {
    if (setup_.plain || termCursorVisible_ == static_cast<int>(visible)) return;
    out.Append(visible ? setup_.showCursor : setup_.hideCursor);
    termCursorVisible_ = visible;
}

}  // namespace tintlab
