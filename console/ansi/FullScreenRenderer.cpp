#include "console/ansi/FullScreenRenderer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tintlab {

namespace {

constexpr int kColumns = Screen::kColumns;
constexpr int kRows = Screen::kRows;
static_assert(kPendingWrap == kColumns + 1 && kLastRow == kRows);

static_assert(sizeof(Cell) == 2, "rows of cells are compared as bytes");

// The forms of ech, hpa and vpa that the renderer sends itself.
constexpr const char* kEraseCharsForm = "\x1b[%p1%dX";
constexpr const char* kColumnAddressForm = "\x1b[%i%p1%dG";
constexpr const char* kRowAddressForm = "\x1b[%i%p1%dd";

// The bytes that show as a blank: 0x00, the space and 0xFF.
constexpr std::array<bool, 256> kBlanks = [] {
    std::array<bool, 256> blanks{};
    blanks[0x00] = blanks[' '] = blanks[0xFF] = true;
    return blanks;
}();

bool IsBlank(std::uint8_t ch) { return kBlanks[ch]; }

std::uint16_t LookOfPen(const Pen& pen) {
    return static_cast<std::uint16_t>((pen.foreground + 1) | (pen.background + 1) << 5 | pen.bold << 10 |
                                      pen.blink << 11 | pen.reverse << 12);
}

std::uint8_t BlankLookOfPen(const Pen& pen, ColourMode mode) {
    return static_cast<std::uint8_t>((pen.background + 1) | pen.blink << 5 |
                                     (BlankShowsReverse(mode) && pen.reverse) << 6);
}

}  // namespace

void FullScreenRenderer::SetCapabilities(const TerminalCapabilities& capabilities, const TerminalGlyphs& glyphs) {
    capabilities_ = capabilities;
    glyphs_ = glyphs;
    sgr_ = SgrEncoder(capabilities.colours);
    erases_ = capabilities.backColourErase && std::strcmp(capabilities.eraseChars, kEraseCharsForm) == 0;
    cursor_.columnMoves = std::strcmp(capabilities.columnAddress, kColumnAddressForm) == 0;
    cursor_.rowMoves = std::strcmp(capabilities.rowAddress, kRowAddressForm) == 0;
    cursor_.marginWaits = capabilities.marginWaits;
    cursor_.lineFeedDown = capabilities.lineFeedDown;
    cursor_.runsOn = capabilities.marginWaits && *capabilities.autoMargins != '\0';
    AllowRepeats(capabilities.repeats);
    enterAcsLength_ = static_cast<int>(std::strlen(capabilities.enterAcs));
    exitAcsLength_ = static_cast<int>(std::strlen(capabilities.exitAcs));
    BuildPens();
    shadowValid_ = false;
    Forget();
}

void FullScreenRenderer::AllowRepeats(bool repeats) {
    capabilities_.repeats = repeats;
    repeats_ = repeats && capabilities_.glyphs == GlyphMode::Utf8 && !capabilities_.plain;
}

void FullScreenRenderer::BuildPens() {
    for (int a = 0; a < 256; ++a) {
        const Pen pen = PenFor(static_cast<std::uint8_t>(a), capabilities_.colours, capabilities_.bit7);
        const auto i = static_cast<std::size_t>(a);
        pens_[i] = pen;
        penLooks_[i] = LookOfPen(pen);
        blankLooks_[i] = BlankLookOfPen(pen, capabilities_.colours);
    }
}

void FullScreenRenderer::SetTerminalSize(int columns, int rows) {
    cursor_.exact80 = columns == kColumns;
    exactScreen_ = cursor_.exact80 && rows == kRows;
    // Where the size is not known, it may be 80x25.
    bottomRightScrolls_ = (columns == kColumns || columns == 0) && (rows == kRows || rows == 0);
}

void FullScreenRenderer::Forget() {
    termColumn_ = kUnknown;
    termRow_ = kUnknown;
    acsOn_ = false;
    penKnown_ = false;
}

void FullScreenRenderer::Start() {
    shadowValid_ = false;
    Forget();
}

void FullScreenRenderer::LeaveAcs(OutputBuffer& out) {
    if (!acsOn_) return;
    out.Append(capabilities_.exitAcs);
    acsOn_ = false;
}

void FullScreenRenderer::Render(const Screen& screen, bool cursorVisible, CursorShown& cursor, OutputBuffer& out) {
    if (!cursorVisible) cursor.Show(false, capabilities_, out);
    if (!shadowValid_) {
        shadowValid_ = true;
        rowKnown_.fill(false);
        // Text runs on from column 80 only where the margin is on for sure.
        if (cursor_.runsOn) out.Append(capabilities_.autoMargins);
        ClearFirstFrame(screen, out);
    }
    RenderRows(screen, out);
    LeaveAcs(out);
    if (cursorVisible) {
        const int column = screen.Column();
        const int row = screen.Row();
        if (column != termColumn_ || row != termRow_) {
            Move(CheapestMove(cursor_, termColumn_, termRow_, column, row, false), column, row, out);
        }
        cursor.Show(true, capabilities_, out);
    }
}

void FullScreenRenderer::RenderRows(const Screen& screen, OutputBuffer& out) {
    for (int row = 1; row <= kRows; ++row) {
        const auto index = static_cast<std::size_t>(row - 1);
        const Cell* want = &screen.At(1, row);
        Cell* shown = &shadow_[index * kColumns];
        if (rowKnown_[index] && std::memcmp(want, shown, kColumns * sizeof(Cell)) == 0) continue;
        RenderRow(screen, row, out);
        std::memcpy(shown, want, kColumns * sizeof(Cell));
        rowKnown_[index] = true;
    }
}

void FullScreenRenderer::ClearFirstFrame(const Screen& screen, OutputBuffer& out) {
    // One clear, where it fills the terminal's screen in the pen's
    // background and nothing beyond the picture: then only the cells that
    // differ from that blank are sent. The background of most blanks is not
    // always the cheapest, so the two most common are each tried on a copy,
    // and the shorter wins (a third never won in any layout).
    if (!capabilities_.backColourErase || !exactScreen_) return;
    std::array<int, 128> counts{};
    std::array<std::uint8_t, 128> attributes{};
    for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
            const Cell& cell = screen.At(column, row);
            if (cell.ch != ' ') continue;
            const std::uint8_t look = BlankLook(cell.attr);
            attributes[look] = cell.attr;
            ++counts[look];
        }
    }
    // A clear costs about as much as a dozen blanks written.
    constexpr int kLeastBlanks = 12;
    constexpr std::size_t kCandidates = 2;
    std::array<int, kCandidates> candidates{};
    std::size_t found = 0;
    for (; found < kCandidates; ++found) {
        const auto most =
            static_cast<std::size_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
        if (counts[most] < kLeastBlanks) break;
        candidates[found] = static_cast<int>(most);
        counts[most] = 0;
    }
    if (found == 0) return;
    // The most common is tried last and kept as it stands where it wins,
    // so that the frame is mostly rendered once per candidate.
    const std::size_t start = out.Size();
    std::size_t bestCost = 0;
    int best = -1;
    for (std::size_t i = found; i-- > 0;) {
        FullScreenRenderer trial = *this;
        trial.ClearIn(attributes[static_cast<std::size_t>(candidates[i])], out);
        trial.RenderRows(screen, out);
        const std::size_t cost = out.Size() - start;
        if (best < 0 || cost < bestCost) {
            bestCost = cost;
            best = candidates[i];
            if (i == 0) {
                *this = trial;
                return;
            }
        }
        out.Truncate(start);
    }
    ClearIn(attributes[static_cast<std::size_t>(best)], out);
}

void FullScreenRenderer::ClearIn(std::uint8_t attribute, OutputBuffer& out) {
    UsePen(PenNeed{attribute, false}, out);
    out.Append("\x1b[H\x1b[2J");
    termColumn_ = 1;
    termRow_ = 1;
    shadow_.fill(Cell{' ', attribute});
    rowKnown_.fill(true);
}

bool FullScreenRenderer::Shows(const Cell& cell, const Cell& shown) const {
    if (cell == shown) return true;
    if (cell.ch != shown.ch) return false;
    // A blank shows its background and blink (and in Monochrome reverse
    // video) alone: a new foreground changes nothing the user can see.
    if (IsBlank(cell.ch)) return BlankLook(cell.attr) == BlankLook(shown.attr);
    return penLooks_[cell.attr] == penLooks_[shown.attr];
}

bool FullScreenRenderer::Serves(std::uint16_t look, std::uint8_t blankLook, const Cell& cell) const {
    return IsBlank(cell.ch) ? blankLook == blankLooks_[cell.attr] : look == penLooks_[cell.attr];
}

bool FullScreenRenderer::PenReady(const PenNeed& need) const {
    if (!penKnown_) return false;
    return need.whole ? penLook_ == penLooks_[need.attribute] : penBlankLook_ == blankLooks_[need.attribute];
}

int FullScreenRenderer::PenChange(const PenNeed& need, Pen* result, OutputBuffer* out) const {
    const ColourMode mode = capabilities_.colours;
    const Pen& wanted = pens_[need.attribute];
    // The pen that the cell gets by changing only what differs; a blank
    // keeps the parts it does not show.
    Pen kept = pen_;
    if (need.whole) {
        kept = wanted;
    } else {
        kept.background = wanted.background;
        kept.blink = wanted.blink;
        if (BlankShowsReverse(mode)) kept.reverse = wanted.reverse;
    }
    // The pen after a reset: the parts the cell does not show are the
    // terminal's own.
    Pen reset;
    reset.background = wanted.background;
    reset.blink = wanted.blink;
    reset.reverse = (need.whole || BlankShowsReverse(mode)) && wanted.reverse;
    if (need.whole) {
        reset.foreground = wanted.foreground;
        reset.bold = wanted.bold;
    }

    // A reset where the pen is not known, or where switching attributes off
    // one by one costs more.
    constexpr SgrOrder kOrder = SgrOrder::BlinkWithAttributes;
    const int changeCost = penKnown_ ? sgr_.Change(pen_, kept, false, kOrder, nullptr) : -1;
    if (changeCost == 0) {
        if (result != nullptr) *result = pen_;
        return 0;
    }
    const int resetCost = sgr_.Change(Pen{}, reset, true, kOrder, nullptr);
    const bool useReset = changeCost < 0 || resetCost < changeCost;
    if (out != nullptr) sgr_.Change(pen_, useReset ? reset : kept, useReset, kOrder, out);
    if (result != nullptr) *result = useReset ? reset : kept;
    return useReset ? resetCost : changeCost;
}

void FullScreenRenderer::UsePen(const PenNeed& need, OutputBuffer& out) {
    if (PenReady(need)) return;
    PenChange(need, &pen_, &out);
    penKnown_ = true;
    penLook_ = LookOfPen(pen_);
    penBlankLook_ = BlankLookOfPen(pen_, capabilities_.colours);
}

int FullScreenRenderer::GlyphCost(std::uint8_t ch, bool acsOn) const {
    const TerminalGlyph& g = glyphs_[ch];
    if (g.acs && !acsOn) return g.length + enterAcsLength_;
    if (!g.acs && acsOn && !g.eitherSet) return g.length + exitAcsLength_;
    return g.length;
}

void FullScreenRenderer::SwitchCharacterSet(bool acs, OutputBuffer& out) {
    out.Append(acs ? capabilities_.enterAcs : capabilities_.exitAcs);
    acsOn_ = acs;
}

int FullScreenRenderer::ColumnSet::Next(int column) const {
    for (int i = column - 1; i < kColumns; i = (i | 63) + 1) {
        const std::uint64_t rest = bits[i >> 6] >> (i & 63);
        if (rest != 0) return i + std::countr_zero(rest) + 1;
    }
    return kColumns + 1;
}

void FullScreenRenderer::GoTo(const Cell* want, int column, int row, const PenNeed& need, bool glyphFollows,
                              OutputBuffer& out) {
    if (column == termColumn_ && row == termRow_) return;
    const bool along = row == termRow_ && termColumn_ != kUnknown && termColumn_ != kPendingWrap;
    const CursorMove move = along ? RowMove(cursor_, termColumn_, column)
                                  : CheapestMove(cursor_, termColumn_, termRow_, column, row, glyphFollows);
    if (move.cost == 0) {
        termColumn_ = column;
        termRow_ = row;
        return;
    }
    // Cells just ahead on the same row show what they should: writing them
    // again is a move too, where the pen in force, or the one the next cell
    // needs, shows them as they are.
    // Each cell costs a byte at least.
    if (row == termRow_ && termColumn_ != kUnknown && termColumn_ < column && column - termColumn_ < move.cost &&
        penKnown_) {
        Pen next;
        const int change = PenReady(need) ? 0 : PenChange(need, &next, nullptr);
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1 && change == 0) break;
            const std::uint16_t look = pass == 0 ? penLook_ : LookOfPen(next);
            const std::uint8_t blankLook = pass == 0 ? penBlankLook_ : BlankLookOfPen(next, capabilities_.colours);
            // Counted against the move and the pen change that follows it.
            const int limit = move.cost + (pass == 0 ? 0 : change);
            int cost = pass == 0 ? 0 : change;
            bool acs = acsOn_;
            for (int c = termColumn_; c < column && cost < limit; ++c) {
                const Cell& cell = want[c - 1];
                if (!Serves(look, blankLook, cell)) {
                    cost = limit;
                    break;
                }
                cost += GlyphCost(cell.ch, acs);
                acs = glyphs_[cell.ch].acs || (acs && glyphs_[cell.ch].eitherSet);
            }
            if (cost < limit) {
                if (pass == 1) UsePen(need, out);
                for (int c = termColumn_; c < column; ++c) WriteGlyph(want[c - 1].ch, out);
                termColumn_ = column;
                return;
            }
        }
    }
    Move(move, column, row, out);
}

void FullScreenRenderer::Move(const CursorMove& move, int column, int row, OutputBuffer& out) {
    EmitMove(move, column, row, out);
    termColumn_ = column;
    termRow_ = row;
}

FullScreenRenderer::PenNeed FullScreenRenderer::NeedAhead(const Cell* want, const ColumnSet& need, int column,
                                                          int from) const {
    // A blank's pen change may as well set the foreground of the text that
    // follows it in the same background: one sequence instead of two.
    const Cell& blank = want[column - 1];
    const std::uint8_t look = BlankLook(blank.attr);
    for (int c = need.Next(from); c <= kColumns; c = need.Next(c + 1)) {
        const Cell& cell = want[c - 1];
        if (IsBlank(cell.ch)) {
            if (BlankLook(cell.attr) != look) break;
            continue;
        }
        if (BlankLookOfPen(pens_[cell.attr], capabilities_.colours) == look) return PenNeed{cell.attr, true};
        break;
    }
    return PenNeed{blank.attr, false};
}

int FullScreenRenderer::ShortestBlanks(const Cell* want, const ColumnSet& need, int column) const {
    // The blanks to send from here on in one look, up to a few more than kShortBlanks.
    const std::uint8_t look = BlankLook(want[column - 1].attr);
    int n = 0;
    for (int c = column; c <= kColumns && n <= kShortBlanks && need.Has(c) && want[c - 1].ch == ' ' &&
                         BlankLook(want[c - 1].attr) == look;
         ++c) {
        ++n;
    }
    return n;
}

int FullScreenRenderer::SendBlanks(const Cell* want, const ColumnSet& need, int column, int row,
                                   OutputBuffer& out) {
    // The blanks of one look from here on, and the last of them to send.
    const std::uint8_t look = BlankLook(want[column - 1].attr);
    int end = column;
    int last = column;
    while (end < kColumns && want[end].ch == ' ' && BlankLook(want[end].attr) == look) {
        ++end;
        if (need.Has(end)) last = end;
    }
    const int next = need.Next(last + 1);

    // An erase leaves the cursor where it starts; writing the blanks leaves
    // it behind them. Either way the cursor goes on to the next cell to send.
    const bool toLineEnd = capabilities_.backColourErase && cursor_.exact80 && end == kColumns;
    const auto eraseLength = [&](int count) {
        if (toLineEnd) return 3;
        return erases_ ? CountedLength(count) : kColumns * 4;
    };
    const auto onward = [&](int from) {
        if (next <= kColumns)
            return from == kPendingWrap ? CheapestMove(cursor_, from, row, next, row, false).cost
                                        : RowMove(cursor_, from, next).cost;
        // On to a later row: CR LF, or nothing where the margin wraps there.
        return from == kPendingWrap && cursor_.runsOn && cursor_.exact80 && row < kRows ? 0 : 2;
    };
    const int reach = CheapestMove(cursor_, termColumn_, termRow_, column, row, false).cost;
    // Written, the blanks may be one and a repeat.
    const bool repeat = repeats_ && last < kColumns && RepeatCost(last - column, 1) < 0;
    const int written = repeat ? 1 + RepeatCost(last - column, 1) + (last - column) : last - column + 1;
    const int writeCost = reach + written + onward(last == kColumns ? kPendingWrap : last + 1);
    int eraseCost = reach + eraseLength(last - column + 1) + onward(column);
    // Or erase from where the cursor is, over blanks of the same look.
    int start = column;
    if (row == termRow_ && termColumn_ != kUnknown && termColumn_ < column) {
        bool same = true;
        for (int c = termColumn_; c < column && same; ++c) {
            same = want[c - 1].ch == ' ' && BlankLook(want[c - 1].attr) == look;
        }
        const int fromCursor = eraseLength(last - termColumn_ + 1) + onward(termColumn_);
        if (same && fromCursor < eraseCost) {
            start = termColumn_;
            eraseCost = fromCursor;
        }
    }

    const PenNeed blank{want[column - 1].attr, false};
    const PenNeed pen = PenReady(blank) ? blank : NeedAhead(want, need, column, last + 1);
    if (eraseCost >= writeCost) {
        GoTo(want, column, row, pen, true, out);
        UsePen(pen, out);
        if (repeat) {
            out.Append(glyphs_[' '].bytes[0]);
            Repeat(last - column, out);
        } else {
            for (int c = column; c <= last; ++c) out.Append(glyphs_[' '].bytes[0]);
        }
        termColumn_ = last == kColumns ? kPendingWrap : last + 1;
        return next;
    }
    if (start == column) GoTo(want, column, row, pen, false, out);
    UsePen(pen, out);
    if (toLineEnd) {
        out.Append("\x1b[K");
    } else {
        out.Append("\x1b[");
        if (last - start + 1 != 1) out.AppendNumber(static_cast<unsigned>(last - start + 1));
        out.Append('X');
    }
    return next;
}

// The last column that a repeat of the glyph just written in a column may
// reach: the cells after it with the same glyph that the pen in force
// shows, up to the last of them that is to be sent, and never column 80
// (terminals differ in where a repeat leaves the cursor at the margin).
int FullScreenRenderer::RepeatEnd(const Cell* want, const ColumnSet& need, int column) const {
    const std::uint8_t ch = want[column - 1].ch;
    int end = column;
    for (int c = column + 1; c < kColumns; ++c) {
        const Cell& x = want[c - 1];
        if (!SameGlyph(x.ch, ch) || !Serves(penLook_, penBlankLook_, x)) break;
        if (need.Has(c)) end = c;
    }
    return end;
}

// What a repeat saves against writing the glyph that many times again:
// negative where it is shorter.
int FullScreenRenderer::RepeatCost(int times, int glyphLength) const {
    return 3 + Digits(times) - times * glyphLength;
}

void FullScreenRenderer::Repeat(int times, OutputBuffer& out) {
    out.Append("\x1b[");
    out.AppendNumber(static_cast<unsigned>(times));
    out.Append('b');
}

void FullScreenRenderer::RenderRow(const Screen& screen, int row, OutputBuffer& out) {
    const Cell* want = &screen.At(1, row);
    const Cell* shown = &shadow_[static_cast<std::size_t>((row - 1) * kColumns)];
    ColumnSet need;
    if (rowKnown_[static_cast<std::size_t>(row - 1)]) {
        // Four cells at a time; only where they differ at all, cell by cell.
        constexpr int kCellsPerWord = sizeof(std::uint64_t) / sizeof(Cell);
        for (int c = 1; c <= kColumns; c += kCellsPerWord) {
            std::uint64_t a;
            std::uint64_t b;
            std::memcpy(&a, want + c - 1, sizeof a);
            std::memcpy(&b, shown + c - 1, sizeof b);
            if (a == b) continue;
            for (int k = c; k < c + kCellsPerWord; ++k) {
                if (!Shows(want[k - 1], shown[k - 1])) need.Add(k);
            }
        }
    } else {
        need.bits[0] = ~std::uint64_t{0};
        need.bits[1] = (std::uint64_t{1} << (kColumns - 64)) - 1;
    }
    // Where writing the last cell would scroll the screen, it is left alone.
    if (row == kRows && capabilities_.wrapsAtOnce && bottomRightScrolls_)
        need.bits[1] &= ~(std::uint64_t{1} << (kColumns - 1 - 64));
    const bool erasing = erases_ || (capabilities_.backColourErase && cursor_.exact80);
    int column = need.Next(1);
    while (column <= kColumns) {
        const Cell& cell = want[column - 1];
        if (erasing && cell.ch == ' ') {
            column = SendBlanks(want, need, column, row, out);
            continue;
        }
        PenNeed pen{cell.attr, !IsBlank(cell.ch)};
        if (!pen.whole && !PenReady(pen)) pen = NeedAhead(want, need, column, column + 1);
        GoTo(want, column, row, pen, GlyphCost(cell.ch, acsOn_) == glyphs_[cell.ch].length, out);
        // Then the cells that follow, as long as each is to be sent: the
        // cursor is there already.
        for (;;) {
            const Cell& x = want[column - 1];
            if (!Serves(penLook_, penBlankLook_, x) || !penKnown_) {
                pen = PenNeed{x.attr, !IsBlank(x.ch)};
                if (!pen.whole) pen = NeedAhead(want, need, column, column + 1);
                UsePen(pen, out);
            }
            WriteGlyph(x.ch, out);
            if (repeats_) {
                const int end = RepeatEnd(want, need, column);
                if (end > column && RepeatCost(end - column, glyphs_[x.ch].length) < 0) {
                    Repeat(end - column, out);
                    column = end;
                }
            }
            if (++column > kColumns || !need.Has(column)) break;
            // A longer run of blanks may be erased instead.
            if (erasing && want[column - 1].ch == ' ' && ShortestBlanks(want, need, column) > kShortBlanks) break;
        }
        termColumn_ = column > kColumns ? kPendingWrap : column;
        column = need.Next(column);
    }
}

}  // namespace tintlab
