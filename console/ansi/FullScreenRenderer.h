// The editor's full screen on a terminal: the model fills the terminal from
// its top-left corner, every cell has colours of its own, and only the cells
// that look different from what the terminal shows are sent, in the fewest
// bytes found.
//
// Escape sequences this file emits (besides the terminfo strings it is
// given for the alternate character set, the cursor and the margin):
//   the cursor moves of CursorMoves.h
//   ESC [ n X         erase n cells in the current background (terminfo ech
//                     and bce)
//   ESC [ K           erase to the end of the line (a terminal of 80
//                     columns with bce)
//   ESC [ H ESC [ 2 J clear in the current background (first frame on a
//                     terminal of 80x25 with bce)
//   ESC [ n b         the glyph just written n times more (UTF-8, where the
//                     terminal was found to repeat: see repeats)
//   ESC [ ... m       only the colours and attributes that change, each in the
//                     colour mode's form (SgrEncoder)
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "console/OutputBuffer.h"
#include "console/Screen.h"
#include "console/ansi/ColourMode.h"
#include "console/ansi/CursorMoves.h"
#include "console/ansi/TerminalCapabilities.h"

namespace tintlab {

class FullScreenRenderer {
public:
    void SetCapabilities(const TerminalCapabilities& capabilities, const TerminalGlyphs& glyphs);
    // The terminal was found to repeat right (or not) after the start: the
    // next updates use REP (or do not), with nothing painted again.
    void AllowRepeats(bool repeats);
    // The next Render paints every cell.
    void Start();
    void Invalidate() { shadowValid_ = false; }
    // The terminal's size, 0 where it is not known. Erasing to the end of a
    // row or of the screen and running on from column 80 into the next row
    // are used only where the terminal has exactly 80 columns (and 25 rows):
    // on a larger one they would reach past the picture.
    void SetTerminalSize(int columns, int rows);
    // Colours and cursor position on the terminal are no longer known.
    void Forget();
    void Render(const Screen& screen, bool cursorVisible, CursorShown& cursor, OutputBuffer& out);

private:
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
    static constexpr int kUnknown = kUnknownPlace;

    void BuildPens();
    void LeaveAcs(OutputBuffer& out);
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
        const TerminalGlyph& g = glyphs_[ch];
        if (g.acs != acsOn_ && (g.acs || !g.eitherSet)) SwitchCharacterSet(g.acs, out);
        out.AppendShort(g.bytes, g.length);
    }
    void SwitchCharacterSet(bool acs, OutputBuffer& out);
    // Sends the move, and the cursor is then there.
    void Move(const CursorMove& move, int column, int row, OutputBuffer& out);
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

    TerminalCapabilities capabilities_;
    TerminalGlyphs glyphs_{};
    SgrEncoder sgr_;
    std::array<Cell, Screen::kColumns * Screen::kRows> shadow_{};
    bool shadowValid_ = false;
    int termColumn_ = kUnknown;  // 81: after column 80, waiting to wrap
    int termRow_ = kUnknown;
    bool acsOn_ = false;

    // What the terminal can do, its pen and which rows of the shadow it is
    // known to show.
    bool erases_ = false;  // ech and bce
    CursorAbilities cursor_;
    bool repeats_ = false;            // REP, with UTF-8 glyphs
    bool exactScreen_ = false;        // the terminal is 80x25
    bool bottomRightScrolls_ = true;  // the terminal may be 80x25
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
};

}  // namespace tintlab
