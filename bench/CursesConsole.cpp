/*
 * Maps PC text attributes and CP437 bytes onto ncurses' standard screen. Drawing calls take their
 * colours from the attribute set last, through a table of colour pairs that fills as attributes
 * are first met. They change curses' picture in memory, which goes to the terminal at the refresh
 * before a key is read, so whatever is drawn between two keys becomes one update.
 */
#include "bench/CursesConsole.h"

#include <curses.h>

#include "base/Glyphs.h"

namespace tintlab::bench {

short CursesColour(std::uint8_t pcColour, ColourMode mode) {
    // PC colour order (blue bit 0) to ANSI order (red bit 0).
    static constexpr short kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const auto colour = static_cast<std::uint8_t>(pcColour & 0x0Fu);
    if (mode == ColourMode::TrueColour || mode == ColourMode::Palette256) return Xterm256Index(colour);
    // Bit 3 stays the bright bit: 0x0C gives kAnsi[4] + 8 = 9.
    return static_cast<short>(kAnsi[colour & 7u] + (colour & 8u));
}

short CursesConsole::Pair(std::uint8_t attribute) {
    short& pair = pairs_[attribute];
    // Pair 0 is curses' fixed default pair, so 0 can mark an attribute that has none yet.
    if (pair == 0) {
        pair = nextPair_++;
        init_pair(pair, CursesColour(attribute & 0x0Fu, mode_), CursesColour(attribute >> 4, mode_));
    }
    return pair;
}

void CursesConsole::SetAttribute(unsigned attribute) { attribute_ = static_cast<std::uint8_t>(attribute & 0xFFu); }

void CursesConsole::ClearScreen() {
    cchar_t blank;
    const wchar_t space[] = {L' ', 0};
    setcchar(&blank, space, A_NORMAL, Pair(attribute_), nullptr);
    // werase fills with the window's background, so that has to be set first.
    wbkgrndset(stdscr, &blank);
    werase(stdscr);
}

void CursesConsole::GotoXY(int column, int row) {
    if (column < 1 || column > COLS || row < 1 || row > LINES) return;
    wmove(stdscr, row - 1, column - 1);
}

void CursesConsole::WriteText(const char* text) {
    const short pair = Pair(attribute_);
    for (; *text != '\0'; ++text) {
        const auto byte = static_cast<std::uint8_t>(*text);
        int row = 0;
        int column = 0;
        getyx(stdscr, row, column);
        if (byte == '\r') {
            wmove(stdscr, row, 0);
        } else if (byte == '\n') {
            // On the last row the cursor stays there instead of scrolling.
            wmove(stdscr, row + 1 < LINES ? row + 1 : row, 0);
        } else {
            cchar_t cell;
            const wchar_t glyph[] = {static_cast<wchar_t>(Cp437ToUnicode(byte)), 0};
            setcchar(&cell, glyph, A_NORMAL, pair, nullptr);
            wadd_wch(stdscr, &cell);
        }
    }
}

std::uint8_t CursesConsole::ReadKey() {
    wrefresh(stdscr);
    return NextKey();
}

void CursesConsole::ReadLine(unsigned char* buffer) {
    buffer[1] = 0;
    buffer[2] = 0;
}

void CursesConsole::HideCursor() { curs_set(0); }
void CursesConsole::SetCursorShape(CursorShape) { curs_set(1); }
void CursesConsole::ShowNormalCursor() { curs_set(1); }

}  // namespace tintlab::bench
