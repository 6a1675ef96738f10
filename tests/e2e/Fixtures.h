// Shared pieces of the whole-run tests: the layout pictures with their slot
// maps, the colours an attribute shows as, and scratch directories.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Programs.h"

namespace tintlab::e2e {

// One preview picture: rows 1-24 as UTF-8 text of 80 characters each, and
// the slot (1-12) that colours each cell.
struct LayoutFixture {
    std::string name;
    std::vector<std::string> rows;
    std::vector<std::string> slotRows;

    int SlotAt(int column, int row) const {
        const char c = slotRows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
        return c >= 'A' ? c - 'A' + 10 : c - '0';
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

// name: "bt260", "xer1" or "xer5".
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

// A row as shown, every one of its 80 cells (trailing blanks kept).
inline std::string ShownRow(const PtySession& s, int row) {
    std::string text;
    for (int column = 1; column <= 80; ++column) text += s.Cell(column, row).text;
    return text;
}

// Empty when rows 1-24 show the picture; else the rows that differ.
inline std::string PictureDifferences(const PtySession& s, const LayoutFixture& layout) {
    std::string report;
    for (int row = 1; row <= 24; ++row) {
        const std::string shown = ShownRow(s, row);
        const std::string& wanted = layout.rows[static_cast<std::size_t>(row - 1)];
        if (shown != wanted) {
            report += "row " + std::to_string(row) + "\n  want |" + wanted + "|\n  got  |" + shown + "|\n";
        }
    }
    return report.empty() ? report : layout.name + " picture differs:\n" + report;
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

// A scratch directory under /tmp, removed with everything in it.
class TempDirectory {
public:
    TempDirectory() {
        char pattern[] = "/tmp/tintlab-run-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        if (made != nullptr) path_ = made;
    }
    ~TempDirectory() {
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::vector<std::string> DirectoryEntries(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* d = opendir(directory.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The first row (1-based) whose text is exactly text, or 0.
inline int RowOf(const PtySession& s, const std::string& text, int rows = 25) {
    for (int row = 1; row <= rows; ++row) {
        if (s.RowText(row) == text) return row;
    }
    return 0;
}

}  // namespace tintlab::e2e
