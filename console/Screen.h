// The PC text screen: 80x25 cells of (code page 437 byte, attribute byte),
// the write position and the current attribute. Every console operation acts
// on this model; the terminal console only shows it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/TargetProfile.h"
#include "console/WritePosition.h"

namespace tintlab {

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    friend bool operator==(const Cell&, const Cell&) = default;
};

class Screen {
public:
    static constexpr int kColumns = WritePosition::kColumns;
    static constexpr int kRows = WritePosition::kRows;

    explicit Screen(const TargetProfile& profile) : profile_(&profile) {}

    void SetAttribute(unsigned attribute) { attr_ = static_cast<std::uint8_t>(attribute & 0xFFu); }
    std::uint8_t Attribute() const { return attr_; }

    // Every cell blank in the current attribute; homes where the profile says.
    void Clear();
    // Moves the write position; a position off the screen is ignored.
    void GotoXY(int column, int row);
    // Writes bytes from the write position, wrapping past column 80 and
    // scrolling when leaving row 25. CR, LF, BS and BEL are controls; every
    // other byte is a glyph.
    void Write(std::string_view bytes);
    void Put(std::uint8_t byte);
    // Writes the byte's glyph, also for the bytes that Put takes as controls.
    void PutGlyph(std::uint8_t byte);
    // Moves back one cell, to column 80 of the row above from column 1.
    void StepBack() { at_.StepBack(); }

    int Column() const { return at_.column; }
    int Row() const { return at_.row; }
    const Cell& At(int column, int row) const { return cells_[Index(column, row)]; }
    // How often the screen has scrolled up; lets a viewer notice that rows moved.
    std::uint32_t ScrollCount() const { return scrolls_; }
    const TargetProfile& Profile() const { return *profile_; }

private:
    static constexpr int Index(int column, int row) { return (row - 1) * kColumns + (column - 1); }
    void ScrollUp();

    const TargetProfile* profile_;
    std::array<Cell, kColumns * kRows> cells_{};
    WritePosition at_;
    std::uint8_t attr_ = 0x07;
    std::uint32_t scrolls_ = 0;
};

}  // namespace tintlab
