// Shows the screen model on a terminal: sends only the cells that look
// different from what the terminal shows, in the fewest bytes it finds.
//
// Escape sequences this file emits (besides the terminfo strings it is
// given for the alternate character set, the cursor and the margin):
//   ESC [ r ; c H     cursor to row r, column c (full screen)
//   ESC [ c G         cursor to column c of the row (full screen, terminfo hpa)
//   ESC [ r d         cursor to row r in the column (full screen, terminfo vpa)
//   ESC [ n A / B     cursor up / down n rows
//   ESC [ n C / D     cursor right / left n columns (D: full screen)
//   BS                cursor one column left (full screen)
//   ESC [ n X         erase n cells in the current background (full screen,
//                     terminfo ech and bce)
//   ESC [ K           erase to the end of the line (line mode, new rows; full
//                     screen on a terminal of 80 columns with bce)
//   ESC [ J           erase to the end of the screen (line mode, to show
//                     rows again at a new width)
//   ESC [ H ESC [ 2 J clear in the current background (first full-screen
//                     frame on a terminal of 80x25 with bce)
//   ESC [ n b         the glyph just written n times more (full screen, UTF-8,
//                     where the terminal was found to repeat: see repeats)
//   ESC [ 0 ; ... m   colours, through AppendSgr (line mode)
//   ESC [ ... m       only the colours and attributes that change, each in the
//                     colour mode's form (full screen)
//   CR, CR LF         to column 1; a new row below
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "console/OutputBuffer.h"
#include "console/Screen.h"
#include "console/TargetProfile.h"
#include "console/ansi/ColourMode.h"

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
    // terminfo's bce and its ech, hpa and vpa strings. In full screen, runs
    // of blanks are erased and the cursor moves along one row or one column
    // alone only where the terminal has these in the form sent here.
    bool backColourErase = false;
    const char* eraseChars = "";
    const char* columnAddress = "";
    const char* rowAddress = "";
    // terminfo's am and xenl: after column 80 the cursor waits at the margin
    // until the next character. Without them the renderer moves absolutely
    // from there. With smam as well (sent with a full screen's first frame),
    // text for the next row runs on from column 80 without a move.
    bool marginWaits = false;
    const char* autoMargins = "";
    // The terminal repeats the glyph just written (REP, terminfo rep) and
    // was seen to do it right. Runs of one glyph are then sent as the glyph
    // and ESC [ n b in full screen with UTF-8 glyphs, never up to column 80.
    bool repeats = false;
};

class Renderer {
public:
    void Setup(const RendererSetup& setup);
    // The terminal was found to repeat right (or not) after the start: the
    // next updates use REP (or do not), with nothing painted again.
    void AllowRepeats(bool repeats);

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

    // The terminal's size, 0 where it is not known. Erasing to the end of a
    // row or of the screen and running on from column 80 into the next row
    // are used only where the terminal has exactly 80 columns (and 25 rows):
    // on a larger one they would reach past the picture.
    void SetTerminalSize(int columns, int rows);
    // After something else has written to the terminal: colours, cursor
    // position and visibility there are no longer known.
    void ForgetTerminalState();

private:
    struct Glyph {
        char bytes[4];
        std::uint8_t length;
        bool acs;
        // The same character in either character set (ASCII below 0x5F).
        bool eitherSet;
    };
    struct Parameter {
        char text[kColourParameterSize];
        std::uint8_t length;
    };
    // The pen that a cell needs: all of it for text; for a blank only the
    // background, blink and what BlankShowsReverse says.
    struct PenNeed {
        std::uint8_t attribute;
        bool whole;
    };
    // The columns of a row that do not show what the model has.
    struct ColumnSet {
        std::uint64_t bits[2] = {};
        bool Has(int column) const { return (bits[(column - 1) >> 6] >> ((column - 1) & 63) & 1u) != 0; }
        void Add(int column) { bits[(column - 1) >> 6] |= std::uint64_t{1} << ((column - 1) & 63); }
        // The first column from this one on that is in the set; 81 where none is.
        int Next(int column) const;
    };
    // A way to move the cursor, and its length in bytes.
    struct Move {
        int cost = 0;
        bool absolute = false;  // ESC [ r ; c H
        bool carriageReturn = false;
        char vertical = 0;  // 'A', 'B', 'd' (row), '\n'; 0: none
        int verticalCount = 0;
        char horizontal = 0;  // 'C', 'D', '\b', 'G' (column); 0: none
        int horizontalCount = 0;
    };
    static constexpr int kUnknown = 0;  // a column or row not known

    void BuildGlyphs();
    bool LooksTheSame(const Cell& cell, const Cell& shown) const;
    bool BridgeGap(const Screen& screen, int column, int row, OutputBuffer& out);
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

    // Full screen.
    void BuildPens();
    void RenderFullScreen(const Screen& screen, bool cursorVisible, OutputBuffer& out);
    void ClearFirstFrame(const Screen& screen, OutputBuffer& out);
    void ClearIn(std::uint8_t attribute, OutputBuffer& out);
    void RenderRows(const Screen& screen, OutputBuffer& out);
    void RenderRow(const Screen& screen, int row, OutputBuffer& out);
    bool Shows(const Cell& cell, const Cell& shown) const;
    bool Serves(std::uint16_t look, std::uint8_t blankLook, const Cell& cell) const;
    bool PenReady(const PenNeed& need) const;
    int PenChange(const PenNeed& need, Pen* result, OutputBuffer* out) const;
    void UsePen(const PenNeed& need, OutputBuffer& out);
    int GlyphCost(std::uint8_t ch, bool acsOn) const;
    void WriteGlyph(std::uint8_t ch, OutputBuffer& out) {
        const Glyph& g = glyphs_[ch];
        if (g.acs != acsOn_ && (g.acs || !g.eitherSet)) SwitchCharacterSet(g.acs, out);
        out.AppendShort(g.bytes, g.length);
    }
    void SwitchCharacterSet(bool acs, OutputBuffer& out);
    Move CheapestMove(int fromColumn, int fromRow, int column, int row, bool glyphFollows) const;
    Move RowMove(int fromColumn, int column) const;
    void EmitMove(const Move& move, int column, int row, OutputBuffer& out);
    void GoTo(const Cell* want, int column, int row, const PenNeed& need, bool glyphFollows, OutputBuffer& out);
    PenNeed NeedAhead(const Cell* want, const ColumnSet& need, int column, int from) const;
    int SendBlanks(const Cell* want, const ColumnSet& need, int column, int row, OutputBuffer& out);
    bool SameGlyph(std::uint8_t a, std::uint8_t b) const {
        return glyphs_[a].length == glyphs_[b].length &&
               std::memcmp(glyphs_[a].bytes, glyphs_[b].bytes, glyphs_[a].length) == 0;
    }
    int RepeatEnd(const Cell* want, const ColumnSet& need, int column) const;
    int RepeatCost(int times, int glyphLength) const;
    void Repeat(int times, OutputBuffer& out);
    // Blanks this few between text cells are always shorter written than
    // erased and passed over.
    static constexpr int kShortBlanks = 4;
    int ShortestBlanks(const Cell* want, const ColumnSet& need, int column) const;
    std::uint8_t BlankLook(std::uint8_t attribute) const { return blankLooks_[attribute]; }

    RendererSetup setup_;
    std::array<Glyph, 256> glyphs_{};
    std::array<Cell, Screen::kColumns * Screen::kRows> shadow_{};
    bool shadowValid_ = false;
    bool fullScreen_ = false;
    int pageRows_ = 1;  // rows that the page has (line mode)
    // Line mode: the columns after which the terminal wraps (at most 80),
    // the terminal lines that each row of the page takes and that it needs.
    int lineWidth_ = Screen::kColumns;
    std::array<std::uint8_t, Screen::kRows> rowLines_{};
    std::array<std::uint8_t, Screen::kRows> needLines_{};
    int keptRows_ = 0;          // rows above a change of width, left on the lines they had
    bool wrapPending_ = false;  // a glyph filled the terminal's last column: the cursor waits there
    std::uint32_t seenScrolls_ = 0;
    int termColumn_ = kUnknown;  // 81: after column 80, waiting to wrap
    int termRow_ = kUnknown;
    int termAttribute_ = -1;      // -1: not known
    int termCursorVisible_ = -1;  // -1: not known
    bool acsOn_ = false;

    // Full screen: what the terminal can do, its pen and which rows of the
    // shadow it is known to show.
    bool erases_ = false;       // ech and bce
    bool columnMoves_ = false;  // hpa
    bool rowMoves_ = false;     // vpa
    bool runsOn_ = false;       // marginWaits and autoMargins
    bool repeats_ = false;      // REP, with UTF-8 glyphs
    bool exact80_ = false;      // the terminal is 80 columns wide
    bool exactScreen_ = false;  // and 25 rows high
    int enterAcsLength_ = 0;
    int exitAcsLength_ = 0;
    Pen pen_;
    bool penKnown_ = false;
    std::uint16_t penLook_ = 0;
    std::uint8_t penBlankLook_ = 0;
    std::array<bool, Screen::kRows> rowKnown_{};
    std::array<Pen, 256> pens_{};
    std::array<std::uint16_t, 256> penLooks_{};
    std::array<std::uint8_t, 256> blankLooks_{};
    std::array<Parameter, 16> foregrounds_{};
    std::array<Parameter, 16> backgrounds_{};
};

}  // namespace tintlab
