// The layout fixtures (tests/fixtures/layouts): each mock-up as its picture,
// rows 1-24 in UTF-8, and its slot map, each cell's slot by its mark; and
// the rows that differ between a fixture and what a test saw.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#include "editor/SlotMark.h"

namespace tintlab {

struct LayoutFixture {
    std::string name;
    std::vector<std::string> rows;      // name.screen: 24 rows of 80 characters
    std::vector<std::string> slotRows;  // name.slots: 24 rows of 80 marks

    int SlotAt(int column, int row) const {
        return SlotOfMark(slotRows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)]);
    }
    int CellsOfSlot(int slot) const {
        int count = 0;
        for (int row = 1; row <= 24; ++row) {
            for (int column = 1; column <= 80; ++column) count += SlotAt(column, row) == slot ? 1 : 0;
        }
        return count;
    }
};

inline std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// name: "bt260", "xer1" or "xer5". A fixture that is not 24 rows is a
// failure; the slot map is then filled up with '0', which names no slot.
inline LayoutFixture ReadLayout(const std::string& name) {
    const std::string base = std::string(TINTLAB_FIXTURES) + "/layouts/" + name;
    LayoutFixture layout{name, ReadLines(base + ".screen"), ReadLines(base + ".slots")};
    EXPECT_EQ(layout.rows.size(), 24u) << base << ".screen";
    EXPECT_EQ(layout.slotRows.size(), 24u) << base << ".slots";
    layout.rows.resize(24);
    layout.slotRows.resize(24, std::string(80, '0'));
    for (auto& row : layout.slotRows) row.resize(80, '0');
    return layout;
}

// Empty when the rows are the same; else each row that differs, wanted
// above got, under the title what.
inline std::string RowDifferences(const std::string& what, const std::vector<std::string>& wanted,
                                  const std::vector<std::string>& got) {
    std::string report;
    for (std::size_t i = 0; i < std::max(wanted.size(), got.size()); ++i) {
        const std::string want = i < wanted.size() ? "|" + wanted[i] + "|" : "(no row)";
        const std::string shown = i < got.size() ? "|" + got[i] + "|" : "(no row)";
        if (want != shown)
            report += "row " + std::to_string(i + 1) + "\n  want " + want + "\n  got  " + shown + "\n";
    }
    return report.empty() ? report : what + " differs:\n" + report;
}

}  // namespace tintlab
