// The ways the full screen moves the terminal's cursor and their lengths in
// bytes: the cheapest move from where the cursor is to a cell, and its
// bytes. Pure: what the terminal can do comes in a small record.
//
// Sequences sent:
//   ESC [ r ; c H     cursor to row r, column c
//   ESC [ c G         cursor to column c of the row (terminfo hpa)
//   ESC [ r d         cursor to row r in the column (terminfo vpa)
//   ESC [ n A / B     cursor up / down n rows
//   ESC [ n C / D     cursor right / left n columns
//   BS                cursor one column left
//   CR                to column 1
//   LF                one row down (after CR, or alone where terminfo's
//                     cud1 is a line feed: the column stays)
#pragma once

#include "console/OutputBuffer.h"

namespace tintlab {

// What the terminal's cursor can do, as far as moves go.
struct CursorAbilities {
    bool columnMoves = false;   // ESC [ c G (hpa)
    bool rowMoves = false;      // ESC [ r d (vpa)
    bool marginWaits = false;   // after column 80 the cursor waits there (am and xenl)
    bool runsOn = false;        // and the margin is switched on (smam): text runs on into the next row
    bool exact80 = false;       // the terminal is 80 columns wide
    bool lineFeedDown = false;  // LF alone goes one row down in the same column (cud1)
};

// A column or row not known.
inline constexpr int kUnknownPlace = 0;
// The column after column 80: waiting at the margin.
inline constexpr int kPendingWrap = 81;
inline constexpr int kLastRow = 25;

// A way to move the cursor, and its length in bytes.
struct CursorMove {
    int cost = 0;
    bool absolute = false;  // ESC [ r ; c H
    bool carriageReturn = false;
    char vertical = 0;  // 'A', 'B', 'd' (row), '\n' (that many line feeds); 0: none
    int verticalCount = 0;
    char horizontal = 0;  // 'C', 'D', '\b', 'G' (column); 0: none
    int horizontalCount = 0;
};

constexpr int Digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : 3; }

// ESC [ n A (B, C, D, X): the count left out where it is 1.
constexpr int CountedLength(int n) { return n == 1 ? 3 : 3 + Digits(n); }

constexpr int AbsoluteMoveLength(int column, int row) {
    if (column == 1) return row == 1 ? 3 : 3 + Digits(row);
    return 4 + Digits(row) + Digits(column);
}

// Along one row from a known column (never kPendingWrap).
CursorMove RowMove(const CursorAbilities& abilities, int fromColumn, int column);
// From anywhere, kUnknownPlace and kPendingWrap included. glyphFollows: a
// glyph is written right after the move, so that the margin's run-on from
// column 80 may be the move.
CursorMove CheapestMove(const CursorAbilities& abilities, int fromColumn, int fromRow, int column, int row,
                        bool glyphFollows);
// The move's bytes; column and row are where it goes (for ESC [ r ; c H).
void EmitMove(const CursorMove& move, int column, int row, OutputBuffer& out);

}  // namespace tintlab
