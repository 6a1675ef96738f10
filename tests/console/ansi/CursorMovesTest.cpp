/*
 * Checks cursor moves by playing their bytes on a small model of the terminal's cursor.
 * CheapestMove or RowMove picks a move, EmitMove writes it to an OutputBuffer, and Follow works
 * out where those bytes leave the cursor, which must be the target. The move's stated cost must
 * equal the bytes written. These sweeps do not show whether a shorter move existed; the last test
 * pins the exact bytes for a few cases.
 */
#include "console/ansi/CursorMoves.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tintlab {
namespace {

// Where a move's bytes leave the cursor of an 80x25 terminal with these
// abilities: column 0 where that is not known (after column 80 of a
// terminal whose margin does not wait, any relative move).
struct Place {
    int column;
    int row;
    friend bool operator==(const Place&, const Place&) = default;
};

// Plays the bytes one sequence at a time. A place that becomes unknown stays so until an absolute
// position (H) sets both parts, so a relative move from a doubtful place cannot seem to reach its
// target. Of the abilities only marginWaits counts here.
Place Follow(const CursorAbilities& abilities, Place at, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char b = bytes[i];
        const bool known = at.column != kUnknownPlace && at.row != kUnknownPlace &&
                           (at.column != kPendingWrap || abilities.marginWaits);
        if (b == '\r') {
            at.column = known ? 1 : kUnknownPlace;
            continue;
        }
        // On the last row a line feed would scroll, so there the place becomes unknown too.
        if (b == '\n') {
            // Only a line feed after a carriage return is safe at the margin.
            at = known && at.column != kPendingWrap && at.row < kLastRow ? Place{at.column, at.row + 1}
                                                                         : Place{kUnknownPlace, kUnknownPlace};
            continue;
        }
        if (b == '\b') {
            at.column = known && at.column != kPendingWrap && at.column > 1 ? at.column - 1 : kUnknownPlace;
            continue;
        }
        EXPECT_EQ(b, '\x1b') << "a byte no move sends";
        EXPECT_EQ(bytes[++i], '[');
        int numbers[2] = {0, 0};
        int count = 0;
        bool digits = false;
        while (++i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
            if (bytes[i] == ';') {
                ++count;
            } else {
                numbers[count] = numbers[count] * 10 + (bytes[i] - '0');
                digits = true;
            }
        }
        // A missing number means 1: ESC [ C moves one column, ESC [ 4 B four rows.
        const int n = digits ? numbers[0] : 1;
        // A relative move from column 81 goes where the terminal likes.
        const bool along = known && at.column != kPendingWrap;
        switch (bytes[i]) {
        // The row comes first: ESC [ 5;10 H gives column 10, row 5, and ESC [ H alone gives 1,1.
        // It does not ask whether the old place was known.
        case 'H': at = Place{count > 0 ? numbers[1] : 1, digits ? numbers[0] : 1}; break;
        case 'G': at.column = known ? n : kUnknownPlace; break;
        case 'd': at.row = known && at.column != kPendingWrap ? n : kUnknownPlace; break;
        case 'A': at = along ? Place{at.column, at.row - n} : Place{kUnknownPlace, kUnknownPlace}; break;
        case 'B': at = along ? Place{at.column, at.row + n} : Place{kUnknownPlace, kUnknownPlace}; break;
        // Not held to the screen's edge: a count that is too large lands past column 80 and fails
        // the comparison with the target.
        case 'C': at.column = along ? at.column + n : kUnknownPlace; break;
        case 'D': at.column = along ? at.column - n : kUnknownPlace; break;
        default: ADD_FAILURE() << "an unknown sequence " << bytes[i];
        }
    }
    return at;
}

TEST(CursorMoves, EachMoveCostsWhatItSendsAndGetsThere) {
    // Every combination of abilities, from known, unknown and waiting
    // places to cells near and far.
    const int fromColumns[] = {kUnknownPlace, 1, 2, 10, 11, 40, 79, 80, kPendingWrap};
    const int fromRows[] = {kUnknownPlace, 1, 2, 5, 10, 24, 25};
    const int columns[] = {1, 2, 3, 9, 10, 11, 40, 79, 80};
    const int rows[] = {1, 2, 3, 4, 5, 6, 9, 10, 11, 20, 25};
    int moves = 0;
    for (int bits = 0; bits < 64; ++bits) {
        CursorAbilities a;
        a.columnMoves = (bits & 1) != 0;
        a.rowMoves = (bits & 2) != 0;
        a.marginWaits = (bits & 4) != 0;
        // Running on needs a margin that waits, so the bit for runsOn is ignored without the one
        // for marginWaits.
        a.runsOn = a.marginWaits && (bits & 8) != 0;
        a.exact80 = (bits & 16) != 0;
        a.lineFeedDown = (bits & 32) != 0;
        for (const int fromColumn : fromColumns) {
            for (const int fromRow : fromRows) {
                for (const int column : columns) {
                    for (const int row : rows) {
                        for (const bool glyph : {false, true}) {
                            const CursorMove move = CheapestMove(a, fromColumn, fromRow, column, row, glyph);
                            OutputBuffer out;
                            EmitMove(move, column, row, out);
                            const std::string bytes(out.View());
                            // Called only when an assertion fails, which spares building the text
                            // for each of the 798336 moves (64 abilities, 63 starts, 99 targets,
                            // glyph or not).
                            const auto where = [&] {
                                return "abilities " + std::to_string(bits) + " from " +
                                       std::to_string(fromColumn) + "," + std::to_string(fromRow) + " to " +
                                       std::to_string(column) + "," + std::to_string(row) + ": " + bytes;
                            };
                            ASSERT_EQ(move.cost, static_cast<int>(bytes.size())) << where();
                            Place to = Follow(a, Place{fromColumn, fromRow}, bytes);
                            // Nothing sent from column 81: the next glyph
                            // runs on there by itself.
                            if (bytes.empty() && fromColumn == kPendingWrap) {
                                ASSERT_TRUE(glyph && a.runsOn && a.exact80) << where();
                                // The glyph itself wraps: from column 81 of row 5 it lands at
                                // column 1 of row 6. From row 25 this gives row 26, which matches
                                // no target, so an empty move there fails.
                                to = Place{1, fromRow + 1};
                            }
                            ASSERT_EQ(to, (Place{column, row})) << where();
                            ++moves;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(moves, 0);
}

// Covers all 6400 pairs of columns, with and without columnMoves. Row 7 is in the start and the
// target, so a move that left the row would fail as well.
TEST(CursorMoves, AlongTheRowCostsWhatItSends) {
    for (int bits = 0; bits < 2; ++bits) {
        CursorAbilities a;
        a.columnMoves = bits != 0;
        for (int from = 1; from <= 80; ++from) {
            for (int column = 1; column <= 80; ++column) {
                const CursorMove move = RowMove(a, from, column);
                OutputBuffer out;
                EmitMove(move, column, 7, out);
                const std::string bytes(out.View());
                ASSERT_EQ(move.cost, static_cast<int>(bytes.size())) << from << " to " << column;
                ASSERT_EQ(Follow(a, Place{from, 7}, bytes), (Place{column, 7})) << from << " to " << column;
            }
        }
    }
}

TEST(CursorMoves, ShortestOfTheRepertoire) {
    CursorAbilities xterm{true, true, true, true, true, false};
    // A copy, so that the two differ in lineFeedDown alone and a different result comes from that.
    CursorAbilities withLineFeed = xterm;
    withLineFeed.lineFeedDown = true;
    struct Case {
        const char* name;
        const CursorAbilities& abilities;
        int fromColumn, fromRow, column, row;
        const char* expected;
    };
    // Line feeds win while they are shorter: three take 3 bytes against 4 for ESC [ 3 B. Four tie
    // at 4 bytes and ESC [ 4 B is kept. In the last case the carriage return, line feed and ESC [
    // C take 5 bytes, one less than ESC [ 6;2 H.
    const Case cases[] = {
        {"one down", xterm, 10, 5, 10, 6, "\x1b[B"},
        {"one down by a line feed", withLineFeed, 10, 5, 10, 6, "\n"},
        {"three down by line feeds", withLineFeed, 10, 5, 10, 8, "\n\n\n"},
        {"four down: CUD or line feeds, the first found", withLineFeed, 10, 5, 10, 9, "\x1b[4B"},
        {"down and left", withLineFeed, 10, 5, 9, 6, "\n\b"},
        {"never a line feed alone from column 81", withLineFeed, kPendingWrap, 5, 2, 6, "\r\n\x1b[C"},
    };
    for (const Case& c : cases) {
        OutputBuffer out;
        // The glyph argument is false, so the empty move that lets a glyph wrap by itself is not
        // allowed from column 81.
        EmitMove(CheapestMove(c.abilities, c.fromColumn, c.fromRow, c.column, c.row, false), c.column, c.row, out);
        EXPECT_EQ(std::string(out.View()), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace tintlab
