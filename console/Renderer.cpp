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
    termColumn_ = 1;
    termRow_ = 1;
    termAttribute_ = -1;
    acsOn_ = false;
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
    MoveInPage(1, last, out);
    UseAttribute(setup_.defaultAttribute, out);
    LeaveAcs(out);
    out.Append(setup_.plain ? "\n" : "\r\n");
    termRow_ = last + 1;
    termColumn_ = 1;
    pageRows_ = std::max(pageRows_, termRow_);
}

void Renderer::Render(const Screen& screen, bool cursorVisible, OutputBuffer& out) {
    if (!fullScreen_) FollowScroll(screen, out);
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
            termColumn_ = column == kColumns ? kPendingWrap : column + 1;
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
    termColumn_ = column;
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

void Renderer::AddRow(OutputBuffer& out) {
    // A new terminal line under the page, blank in the terminal's colours.
    MoveToRow(pageRows_, out);
    LeaveAcs(out);
    if (setup_.plain) {
        out.Append('\n');
    } else {
        UseAttribute(setup_.defaultAttribute, out);
        out.Append("\r\n\x1b[K");
    }
    ++pageRows_;
    termRow_ = pageRows_;
    termColumn_ = 1;
}

void Renderer::MoveToRow(int row, OutputBuffer& out) {
    if (row == termRow_) return;
    if (setup_.plain) {
        // Plain text only moves forward: down by new lines.
        if (row < termRow_) return;
        for (int r = termRow_; r < row; ++r) out.Append('\n');
        termColumn_ = 1;
    } else {
        out.Append("\x1b[");
        out.AppendNumber(static_cast<unsigned>(row < termRow_ ? termRow_ - row : row - termRow_));
        out.Append(row < termRow_ ? 'A' : 'B');
    }
    termRow_ = row;
}

void Renderer::MoveInPage(int column, int row, OutputBuffer& out) {
    while (pageRows_ < row) AddRow(out);
    MoveToRow(row, out);
    if (column == termColumn_) return;
    if (setup_.plain) {
        if (termColumn_ == kPendingWrap || termColumn_ == kUnknown) return;
        for (; termColumn_ < column; ++termColumn_) out.Append(' ');
        return;
    }
    const bool known = termColumn_ != kUnknown && termColumn_ != kPendingWrap;
    if (!known || column < termColumn_) {
        out.Append('\r');
        termColumn_ = 1;
    }
    if (column > termColumn_) {
        out.Append("\x1b[");
        out.AppendNumber(static_cast<unsigned>(column - termColumn_));
        out.Append('C');
    }
    termColumn_ = column;
}

void Renderer::FollowScroll(const Screen& screen, OutputBuffer& out) {
    if (screen.ScrollCount() == seenScrolls_) return;
    const int scrolled = static_cast<int>(std::min<std::uint32_t>(screen.ScrollCount() - seenScrolls_, kRows));
    seenScrolls_ = screen.ScrollCount();
    // The terminal scrolls the page as the model did: new lines under its
    // bottom row push the page down the terminal.
    MoveInPage(1, kRows, out);
    for (int i = 0; i < scrolled; ++i) out.Append(setup_.plain ? "\n" : "\r\n\x1b[K");
    termColumn_ = 1;
    std::copy(shadow_.begin() + scrolled * kColumns, shadow_.end(), shadow_.begin());
    std::fill(shadow_.end() - scrolled * kColumns, shadow_.end(), Blank());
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
