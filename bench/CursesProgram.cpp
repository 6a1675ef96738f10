// tintlab_curses: the benchmark's curses program. It draws the editor's
// screen through ncurses with the program's own editor and layout tables,
// so that its start-up to the first frame can be set against tintlab's.
//
//   tintlab_curses [/XE1 | /XE5 | colour numbers]
//
// Keys as in the editor; it ends at Esc, or when the terminal goes away.
#include <curses.h>

#include <clocale>
#include <cstdlib>

#include "app/Arguments.h"
#include "base/TargetProfile.h"
#include "bench/CursesConsole.h"
#include "colours/ColourSet.h"
#include "editor/Editor.h"

namespace tintlab::bench {
namespace {

class TerminalKeys final : public CursesConsole {
public:
    using CursesConsole::CursesConsole;

protected:
    std::uint8_t NextKey() override {
        if (pending_ != 0) {
            const std::uint8_t scanCode = pending_;
            pending_ = 0;
            return scanCode;
        }
        for (;;) {
            const int key = wgetch(stdscr);
            switch (key) {
            case ERR: endwin(); std::exit(0);
            case KEY_UP: return Extended(72);
            case KEY_DOWN: return Extended(80);
            case KEY_LEFT: return Extended(75);
            case KEY_RIGHT: return Extended(77);
            case KEY_PPAGE: return Extended(73);
            case KEY_NPAGE: return Extended(81);
            default:
                if (key >= 0 && key < 256) return static_cast<std::uint8_t>(key);
            }
        }
    }

private:
    std::uint8_t Extended(std::uint8_t scanCode) {
        pending_ = scanCode;
        return 0;
    }
    std::uint8_t pending_ = 0;
};

}  // namespace
}  // namespace tintlab::bench

int main(int argc, char** argv) {
    using namespace tintlab;
    std::setlocale(LC_ALL, "");
    ColourSet colours = kBuiltInColours;
    ExamineArguments(argc, const_cast<const char**>(argv), colours, kTargetProfile);
    initscr();
    start_color();
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    leaveok(stdscr, TRUE);
    bench::TerminalKeys console(COLORS >= 256 ? ColourMode::Palette256 : ColourMode::Sixteen);
    EditColours(console, colours);
    endwin();
    return 0;
}
