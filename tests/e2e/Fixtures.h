// Shared pieces of the whole-run tests: the layout pictures and slot maps
// as the terminal shows them, and the colours an attribute shows as. The
// fixtures' reader and the scratch files come from tests/support.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "Programs.h"
#include "tests/support/LayoutFixture.h"
#include "tests/support/TestFiles.h"

namespace tintlab::e2e {

// A row as shown, every one of its 80 cells (trailing blanks kept).
inline std::string ShownRow(const PtySession& s, int row) {
    std::string text;
    for (int column = 1; column <= 80; ++column) text += s.Cell(column, row).text;
    return text;
}

// Rows 1-24 as shown, every cell of them.
inline std::vector<std::string> ShownRows(const PtySession& s) {
    std::vector<std::string> rows;
    for (int row = 1; row <= 24; ++row) rows.push_back(ShownRow(s, row));
    return rows;
}

// Empty when rows 1-24 show the picture; else the rows that differ.
inline std::string PictureDifferences(const PtySession& s, const LayoutFixture& layout) {
    return RowDifferences(layout.name + " picture", layout.rows, ShownRows(s));
}

// What an attribute byte looks like in the terminal: bit 7 is a bright
// background on tintlab-os2 and blinking on tintlab-dos.
struct Look {
    Rgb foreground;
    Rgb background;
    bool blink = false;
    friend bool operator==(const Look&, const Look&) = default;
};

inline Look LookOf(unsigned attribute, bool os2) {
    attribute &= 0xFF;
    if (os2) return {kVga[attribute & 15], kVga[attribute >> 4], false};
    return {kVga[attribute & 15], kVga[(attribute >> 4) & 7], (attribute & 0x80) != 0};
}

inline Look LookOf(const ShownCell& cell) { return {cell.foreground, cell.background, cell.blink}; }

// Whether a cell shows the same in either look: a blank shows nothing but its
// background, so its foreground and blinking are not to be seen.
inline bool ShowsTheSame(const Look& a, const Look& b, bool blank) {
    return blank ? a.background == b.background : a == b;
}

inline std::string Describe(const Look& look) {
    char text[48];
    std::snprintf(text, sizeof text, "fg %02X%02X%02X bg %02X%02X%02X%s", look.foreground.r, look.foreground.g,
                  look.foreground.b, look.background.r, look.background.g, look.background.b,
                  look.blink ? " blink" : "");
    return text;
}

// Empty when every cell of rows 1-24 shows its slot's attribute (a blank
// its background); else the first few cells that do not. slots[k] is the
// attribute of slot k + 1.
inline std::string ColourDifferences(const PtySession& s, const LayoutFixture& layout,
                                     const std::vector<unsigned>& slots, bool os2) {
    std::string report;
    int wrong = 0;
    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const int slot = layout.SlotAt(column, row);
            const Look wanted = LookOf(slots[static_cast<std::size_t>(slot - 1)], os2);
            const ShownCell cell = s.Cell(column, row);
            const Look shown = LookOf(cell);
            if (ShowsTheSame(shown, wanted, cell.text == " ")) continue;
            if (++wrong <= 8) {
                report += "(" + std::to_string(column) + "," + std::to_string(row) + ") slot " +
                          std::to_string(slot) + ": want " + Describe(wanted) + ", got " + Describe(shown) + "\n";
            }
        }
    }
    if (wrong > 8) report += "... " + std::to_string(wrong) + " cells in all\n";
    return report;
}

// The first row (1-based) whose text is exactly text, or 0.
inline int RowOf(const PtySession& s, const std::string& text, int rows = 25) {
    for (int row = 1; row <= rows; ++row) {
        if (s.RowText(row) == text) return row;
    }
    return 0;
}

// The texts of the statement screen and the save dialogue, and the file a
// save writes.
inline constexpr char kHeading[] = "This is the colour configuration statement for your Binkley.Cfg:";
inline constexpr char kQuestion[] = "Do you want to write it to a file [y/N]? ";
inline constexpr char kWarning[] = "This will OVERWRITE the existing file!";
inline constexpr char kPrompt[] = "Please enter a file name: ";
inline constexpr char kComment[] = "; Colour configuration created by TintLab 1.03";
inline constexpr char kBuiltInStatement[] = "Colors 112 9 10 11 14 12 48 7";

inline std::string SavedFile(const std::string& statement) {
    return std::string(kComment) + "\r\n" + statement + "\r\n";
}

// The built-in colours of the twelve slots, and twelve pairwise distinct
// attributes; the last one has bit 7 set, which shows as a bright
// background on tintlab-os2 and as blinking on tintlab-dos.
inline const std::vector<unsigned> kBuiltIn = {112, 9, 10, 11, 14, 12, 48, 7, 7, 7, 7, 7};
inline const std::vector<unsigned> kDistinct = {0x1F, 0x2E, 0x3C, 0x4B, 0x5A, 0x69,
                                                0x70, 0x07, 0x0D, 0x61, 0x34, 0xCE};

// The first count distinct attributes as command-line numbers.
inline std::vector<std::string> Numbers(std::size_t count) {
    std::vector<std::string> args;
    for (std::size_t i = 0; i < count; ++i) args.push_back(std::to_string(kDistinct[i]));
    return args;
}

// Slots beyond the numbers given keep their built-in colours.
inline std::vector<unsigned> DistinctThenBuiltIn(std::size_t count) {
    std::vector<unsigned> slots = kBuiltIn;
    for (std::size_t i = 0; i < count; ++i) slots[i] = kDistinct[i];
    return slots;
}

}  // namespace tintlab::e2e
