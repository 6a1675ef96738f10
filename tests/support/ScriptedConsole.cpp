/*
 * Feeds the console from one queue of key and pointer events and logs each noted operation as
 * text. Type, Click and Wheel append to the queue; NextEvent takes from its front, and NextKeyByte
 * reads through NextEvent, so both consume the same sequence. Input must be queued before it is
 * read, since nothing here waits for more.
 */
#include "tests/support/ScriptedConsole.h"

namespace tintlab {

void ScriptedConsole::Type(std::initializer_list<int> bytes) {
    for (int b : bytes) input_.push_back({InputKind::Key, static_cast<std::uint8_t>(b)});
}

void ScriptedConsole::Type(std::string_view text) {
    for (char c : text) input_.push_back({InputKind::Key, static_cast<std::uint8_t>(c)});
}

void ScriptedConsole::Click(int column, int row) { input_.push_back({InputKind::Press, 0, column, row}); }

void ScriptedConsole::Wheel(InputKind direction) { input_.push_back({direction}); }

std::string ScriptedConsole::RowText(int row) const {
    std::string text;
    for (int column = 1; column <= Screen::kColumns; ++column) {
        text += static_cast<char>(View().At(column, row).ch);
    }
    return text;
}

InputEvent ScriptedConsole::NextEvent() {
    // A script that runs out ends every loop: Esc for the editor, then Enter.
    if (input_.empty()) {
        starved_ = true;
        return {InputKind::Key, 27};
    }
    const InputEvent event = input_.front();
    input_.pop_front();
    return event;
}

// Pointer events ahead of the next key are discarded. The loop ends even when no key is queued,
// because an empty queue yields Esc.
std::uint8_t ScriptedConsole::NextKeyByte() {
    for (;;) {
        const InputEvent event = NextEvent();
        if (event.kind == InputKind::Key) return event.key;
    }
}

void ScriptedConsole::Bell() { Noted({"Bell"}); }

void ScriptedConsole::Noted(const ConsoleCall& call) {
    std::string entry = std::string(call.operation) + "(";
    if (call.text != nullptr) entry += call.text;
    for (int k = 0; k < call.count; ++k) entry += (k > 0 ? "," : "") + std::to_string(call.numbers[k]);
    log_.push_back(entry + ")");
}

int ScriptedConsole::OutputError() {
    // The base result is dropped: callers get the value set by FailOutput, 0 until then.
    ScreenConsole::OutputError();
    return outputError_;
}

}  // namespace tintlab
