// The preview layouts: constant lists of drawing steps, one per release of
// the mailer, and the compile-time helpers that the tables are written with.
//
// A table is written the way one reads the mock-up: texts are UTF-8 literals
// with the box-drawing characters as they look, joined with + and with
// Rep("─", 59) or Blanks(33) for runs of one character, and a select step
// names its slot by keyword and by the slot maps' mark: Select("tday", '3').
// Texts are turned into code page 437 bytes while compiling; a character
// that the screen cannot show, a text longer than 81 cells, a width that does
// not match the text, a write off rows 1-24, or a keyword and mark that do
// not name the same slot stops the build; so does a layout that writes a
// cell twice or leaves one out, since each cell's work area is read off the
// steps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/CompileFault.h"
#include "colours/ColourSet.h"
#include "editor/SlotMark.h"

namespace tintlab {

// The longest text of a layout: one row and one cell into the next.
inline constexpr int kMaxLayoutText = 81;

// A text of code page 437 bytes, zero-terminated, for WriteText.
struct LayoutText {
    std::array<char, kMaxLayoutText + 1> bytes{};
    int size = 0;

    constexpr LayoutText() = default;

    // From a UTF-8 literal: ASCII printables and the ten box characters.
    consteval LayoutText(const char* utf8) {
        while (*utf8 != '\0') {
            const auto lead = static_cast<unsigned char>(*utf8);
            if (lead < 0x80) {
                if (lead < 0x20 || lead == 0x7F) TINTLAB_COMPILE_FAULT("control character in a layout text");
                Append(static_cast<char>(lead));
                ++utf8;
                continue;
            }
            // Every box character is a three-byte sequence E2 94 xx.
            if (lead != 0xE2 || static_cast<unsigned char>(utf8[1]) != 0x94)
                TINTLAB_COMPILE_FAULT("character not on the screen");
            Append(BoxByte(static_cast<unsigned char>(utf8[2])));
            utf8 += 3;
        }
    }

    const char* c_str() const { return bytes.data(); }

    constexpr void Append(char byte) {
        if (size == kMaxLayoutText) TINTLAB_COMPILE_FAULT("layout text too long");
        bytes[static_cast<std::size_t>(size++)] = byte;
    }

    friend constexpr LayoutText operator+(const LayoutText& left, const LayoutText& right) {
        LayoutText joined = left;
        for (int i = 0; i < right.size; ++i) joined.Append(right.bytes[static_cast<std::size_t>(i)]);
        return joined;
    }

private:
    // The code page 437 byte of the box character U+25xx given by its last UTF-8 byte.
    static constexpr char BoxByte(unsigned char last) {
        switch (last) {
        case 0x80: return '\xC4';  // ─
        case 0x82: return '\xB3';  // │
        case 0x8C: return '\xDA';  // ┌
        case 0x90: return '\xBF';  // ┐
        case 0x94: return '\xC0';  // └
        case 0x98: return '\xD9';  // ┘
        case 0x9C: return '\xC3';  // ├
        case 0xA4: return '\xB4';  // ┤
        case 0xAC: return '\xC2';  // ┬
        case 0xB4: return '\xC1';  // ┴
        default: TINTLAB_COMPILE_FAULT("character not on the screen");
        }
    }
};

// count copies of one character: Rep("─", 59), Rep("_", 40).
consteval LayoutText Rep(const char* utf8, int count) {
    const LayoutText one(utf8);
    if (one.size != 1) TINTLAB_COMPILE_FAULT("Rep takes one character");
    LayoutText text;
    for (int i = 0; i < count; ++i) text.Append(one.bytes[0]);
    return text;
}

consteval LayoutText Blanks(int count) { return Rep(" ", count); }

enum class StepKind : std::uint8_t { Select, Write };

// One drawing step: select a slot's attribute, or write a text at a cell.
struct LayoutStep {
    StepKind kind = StepKind::Select;
    std::uint8_t slot = 0;    // Select: 1-12
    std::uint8_t column = 0;  // Write: 1-80
    std::uint8_t row = 0;     // Write: 1-24
    LayoutText text;          // Write
};

// The cells of the preview, rows 1-24, by the work area that colours them.
inline constexpr int kPreviewColumns = 80;
inline constexpr int kPreviewRows = 24;

struct CellOwners {
    // The slot (1-12) of each cell, row by row from (1,1).
    std::array<std::uint8_t, kPreviewColumns * kPreviewRows> slots{};

    // The slot of a cell of rows 1-24; 0 for any other position.
    constexpr int At(int column, int row) const {
        if (column < 1 || column > kPreviewColumns || row < 1 || row > kPreviewRows) return 0;
        return slots[static_cast<std::size_t>((row - 1) * kPreviewColumns + column - 1)];
    }
};

// Which slot colours each cell, found by following the steps as the console
// carries them out: a select step sets the attribute, a write fills cells
// from its position on, a text that runs past column 80 going on at column 1
// of the next row. A cell written twice or never, or a slot beyond the
// layout's work areas, stops the build.
consteval CellOwners OwnersOf(std::span<const LayoutStep> steps, unsigned workAreas) {
    CellOwners owners;
    std::uint8_t current = 0;
    for (const LayoutStep& step : steps) {
        if (step.kind == StepKind::Select) {
            if (step.slot < 1 || step.slot > workAreas)
                TINTLAB_COMPILE_FAULT("a slot beyond the layout's work areas");
            current = step.slot;
            continue;
        }
        if (current == 0) TINTLAB_COMPILE_FAULT("a write before the first select step");
        int cell = (step.row - 1) * kPreviewColumns + step.column - 1;
        for (int i = 0; i < step.text.size; ++i, ++cell) {
            if (cell >= kPreviewColumns * kPreviewRows) TINTLAB_COMPILE_FAULT("write runs past row 24");
            std::uint8_t& owner = owners.slots[static_cast<std::size_t>(cell)];
            if (owner != 0) TINTLAB_COMPILE_FAULT("a cell written twice");
            owner = current;
        }
    }
    for (const std::uint8_t owner : owners.slots) {
        if (owner == 0) TINTLAB_COMPILE_FAULT("a cell that no step writes");
    }
    return owners;
}

// The steps of one mock-up screen, carried out in order, and the work area
// of each cell that they draw.
struct PreviewLayout {
    std::span<const LayoutStep> steps;
    CellOwners owners;
};

// Collects the steps of one layout while compiling; N is the exact number.
template <std::size_t N>
struct LayoutSteps {
    std::array<LayoutStep, N> steps{};
    std::size_t count = 0;
    int writes = 0;
    int selects = 0;

    // The slot by its keyword and by its mark in the slot maps, which must
    // agree: Select("wbrdr", 'A').
    constexpr void Select(std::string_view keyword, char mark) {
        const unsigned slotNumber = SlotOf(keyword);
        if (SlotMark(static_cast<int>(slotNumber)) != mark)
            TINTLAB_COMPILE_FAULT("the mark is not the keyword's slot");
        Add(LayoutStep{StepKind::Select, static_cast<std::uint8_t>(slotNumber), 0, 0, {}});
        ++selects;
    }

    // width is the text's length in cells, kept in the table as a check.
    constexpr void Write(int column, int row, int width, const LayoutText& text) {
        if (text.size != width || width < 1) TINTLAB_COMPILE_FAULT("width does not match the text");
        if (column < 1 || column > 80 || row < 1 || row > 24) TINTLAB_COMPILE_FAULT("write off the preview");
        if ((row - 1) * 80 + column - 1 + width > 24 * 80) TINTLAB_COMPILE_FAULT("write runs past row 24");
        Add(LayoutStep{StepKind::Write, 0, static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row),
                       text});
        ++writes;
    }

    constexpr void Add(const LayoutStep& step) {
        if (count == N) TINTLAB_COMPILE_FAULT("more steps than the layout holds");
        steps[count++] = step;
    }

    constexpr bool Complete() const { return count == N; }
};

extern const PreviewLayout kLayout260;
extern const PreviewLayout kLayoutXeR1;
extern const PreviewLayout kLayoutXeR5;

// The layout drawn for a variant; nullptr for a value that names none.
const PreviewLayout* LayoutFor(LayoutVariant variant);

}  // namespace tintlab
