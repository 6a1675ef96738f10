// The line-mode page on a terminal: the model's row 1 is the terminal line
// that the cursor is on (at column 1); rows are added below as the text
// grows, and nothing is cleared. Only cells that changed are written, in
// the model's colours, with the start-up attribute shown in the terminal's
// own.
//
// A terminal narrower than 80 columns wraps a row over several of its
// lines; the moves follow its wrap, so that what is erased or written again
// lands where the text is.
//
// Escape sequences this file emits (besides the terminfo strings it is
// given for the alternate character set and the cursor):
//   ESC [ n A / B     cursor up / down n lines
//   ESC [ n C         cursor right n columns
//   ESC [ K           erase to the end of the line (new rows)
//   ESC [ J           erase to the end of the screen (to show rows again at
//                     a new width)
//   ESC [ 0 ; ... m   colours, reset first (SgrEncoder, blink last)
//   CR, CR LF         to column 1; a new line below
#pragma once

#include <array>
#include <cstdint>

#include "console/OutputBuffer.h"
#include "console/Page.h"
#include "console/Screen.h"
#include "console/ansi/ColourMode.h"
#include "console/ansi/TerminalCapabilities.h"

namespace tintlab {

class TerminalPage {
public:
    void SetCapabilities(const TerminalCapabilities& capabilities, const TerminalGlyphs& glyphs);
    // Begins a page on the line that the terminal cursor is on.
    void Start();
    // The terminal's width in columns (0 where it does not say: taken as 80).
    // When it changes while a page shows, the rows of the line that the
    // cursor is on are erased and shown again at the new width. The terminal
    // is taken to leave its lines as they were (as xterm and the Linux
    // console do); one that rewraps them may keep a stale copy above.
    void SetWidth(int columns, OutputBuffer& out);
    // The width alone, while the page does not show (the full screen does).
    void KeepWidth(int columns);
    void Render(const Screen& screen, bool cursorVisible, CursorShown& cursor, OutputBuffer& out);
    // Leaves the terminal cursor at column 1 of a line below the page's text.
    void Finish(OutputBuffer& out);
    // Colours and cursor position on the terminal are no longer known.
    void Forget();

private:
    static constexpr int kUnknown = 0;  // a column or row not known
    static constexpr int kPendingWrap = Screen::kColumns + 1;

    static int WidthOf(int columns) {
        return columns <= 0 || columns > Screen::kColumns ? Screen::kColumns : columns;
    }
    bool BridgeGap(const Screen& screen, int column, int row, OutputBuffer& out);
    void MoveTo(int column, int row, OutputBuffer& out);
    void AddRow(OutputBuffer& out);
    void ExtendLastRow(OutputBuffer& out);
    void NewLines(int count, OutputBuffer& out);
    void MoveToLine(int line, OutputBuffer& out);
    void PlanLines(const Screen& screen, bool cursorVisible, OutputBuffer& out);
    void EraseFrom(int row, OutputBuffer& out);
    int FirstLine(int row) const;
    int LastLine(int row) const { return FirstLine(row) + rowLines_[static_cast<std::size_t>(row - 1)] - 1; }
    int LineOf(int column, int row) const { return FirstLine(row) + (column - 1) / lineWidth_; }
    int CursorLine() const;
    void AfterGlyph(int column);
    void FollowScroll(const Screen& screen, OutputBuffer& out);
    void UseAttribute(std::uint8_t attribute, OutputBuffer& out);
    void PutGlyph(std::uint8_t ch, OutputBuffer& out);
    void LeaveAcs(OutputBuffer& out);
    Cell Blank() const { return Cell{' ', capabilities_.defaultAttribute}; }

    TerminalCapabilities capabilities_;
    TerminalGlyphs glyphs_{};
    SgrEncoder sgr_;
    Page page_;
    // The columns after which the terminal wraps (at most 80), the terminal
    // lines that each row of the page takes and that it needs.
    int lineWidth_ = Screen::kColumns;
    std::array<std::uint8_t, Screen::kRows> rowLines_{};
    std::array<std::uint8_t, Screen::kRows> needLines_{};
    int keptRows_ = 0;           // rows above a change of width, left on the lines they had
    bool wrapPending_ = false;   // a glyph filled the terminal's last column: the cursor waits there
    int termColumn_ = kUnknown;  // kPendingWrap: after column 80, waiting to wrap
    int termRow_ = kUnknown;
    int termAttribute_ = -1;  // -1: not known
    bool acsOn_ = false;
};

}  // namespace tintlab
