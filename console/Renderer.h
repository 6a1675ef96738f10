// Shows the screen model on a terminal: sends only the cells that changed
// since the last update, with cursor moves and colour changes only where
// they are needed.
//
// Escape sequences this file emits (besides the terminfo strings it is
// given for the alternate character set and the cursor):
//   ESC [ r ; c H     cursor to row r, column c (full screen)
//   ESC [ n A / B     cursor up / down n rows (line mode)
//   ESC [ n C         cursor right n columns (line mode)
//   ESC [ K           erase to the end of the line (line mode, new rows)
//   ESC [ J           erase to the end of the screen (line mode, to show
//                     rows again at a new width)
//   ESC [ 0 ; ... m   colours, through AppendSgr
//   CR, CR LF         to column 1; a new row below (line mode)
#pragma once

#include <array>
#include <cstdint>

#include "console/ColourMode.h"
#include "console/OutputBuffer.h"
#include "console/Platform.h"
#include "console/Screen.h"

namespace tintlab {

enum class GlyphMode { Utf8, Acs, Ascii };

struct RendererSetup {
    ColourMode colours = ColourMode::Sixteen;
    Bit7 bit7 = Bit7::BrightBackground;
    GlyphMode glyphs = GlyphMode::Utf8;
    // terminfo acsc, smacs and rmacs, used in GlyphMode::Acs.
    const char* acsc = "";
    const char* enterAcs = "";
    const char* exitAcs = "";
    const char* hideCursor = "\x1b[?25l";
    const char* showCursor = "\x1b[?25h";
    // In line mode this attribute is shown in the terminal's own colours.
    std::uint8_t defaultAttribute = 0x07;
    // The output is not a terminal: text alone, moving forward only.
    bool plain = false;
};

class Renderer {
public:
    void Setup(const RendererSetup& setup);

    // Full screen: the model fills the terminal from its top-left corner.
    // The next Render paints every cell.
    void StartFullScreen();
    void Invalidate() { shadowValid_ = false; }

    // Line mode: the model's row 1 is the terminal line that the cursor is on
    // (at column 1); rows are added below as the text grows, and nothing is
    // cleared. StartPage begins such a page there.
    //
    // A terminal narrower than 80 columns wraps a row over several of its
    // lines; the moves follow its wrap, so that what is erased or written
    // again lands where the text is.
    void StartPage();
    // The terminal's width in columns (0 where it does not say: taken as 80).
    // When it changes while a page shows, the rows of the line that the
    // cursor is on are erased and shown again at the new width. The terminal
    // is taken to leave its lines as they were (as xterm and the Linux
    // console do); one that rewraps them may keep a stale copy above.
    void SetWidth(int columns, OutputBuffer& out);
    // Begins the next page on a fresh line below what the current one shows.
    void NewPageBelow(OutputBuffer& out);
    // Leaves the terminal cursor at column 1 of a line below the page's text.
    void FinishPage(OutputBuffer& out);

    void Render(const Screen& screen, bool cursorVisible, OutputBuffer& out);

    bool FullScreen() const { return fullScreen_; }
    // After something else has written to the terminal: colours, cursor
    // position and visibility there are no longer known.
    void ForgetTerminalState();

private:
    struct Glyph {
        char bytes[4];
        std::uint8_t length;
        bool acs;
    };
    static constexpr int kUnknown = 0;  // a column or row not known

    void BuildGlyphs();
    bool LooksTheSame(const Cell& cell, const Cell& shown) const;
    bool BridgeGap(const Screen& screen, int column, int row, OutputBuffer& out);
    void MoveTo(int column, int row, OutputBuffer& out);
    void MoveFullScreen(int column, int row, OutputBuffer& out);
    void MoveInPage(int column, int row, OutputBuffer& out);
    void AddRow(OutputBuffer& out);
    void ExtendLastRow(OutputBuffer& out);
    void NewLines(int count, OutputBuffer& out);
    void MoveToLine(int line, OutputBuffer& out);
    void PlanLines(const Screen& screen, bool cursorVisible, OutputBuffer& out);
    void ErasePageFrom(int row, OutputBuffer& out);
    int FirstLine(int row) const;
    int LastLine(int row) const { return FirstLine(row) + rowLines_[static_cast<std::size_t>(row - 1)] - 1; }
    int LineOf(int column, int row) const { return FirstLine(row) + (column - 1) / lineWidth_; }
    int CursorLine() const;
    void AfterGlyph(int column);
    void FollowScroll(const Screen& screen, OutputBuffer& out);
    void UseAttribute(std::uint8_t attribute, OutputBuffer& out);
    void PutGlyph(std::uint8_t ch, OutputBuffer& out);
    void LeaveAcs(OutputBuffer& out);
    void ShowCursor(bool visible, OutputBuffer& out);
    Cell Blank() const { return Cell{' ', setup_.defaultAttribute}; }

    RendererSetup setup_;
    std::array<Glyph, 256> glyphs_{};
    std::array<Cell, Screen::kColumns * Screen::kRows> shadow_{};
    bool shadowValid_ = false;
    bool fullScreen_ = false;
    int pageRows_ = 1;            // rows that the page has (line mode)
    // Line mode: the columns after which the terminal wraps (at most 80),
    // the terminal lines that each row of the page takes and that it needs.
    int lineWidth_ = Screen::kColumns;
    std::array<std::uint8_t, Screen::kRows> rowLines_{};
    std::array<std::uint8_t, Screen::kRows> needLines_{};
    int keptRows_ = 0;            // rows above a change of width, left on the lines they had
    bool wrapPending_ = false;    // a glyph filled the terminal's last column: the cursor waits there
    std::uint32_t seenScrolls_ = 0;
    int termColumn_ = kUnknown;   // 81: after column 80, waiting to wrap
    int termRow_ = kUnknown;
    int termAttribute_ = -1;      // -1: not known
    int termCursorVisible_ = -1;  // -1: not known
    bool acsOn_ = false;
};

}  // namespace tintlab
