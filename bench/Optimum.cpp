/*
 * Works out the smallest number of bytes that turns one screen into another, as a shortest path
 * over cursor columns and pens. OptimumFrame sets up an Encoder, whose Frame goes down the rows
 * and, within a row, adds up costs from left to right. Sgr, RowMove and Move give the price of a
 * step; sequences are only measured, not built. What passes from one row to the next is a list of
 * ends, each a cursor column and pen with its total so far. The caller keeps the final cursor and
 * pen in OptimumState and hands them back for the next frame.
 */
#include "bench/Optimum.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "base/Glyphs.h"
#include "base/TargetProfile.h"

namespace tintlab::bench {
namespace {

constexpr int kColumns = Screen::kColumns;
constexpr int kRows = Screen::kRows;
// A column of its own for the cursor after column 80 is written: moves from there are priced
// differently from moves out of column 80 itself.
constexpr int kPending = kColumns + 1;
// The cost of a state not reached. It lies far above a real byte count, yet twice its value still
// fits a 32-bit int, so a small addition cannot overflow.
constexpr int kInfinite = 1 << 29;

// A pen: foreground and background, each -1 (the terminal's own) or 0-15,
// or not known at all.
constexpr int kPens = 17 * 17 + 1;
// The last index, 289, after the known pens 0 to 288. It must not be taken apart: Foreground would
// give 16, which is no colour.
constexpr int kUnknown = kPens - 1;
// Shifted by one so that -1 fits: foreground 7 on background 0 is 8 * 17 + 1 = 137, and 137 / 17 -
// 1 and 137 % 17 - 1 give 7 and 0 back.
constexpr int PenOf(int foreground, int background) { return (foreground + 1) * 17 + background + 1; }
constexpr int Foreground(int pen) { return pen / 17 - 1; }
constexpr int Background(int pen) { return pen % 17 - 1; }

constexpr int Digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : 3; }
// The length of ESC [ n and a final letter, where a count of 1 is left out: 1 takes 3 bytes, 5
// takes 4, 12 takes 5. The count must be at least 1; callers deal with no distance themselves.
constexpr int Counted(int n) { return n == 1 ? 3 : 3 + Digits(n); }
// CUP's length. Column 1 is left out, and row 1 with it; otherwise both numbers are written, so
// row 12, column 40 takes 4 + 2 + 2 = 8 bytes.
constexpr int Absolute(int column, int row) {
    if (column == 1) return row == 1 ? 3 : 3 + Digits(row);
    return 4 + Digits(row) + Digits(column);
}

// Codes treated as showing no ink, so that their foreground does not matter to Shows or Serves.
bool IsBlank(std::uint8_t ch) { return ch == ' ' || ch == 0x00 || ch == 0xFF; }

struct Look {
    int foreground;
    int background;
};
// Cells are compared by the colours they come to, not by attribute byte, since the profile's bit7
// setting decides how the attribute is split.
Look LookOf(const Cell& cell) {
    const AttributeColours c = SplitAttribute(cell.attr, kTargetProfile.bit7);
    return {c.foreground, c.background};
}

// Decides whether a cell may be left alone. Different attributes can still look the same, but
// different character codes count as different, even two blanks such as 0x00 and a space.
bool Shows(const Cell& want, const Cell& shown) {
    if (want == shown) return true;
    if (want.ch != shown.ch) return false;
    const Look a = LookOf(want);
    const Look b = LookOf(shown);
    if (IsBlank(want.ch)) return a.background == b.background;
    return a.foreground == b.foreground && a.background == b.background;
}

// An unknown pen serves no cell, which forces a colour change before the first glyph is written.
bool Serves(int pen, const Cell& cell) {
    if (pen == kUnknown) return false;
    const Look look = LookOf(cell);
    if (IsBlank(cell.ch)) return Background(pen) == look.background;
    return Foreground(pen) == look.foreground && Background(pen) == look.background;
}

struct Glyph {
    char bytes[4];
    int length;
};
Glyph GlyphOf(std::uint8_t ch) {
    Glyph g{};
    g.length = AppendUtf8(g.bytes, Cp437ToUnicode(ch));
    return g;
}
// Compares the bytes sent rather than the codes, since REP repeats the character the terminal
// received, whatever code it came from.
bool SameGlyph(std::uint8_t a, std::uint8_t b) {
    const Glyph x = GlyphOf(a);
    const Glyph y = GlyphOf(b);
    return x.length == y.length && std::equal(x.bytes, x.bytes + x.length, y.bytes);
}

// Holds the repertoire by reference, so the repertoire must outlive it.
struct Encoder {
    const OptimumRepertoire& repertoire;
    std::array<int, 16> foregroundLength{};
    std::array<int, 16> backgroundLength{};

    // The length of each colour's parameter in this mode is measured once here, because Sgr needs
    // it for a great many pen pairs. The text itself is thrown away.
    explicit Encoder(const OptimumRepertoire& r) : repertoire(r) {
        char text[kColourParameterSize];
        for (std::size_t c = 0; c < 16; ++c) {
            foregroundLength[c] = ColourParameter(text, false, static_cast<std::uint8_t>(c), r.mode);
            backgroundLength[c] = ColourParameter(text, true, static_cast<std::uint8_t>(c), r.mode);
        }
    }

    // ESC [ ... m from one pen to another: the parts that change, or a
    // reset and the parts that are not the terminal's own.
    int Sgr(int from, int to) const {
        // The target must be a known pen, since its colours index the length tables; the start may
        // be kUnknown.
        if (from == to) return 0;
        const auto part = [&](int colour, bool background) {
            if (colour < 0) return 2;  // 39 or 49
            return (background ? backgroundLength : foregroundLength)[static_cast<std::size_t>(colour)];
        };
        // Changing only what differs needs a known start. The sum is ESC [, the parameters, a
        // semicolon between them and m: one parameter of two bytes takes 2 + 2 + 0 + 1 = 5.
        int best = kInfinite;
        if (from != kUnknown) {
            int count = 0;
            int length = 0;
            if (Foreground(from) != Foreground(to)) {
                ++count;
                length += part(Foreground(to), false);
            }
            if (Background(from) != Background(to)) {
                ++count;
                length += part(Background(to), true);
            }
            best = 2 + length + count - 1 + 1;
        }
        // The reset counts as a first parameter of one byte, 0. It can win from a known pen too:
        // going back to both of the terminal's own colours takes 4 bytes as ESC [ 0 m, but 8 as
        // ESC [ 39 ; 49 m.
        int count = 1;
        int length = 1;
        if (Foreground(to) >= 0) {
            ++count;
            length += part(Foreground(to), false);
        }
        if (Background(to) >= 0) {
            ++count;
            length += part(Background(to), true);
        }
        return std::min(best, 2 + length + count - 1 + 1);
    }

    int RowMove(int from, int to) const {
        if (from == to) return 0;
        // Tries CUF, BS or CUB, then CHA, then CR with CUF. From column 70 to 3 these take 5
        // (CUB), 4 (CHA) and 5 bytes, so the result is 4; to column 1 a bare CR takes 1.
        int best = to > from ? Counted(to - from) : from - to == 1 ? 1 : 3 + Digits(from - to);
        best = std::min(best, 3 + Digits(to));
        best = std::min(best, 1 + (to > 1 ? Counted(to - 1) : 0));
        if (repertoire.tabs) {
            // HT to the next stops (every 8 columns, the last at column
            // 80), then along from the last.
            int stop = from;
            for (int k = 1; stop < kColumns; ++k) {
                // From column 10 the next stop is 9 / 8 * 8 + 9 = 17. Overshooting is allowed:
                // from 3 to 8, HT to 9 and one BS take 2 bytes, where CUF takes 4.
                stop = std::min(kColumns, (stop - 1) / 8 * 8 + 9);
                const int rest = stop == to  ? 0
                                 : stop < to ? Counted(to - stop)
                                             : (stop - to == 1 ? 1 : 3 + Digits(stop - to));
                best = std::min(best, k + rest);
                if (stop >= to) break;
            }
        }
        return best;
    }

    // The cursor to a cell from where it is (0: not known).
    int Move(int fromColumn, int fromRow, int column, int row) const {
        // CUP does not depend on where the cursor is, so it is the one choice when the start is
        // not known.
        int best = Absolute(column, row);
        if (fromColumn == 0 || fromRow == 0) return best;
        const bool pending = fromColumn == kPending;
        const int start = pending ? 1 : fromColumn;
        // At the margin, relative moves are priced as a CR first and then from column 1. CHA on
        // the same row is also allowed without the CR: to column 40 it takes 5 bytes, against 6
        // with CR and CUF.
        const int cr = pending ? 1 : 0;
        const int along = RowMove(start, column);
        if (row == fromRow) {
            best = std::min(best, cr + along);
            if (pending) best = std::min(best, 3 + Digits(column));
            return best;
        }
        const int n = row > fromRow ? row - fromRow : fromRow - row;
        best = std::min(best, cr + Counted(n) + along);
        best = std::min(best, cr + 3 + Digits(row) + along);
        // Line feeds: one row down each, in the same column.
        if (row > fromRow) best = std::min(best, cr + n + along);
        // CR LF brings its own CR, so the margin adds nothing here: from row 4 to column 1 of row
        // 5 it takes 2 bytes, where CUP takes 4.
        if (row == fromRow + 1) best = std::min(best, 2 + RowMove(1, column));
        return best;
    }

    // Where a row's update ended: cursor column and pen, with its cost.
    struct End {
        int column;
        int pen;
        int cost;
    };

    // One frame from a start; the shown screen is null where nothing is known.
    int Frame(const Screen* shown, const Screen& after, std::vector<End> ends, int endRow,
              OptimumState* last) const {
        // What the last step allows next: after kJustWrote REP may follow; in kRunOn the cursor
        // still waits at the margin of the row above, so just a pen change or a glyph may follow.
        enum Flag { kNone, kJustWrote, kRunOn, kFlags };
        // Static because the table is large, 82 * 290 * 3 ints. All calls share it and rowEnd, so
        // one call must finish before another starts.
        static std::array<std::array<std::array<int, kFlags>, kPens>, kPending + 1> cost;
        static std::array<std::array<int, kPens>, kPending + 1> rowEnd;
        for (int row = 1; row <= kRows; ++row) {
            const Cell* want = &after.At(1, row);
            std::array<bool, kColumns + 2> need{};
            int first = 0;
            int lastNeeded = 0;
            for (int c = 1; c <= kColumns; ++c) {
                need[static_cast<std::size_t>(c)] = shown == nullptr || !Shows(want[c - 1], shown->At(c, row));
                if (need[static_cast<std::size_t>(c)]) {
                    if (first == 0) first = c;
                    lastNeeded = c;
                }
            }
            // A row that already shows right costs nothing and leaves ends and endRow alone, so
            // the next update is priced from the last row that was touched.
            if (first == 0) continue;
            const auto nextNeeded = [&](int from) {
                for (int c = from; c <= kColumns; ++c) {
                    if (need[static_cast<std::size_t>(c)]) return c;
                }
                return kColumns + 1;
            };
            // Costs of earlier rows live on in ends alone; anything left here would count as a
            // state reached in this row.
            for (auto& column : cost) {
                for (auto& pen : column) pen.fill(kInfinite);
            }
            for (auto& column : rowEnd) column.fill(kInfinite);
            const auto relax = [&](int column, int pen, int flag, int value) {
                int& slot = cost[static_cast<std::size_t>(column)][static_cast<std::size_t>(pen)]
                                [static_cast<std::size_t>(flag)];
                slot = std::min(slot, value);
            };
            const auto finish = [&](int column, int pen, int value) {
                int& slot = rowEnd[static_cast<std::size_t>(column)][static_cast<std::size_t>(pen)];
                slot = std::min(slot, value);
            };
            for (const End& e : ends) {
                // A row may start left of its first needed cell, rewriting cells that are already
                // right, where that makes the move shorter. It cannot start to the right, since
                // nothing goes back.
                for (int c = 1; c <= first; ++c) relax(c, e.pen, kNone, e.cost + Move(e.column, endRow, c, row));
                // The margin: text runs on from column 80 into the next row.
                if (e.column == kPending && endRow == row - 1) relax(1, e.pen, kRunOn, e.cost);
            }
            // Each step but a pen change leads to a higher column, so a column's costs are final
            // once its pen changes are done.
            for (int f = 1; f <= kPending; ++f) {
                auto& here = cost[static_cast<std::size_t>(f)];
                // Nothing is left to send in this row, so the states reached here become its
                // possible ends.
                if (f > lastNeeded) {
                    for (int pen = 0; pen < kPens; ++pen) {
                        for (int flag = 0; flag < kFlags; ++flag) {
                            const int value = here[static_cast<std::size_t>(pen)][static_cast<std::size_t>(flag)];
                            if (value < kInfinite && flag != kRunOn) finish(f, pen, value);
                        }
                    }
                    continue;
                }
                const Cell& cell = want[f - 1];
                const Look look = LookOf(cell);
                // A pen change first, to a pen that shows this cell (a blank
                // with any foreground, for the text that follows).
                std::array<std::array<int, kFlags>, kPens> before = here;
                // Reads the copy, so that a pen just reached is not changed again at the same
                // cell.
                for (int pen = 0; pen < kPens; ++pen) {
                    for (int flag = 0; flag < kFlags; ++flag) {
                        const int value = before[static_cast<std::size_t>(pen)][static_cast<std::size_t>(flag)];
                        if (value >= kInfinite) continue;
                        // A colour change ends the chance of REP, but it does not move the cursor,
                        // so a pending run-on stays one.
                        const int to = flag == kRunOn ? kRunOn : kNone;
                        if (IsBlank(cell.ch)) {
                            // With all 17 foregrounds open, one sequence before a blank can set
                            // its background and the foreground of the text after it together.
                            for (int fg = -1; fg < 16; ++fg) {
                                const int target = PenOf(fg, look.background);
                                if (target != pen) relax(f, target, to, value + Sgr(pen, target));
                            }
                        } else {
                            const int target = PenOf(look.foreground, look.background);
                            if (target != pen) relax(f, target, to, value + Sgr(pen, target));
                        }
                    }
                }
                for (int pen = 0; pen < kPens; ++pen) {
                    for (int flag = 0; flag < kFlags; ++flag) {
                        const int value = here[static_cast<std::size_t>(pen)][static_cast<std::size_t>(flag)];
                        if (value >= kInfinite) continue;
                        const bool served = Serves(pen, cell);
                        // Cells already right may be written too, which can be cheaper than
                        // jumping over them. From column 80 this leads to kPending.
                        if (served) relax(f + 1, pen, kJustWrote, value + GlyphOf(cell.ch).length);
                        // The cursor is not really in column 1 yet, so the moves and erasures
                        // below do not apply; starts that do move there come from Move above.
                        if (flag == kRunOn) continue;
                        // The glyph just written, again, in the same pen.
                        if (repertoire.repeats && flag == kJustWrote && f > 1) {
                            // want counts from 0, so this is the cell in column f - 1, the one
                            // just written.
                            const std::uint8_t ch = want[f - 2].ch;
                            for (int t = f;
                                 t < kColumns && SameGlyph(want[t - 1].ch, ch) && Serves(pen, want[t - 1]); ++t) {
                                // REP's count is always written out: ten more cells take 3 + 2 = 5
                                // bytes. The flag becomes kNone, since a longer single REP covers
                                // what two in a row would do.
                                relax(t + 1, pen, kNone, value + 3 + Digits(t - f + 1));
                            }
                        }
                        if (cell.ch == ' ' && served) {
                            int end = f;
                            // The erasure need reach no further than the last needed cell of the
                            // run; 0 means that no cell in the run needs one.
                            int lastInRun = need[static_cast<std::size_t>(f)] ? f : 0;
                            while (end < kColumns && want[end].ch == ' ' &&
                                   LookOf(want[end]).background == look.background) {
                                ++end;
                                if (need[static_cast<std::size_t>(end)]) lastInRun = end;
                            }
                            if (lastInRun > 0) {
                                const int erase = value + Counted(lastInRun - f + 1);
                                const int next = nextNeeded(lastInRun + 1);
                                // ECH leaves the cursor where it was, so the row ends at f, and a
                                // move to later cells is priced from f, not from the end of the
                                // erased stretch.
                                if (next > kColumns) {
                                    finish(f, pen, erase);
                                } else {
                                    for (int t = lastInRun + 1; t <= next; ++t)
                                        relax(t, pen, kNone, erase + RowMove(f, t));
                                }
                            }
                            if (end == kColumns) finish(f, pen, value + 3);  // ESC [ K
                        }
                        // A cell already right can be jumped over, to any column up to the next
                        // needed one but not past it. One exists, as this column lies before
                        // lastNeeded.
                        if (!need[static_cast<std::size_t>(f)]) {
                            const int next = nextNeeded(f + 1);
                            for (int t = f + 1; t <= next; ++t) relax(t, pen, kNone, value + RowMove(f, t));
                        }
                    }
                }
            }
            // Every reached pair of column and pen is kept, not just the cheapest: a dearer end
            // may save more in the next row.
            ends.clear();
            for (int c = 1; c <= kPending; ++c) {
                for (int pen = 0; pen < kPens; ++pen) {
                    const int value = rowEnd[static_cast<std::size_t>(c)][static_cast<std::size_t>(pen)];
                    if (value < kInfinite) ends.push_back({c, pen, value});
                }
            }
            endRow = row;
        }
        // If no row needed anything, ends is still the list passed in, so the result is the
        // starting cost and the cursor and pen stay as they were.
        const End best = *std::min_element(ends.begin(), ends.end(),
                                           [](const End& a, const End& b) { return a.cost < b.cost; });
        if (last != nullptr) {
            last->column = best.column;
            last->row = endRow;
            last->foreground = best.pen == kUnknown ? OptimumState::kUnknownPen : Foreground(best.pen);
            last->background = best.pen == kUnknown ? OptimumState::kUnknownPen : Background(best.pen);
        }
        return best.cost;
    }
};

}  // namespace

std::size_t OptimumFrame(const Screen* before, const Screen& after, const OptimumRepertoire& repertoire,
                         OptimumState& state) {
    const Encoder encoder(repertoire);
    if (before != nullptr) {
        const int pen =
            state.foreground == OptimumState::kUnknownPen ? kUnknown : PenOf(state.foreground, state.background);
        // The state is read for the start and then overwritten with the end of the cheapest path.
        return static_cast<std::size_t>(encoder.Frame(before, after, {{state.column, pen, 0}}, state.row, &state));
    }
    // The first frame: every cell written, or one clear in a background
    // (ESC [ 0 ; bg m ESC [ H ESC [ 2 J) and the cells that differ from it.
    OptimumState best;
    // Column 0 and row 0 make the first move a CUP, and the unknown pen makes the first colour
    // change a reset.
    int bestCost = encoder.Frame(nullptr, after, {{0, kUnknown, 0}}, 0, &best);
    Screen cleared(kOs2Profile);
    for (int background = 0; background < 16; ++background) {
        cleared.SetAttribute(static_cast<unsigned>(background << 4));
        cleared.Clear();
        const int pen = PenOf(-1, background);
        // The 7 bytes are ESC [ H and ESC [ 2 J, 3 and 4. Passed on as the starting cost, the
        // clear is part of the total compared below.
        const int clear = encoder.Sgr(kUnknown, pen) + 7;
        OptimumState end;
        const int cost = encoder.Frame(&cleared, after, {{1, pen, clear}}, 1, &end);
        if (cost < bestCost) {
            bestCost = cost;
            best = end;
        }
    }
    // For a first frame the incoming state is not used; the caller gets the end that belongs to
    // the cheapest variant.
    state = best;
    return static_cast<std::size_t>(bestCost);
}

}  // namespace tintlab::bench
