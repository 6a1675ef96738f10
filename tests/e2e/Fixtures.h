// Shared pieces of the whole-run tests: the layout pictures and slot maps
// as the terminal shows them, and the colours an attribute shows as. The
// fixtures' reader and the scratch files come from tests/support.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

// What an attribute byte looks like as the program shows it. In the
// terminal bit 7 is a bright background on tintlab-os2 and blinking on
// tintlab-dos. Wine sends the console's cells with the 16 ANSI colour
// numbers (light grey text and a black background as the terminal's own
// colours), never the console's palette, and shows no blinking: there bit 7
// of tintlab-dos is left out, and a cell's look is the VGA colour of the
// number sent.
struct Look {
    Rgb foreground;
    Rgb background;
    bool blink = false;
    friend bool operator==(const Look&, const Look&) = default;
};

inline Look LookOf(unsigned attribute, bool os2, Way way = Way::Terminal) {
    attribute &= 0xFF;
    if (os2) return {kVga[attribute & 15], kVga[attribute >> 4], false};
    const bool blink = way == Way::Terminal && (attribute & 0x80) != 0;
    return {kVga[attribute & 15], kVga[(attribute >> 4) & 7], blink};
}

inline Look LookOf(unsigned attribute, const Program& program) {
    return LookOf(attribute, program.os2, program.way);
}

// The ANSI colour number of a PC colour, and the PC colour of an ANSI
// number: red and blue change places either way.
inline int AnsiColour(int pc) {
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsi[pc & 7] + (pc & 8);
}

inline const Rgb& VgaOfAnsi(int ansi) { return kVga[AnsiColour(ansi)]; }

// Under Wine a colour outside the 16 numbers, which Wine does not send,
// keeps the colour the emulator gives it, rather than being folded into them.
inline Look LookOf(const ShownCell& cell, Way way = Way::Terminal) {
    if (way == Way::Terminal) return {cell.foreground, cell.background, cell.blink};
    const auto vga = [](bool isDefault, int index, const Rgb& shown, int byDefault) {
        if (isDefault) return kVga[byDefault];
        return index >= 0 && index < 16 ? VgaOfAnsi(index) : shown;
    };
    return {vga(cell.defaultForeground, cell.foregroundIndex, cell.foreground, 7),
            vga(cell.defaultBackground, cell.backgroundIndex, cell.background, 0), false};
}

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
                                     const std::vector<unsigned>& slots, bool os2, Way way = Way::Terminal) {
    std::string report;
    int wrong = 0;
    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const int slot = layout.SlotAt(column, row);
            const Look wanted = LookOf(slots[static_cast<std::size_t>(slot - 1)], os2, way);
            const ShownCell cell = s.Cell(column, row);
            const Look shown = LookOf(cell, way);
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

inline std::string ColourDifferences(const PtySession& s, const LayoutFixture& layout,
                                     const std::vector<unsigned>& slots, const Program& program) {
    return ColourDifferences(s, layout, slots, program.os2, program.way);
}

// The work areas by slot, as the status line names them.
// clang-format off
inline constexpr const char* kAreaNames[] = {
    "Border colour",          "Current Settings window", "Today at a Glance window",
    "Pending Outbound Mail window", "Recent Activity window", "Transfer Status window",
    "Reverse video colour",   "Pop-Up window colour",    "Window border text",
    "Window border",          "Sent modem data",         "Received modem data",
};
// clang-format on

inline std::string StatusLine(const char* area, unsigned value) {
    char text[96];
    std::snprintf(text, sizeof text, "Current work area: %s (#%03u=$%02X)", area, value, value);
    return text;
}

inline std::string StatusLine(int slot, unsigned value) { return StatusLine(kAreaNames[slot - 1], value); }

// How many work areas the layout has: its highest slot.
inline int WorkAreas(const LayoutFixture& layout) {
    int count = 0;
    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) count = std::max(count, layout.SlotAt(column, row));
    }
    return count;
}

// A cell of a work area: the middle one of its cells in reading order.
inline void CellOfSlot(const LayoutFixture& layout, int slot, int& column, int& row) {
    int middle = layout.CellsOfSlot(slot) / 2;
    for (row = 1; row <= 24; ++row) {
        for (column = 1; column <= 80; ++column) {
            if (layout.SlotAt(column, row) == slot && middle-- == 0) return;
        }
    }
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

// From the editor to the question under the statement.
inline void LeaveEditor(PtySession& s, const Program& program) {
    if (!s.WaitForText("Current work area:")) {
        const int status = s.WaitExit(std::chrono::seconds(2));
        FAIL() << "no editor; " << Describe(status) << "\n" << s.ScreenText() << "stderr: " << s.Stderr();
    }
    Type(s, program, EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
}

// On to the file-name prompt, then the name and Enter.
inline void SaveAs(PtySession& s, const Program& program, const std::string& name, const char* yes = "y") {
    LeaveEditor(s, program);
    Type(s, program, yes);
    ASSERT_TRUE(s.WaitForText("Please enter a file name:")) << s.ScreenText();
    Type(s, program, name + "\r");
}

// Rows from the heading down: heading, statement, empty line, question
// with the answer, and on yes the warning, an empty line and the prompt.
inline void ExpectDialogue(const PtySession& s, int heading, const std::string& statement,
                           const std::string& answer, const std::string& name, const std::string& where = "") {
    ASSERT_NE(heading, 0) << where << "\n" << s.ScreenText();
    EXPECT_EQ(s.RowText(heading + 1), statement) << where;
    EXPECT_EQ(s.RowText(heading + 2), "") << where;
    EXPECT_EQ(s.RowText(heading + 3), kQuestion + answer) << where;
    EXPECT_EQ(s.RowText(heading + 4), kWarning) << where;
    EXPECT_EQ(s.RowText(heading + 5), "") << where;
    EXPECT_EQ(s.RowText(heading + 6), kPrompt + name) << where;
}

// Wine's console is a process of its own: what the program wrote last can
// reach the terminal just after the program has ended.
inline void WaitForRow(PtySession& s, const std::string& text) {
    s.WaitUntil([&] { return RowOf(s, text) != 0; }, std::chrono::seconds(5));
}

// The built-in colours of the twelve slots, and twelve pairwise distinct
// attributes; the last one has bit 7 set, which shows as a bright
// background on tintlab-os2 and as blinking on tintlab-dos.
inline const std::vector<unsigned> kBuiltIn = {112, 9, 10, 11, 14, 12, 48, 7, 7, 7, 7, 7};
inline const std::vector<unsigned> kDistinct = {0x1F, 0x2E, 0x3C, 0x4B, 0x5A, 0x69,
                                                0x70, 0x07, 0x0D, 0x61, 0x34, 0xCE};

// The status line of a work area in its built-in colour.
inline std::string StatusLine(int slot) { return StatusLine(slot, kBuiltIn[static_cast<std::size_t>(slot - 1)]); }

// Whether the status line shows exactly this work area with this value (or
// its built-in one), trailing blanks aside.
inline bool ShowsArea(const PtySession& s, int slot, unsigned value) {
    return s.RowText(25) == StatusLine(slot, value);
}
inline bool ShowsArea(const PtySession& s, int slot) { return s.RowText(25) == StatusLine(slot); }

// Under a shell: once the job it started has the terminal, stops it
// (PtySession::StopForeground). The job's process group, or 0 where no job
// came to the front.
inline pid_t StopShellJob(PtySession& shell) {
    pid_t job = 0;
    const bool inFront = shell.WaitUntil([&] {
        job = shell.ForegroundGroup();
        return job > 0 && job != shell.Pid();
    });
    if (!inFront) return 0;
    shell.StopForeground();
    return job;
}

// The terminal as it was before the program: its modes, the cursor shown
// and the user's screen, not the alternate one.
inline void ExpectTerminalRestored(const PtySession& s, const std::string& where = "") {
    EXPECT_TRUE(ModesEqual(s.Modes(), s.ModesBefore())) << where;
    EXPECT_TRUE(s.CursorVisible()) << where;
    EXPECT_FALSE(s.AltScreen()) << where;
}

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
