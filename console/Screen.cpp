/*
 * Stores bytes as coloured cells on a fixed grid and moves the write position along with them.
 * Write copies runs of glyphs straight into a row and leaves control bytes to Put. Both hand
 * ScrollUp to the write position as a callback, so cells move only when it asks. Cell indexes are
 * not checked, so the position must lie on the grid.
 */
#include "console/Screen.h"

#include <algorithm>
#include <cstring>

namespace tintlab {

void Screen::Clear() {
    cells_.fill(Cell{' ', attr_});
    if (profile_->clearHomes) at_ = WritePosition{};
}

void Screen::GotoXY(int column, int row) {
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
    at_.column = column;
    at_.row = row;
}

namespace {

// CR, LF, BS and BEL; every other byte is a glyph.
constexpr bool IsControl(std::uint8_t byte) {
    // The range test comes first: shifting a 32-bit value by 32 or more is undefined.
    return byte <= '\r' && ((1u << byte) & ((1u << '\a') | (1u << '\b') | (1u << '\n') | (1u << '\r'))) != 0;
}

}  // namespace

void Screen::Write(std::string_view bytes) {
    const auto* text = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        // The glyphs up to the end of the row go in at once.
        const std::size_t end = std::min(size, i + static_cast<std::size_t>(kColumns - at_.column + 1));
        std::size_t stop = i;
        // Eight bytes at a time while none of them is below 14 (no control).
        constexpr std::uint64_t kOnes = 0x0101010101010101u;
        constexpr std::uint64_t kHighs = 0x8080808080808080u;
        while (stop + 8 <= end) {
            std::uint64_t word;
            std::memcpy(&word, text + stop, sizeof word);
            // Non-zero when some byte is below 14; ~word rules out bytes from 0x80 up. The byte
            // loop then tells controls from glyphs such as 0x01.
            if (((word - kOnes * 14) & ~word & kHighs) != 0) break;
            stop += 8;
        }
        while (stop < end && (text[stop] > '\r' || !IsControl(text[stop]))) ++stop;
        Cell* cell = &cells_[Index(at_.column, at_.row)];
        for (std::size_t k = i; k < stop; ++k) cell[k - i] = Cell{text[k], attr_};
        at_.column += static_cast<int>(stop - i);
        i = stop;
        // From column 78, five glyphs store three, reach 81 and wrap here; the next pass stores
        // two.
        if (at_.column > kColumns) {
            at_.column = 1;
            at_.NextRow([this] { ScrollUp(); });
        }
        if (i < size && IsControl(text[i])) Put(text[i++]);
    }
}

void Screen::Put(std::uint8_t byte) {
    if (!at_.Control(byte, profile_->lineFeedReturns, [this] { ScrollUp(); })) PutGlyph(byte);
}

void Screen::PutGlyph(std::uint8_t byte) {
    cells_[Index(at_.column, at_.row)] = Cell{byte, attr_};
    at_.AfterGlyph([this] { ScrollUp(); });
}

void Screen::ScrollUp() {
    std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - kColumns, cells_.end(), Cell{' ', attr_});
    ++scrolls_;
}

}  // namespace tintlab
