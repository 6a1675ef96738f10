#include "console/ansi/CursorMoves.h"

#include <string_view>

namespace tintlab {

CursorMove RowMove(const CursorAbilities& abilities, int fromColumn, int column) {
    // Along the row from a known column: right or left, to the column, or
    // back to column 1 first.
    CursorMove best;
    if (column == fromColumn) return best;
    if (column > fromColumn) {
        best = CursorMove{CountedLength(column - fromColumn), false, false, 0, 0, 'C', column - fromColumn};
    } else if (column == fromColumn - 1) {
        best = CursorMove{1, false, false, 0, 0, '\b', 1};
    } else {
        best = CursorMove{3 + Digits(fromColumn - column), false, false, 0, 0, 'D', fromColumn - column};
    }
    if (abilities.columnMoves && 3 + Digits(column) < best.cost)
        best = CursorMove{3 + Digits(column), false, false, 0, 0, 'G', column};
    const int viaReturn = 1 + (column > 1 ? CountedLength(column - 1) : 0);
    if (viaReturn < best.cost)
        best = CursorMove{viaReturn, false, true, 0, 0, column > 1 ? 'C' : '\0', column - 1};
    return best;
}

CursorMove CheapestMove(const CursorAbilities& abilities, int fromColumn, int fromRow, int column, int row,
                        bool glyphFollows) {
    CursorMove best;
    best.absolute = true;
    best.cost = AbsoluteMoveLength(column, row);
    if (fromColumn == kUnknownPlace || fromRow == kUnknownPlace) return best;
    const bool pending = fromColumn == kPendingWrap;
    if (!pending && fromColumn == column && fromRow == row) return CursorMove{};
    // After column 80 of a terminal 80 wide, the next character goes to
    // column 1 of the next row by itself (the terminal's margin).
    if (pending && glyphFollows && abilities.runsOn && abilities.exact80 && fromRow < kLastRow && column == 1 &&
        row == fromRow + 1) {
        return CursorMove{};
    }
    // Where the terminal does not wait there, it is not known where the
    // cursor went.
    if (pending && !abilities.marginWaits) return best;

    const auto consider = [&best](int cost, bool cr, char vertical, int verticalCount,
                                  const CursorMove& horizontal) {
        cost += cr + horizontal.cost;
        if (cost < best.cost) {
            best = CursorMove{cost,
                              false,
                              cr || horizontal.carriageReturn,
                              vertical,
                              verticalCount,
                              horizontal.horizontal,
                              horizontal.horizontalCount};
        }
    };
    const CursorMove none{};
    // After column 80 the column is known only after a carriage return, or
    // from a move straight to a column (terminals differ in where a
    // relative move goes from there).
    const bool cr = pending;
    const int startColumn = pending ? 1 : fromColumn;
    const CursorMove along = column == startColumn ? none : RowMove(abilities, startColumn, column);
    if (row == fromRow) {
        consider(0, cr, 0, 0, along);
        if (pending && abilities.columnMoves && 3 + Digits(column) < best.cost) {
            best = CursorMove{3 + Digits(column), false, false, 0, 0, 'G', column};
        }
        return best;
    }
    const int n = row > fromRow ? row - fromRow : fromRow - row;
    const char upDown = row > fromRow ? 'B' : 'A';
    consider(CountedLength(n), cr, upDown, n, along);
    if (abilities.rowMoves) consider(3 + Digits(row), cr, 'd', row, along);
    // Line feeds alone keep the column: one byte a row.
    if (abilities.lineFeedDown && row > fromRow) consider(n, cr, '\n', n, along);
    // CR LF to column 1 of the next row, then along it.
    if (row == fromRow + 1) {
        const CursorMove fromFirst = column == 1 ? none : RowMove(abilities, 1, column);
        consider(1, true, '\n', 1, fromFirst);
    }
    return best;
}

void EmitMove(const CursorMove& move, int column, int row, OutputBuffer& out) {
    const auto counted = [&out](int n, char final, bool always) {
        char bytes[8] = {'\x1b', '['};
        std::size_t size = 2;
        if (always || n != 1) {
            if (n >= 10) bytes[size++] = static_cast<char>('0' + n / 10);
            bytes[size++] = static_cast<char>('0' + n % 10);
        }
        bytes[size++] = final;
        out.Append(std::string_view(bytes, size));
    };
    if (move.absolute) {
        char bytes[8] = {'\x1b', '['};
        std::size_t size = 2;
        const auto number = [&](int n) {
            if (n >= 10) bytes[size++] = static_cast<char>('0' + n / 10);
            bytes[size++] = static_cast<char>('0' + n % 10);
        };
        if (row != 1 || column != 1) {
            number(row);
            if (column != 1) {
                bytes[size++] = ';';
                number(column);
            }
        }
        bytes[size++] = 'H';
        out.Append(std::string_view(bytes, size));
        return;
    }
    if (move.carriageReturn) out.Append('\r');
    switch (move.vertical) {
    case 'A':
    case 'B': counted(move.verticalCount, move.vertical, false); break;
    case 'd': counted(move.verticalCount, 'd', true); break;
    case '\n':
        for (int i = 0; i < move.verticalCount; ++i) out.Append('\n');
        break;
    default: break;
    }
    switch (move.horizontal) {
    case 'C':
    case 'D': counted(move.horizontalCount, move.horizontal, false); break;
    case 'G': counted(move.horizontalCount, 'G', true); break;
    case '\b': out.Append('\b'); break;
    default: break;
    }
}

}  // namespace tintlab
