#include "console/web/WebConsole.h"

#include <emscripten.h>

#include <cstdint>

namespace tintlab {

namespace {

// The model as the page draws it: for each cell its byte and attribute.
std::uint8_t frame[Screen::kColumns * Screen::kRows * 2];

// clang-format off
// The page's side (web/page.js): it draws a frame, rings the bell, takes
// the colours for its link, and hands out its next event.
EM_JS(void, tintlab_show, (const std::uint8_t* cells, int column, int row, int visible, int first, int last), {
    Module.tintlabShow(HEAPU8.subarray(cells, cells + 4000), column, row, visible !== 0, first, last);
});
EM_JS(void, tintlab_bell, (), { Module.tintlabBell(); });
EM_JS(int, tintlab_pending, (), { return Module.tintlabPending(); });
EM_JS(void, tintlab_colours, (const char* statement), { Module.tintlabColours(UTF8ToString(statement)); });
// The next event packed: kind << 24 | key << 16 | column << 8 | row.
EM_ASYNC_JS(int, tintlab_next_input, (), { return await Module.tintlabNextInput(); });
// clang-format on

}  // namespace

WebConsole::WebConsole(const TargetProfile& profile) : ScreenConsole(profile) {
    // The page gives typed text in UTF-8: a name keeps its characters.
    SetUtf8Input(true);
}

void WebConsole::NoteColours(const char* statement) { tintlab_colours(statement); }

bool WebConsole::Finish() {
    Show();
    return true;
}

void WebConsole::Show() {
    const Screen& screen = View();
    std::uint8_t* at = frame;
    for (int row = 1; row <= Screen::kRows; ++row) {
        for (int column = 1; column <= Screen::kColumns; ++column) {
            const Cell& cell = screen.At(column, row);
            *at++ = cell.ch;
            *at++ = cell.attr;
        }
    }
    const CursorShape shape = Shape();
    tintlab_show(frame, screen.Column(), screen.Row(), CursorVisible() ? 1 : 0, shape.first, shape.last);
}

InputEvent WebConsole::NextEvent() {
    // Keys that came together are taken together, and their frame drawn once.
    if (tintlab_pending() == 0) Show();
    const auto packed = static_cast<std::uint32_t>(tintlab_next_input());
    InputEvent event;
    event.kind = static_cast<InputKind>(packed >> 24 & 0xFFu);
    event.key = static_cast<std::uint8_t>(packed >> 16 & 0xFFu);
    event.column = static_cast<int>(packed >> 8 & 0xFFu);
    event.row = static_cast<int>(packed & 0xFFu);
    return event;
}

std::uint8_t WebConsole::NextKeyByte() {
    for (;;) {
        const InputEvent event = NextEvent();
        if (event.kind == InputKind::Key) return event.key;
    }
}

void WebConsole::Bell() { tintlab_bell(); }

}  // namespace tintlab
