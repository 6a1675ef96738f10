/*
 * Feeds a console on the screen model from a queue of input and keeps a log of the operations
 * called. Type, Click and Wheel append to one queue, and NextEvent and NextKeyByte take from its
 * front, so input comes out in the order it was scripted. The public operations log first and call
 * the base class second, so a bell rung inside ReadLine is logged after the ReadLine entry.
 */
#include "tests/support/ScriptedConsole.h"

namespace tintlab {

void ScriptedConsole::Type(std::initializer_list<int> bytes) {
    for (int b : bytes) input_.push_back({InputKind::Key, static_cast<std::uint8_t>(b)});
}

void ScriptedConsole::Type(std::string_view text) {
    // The cast keeps bytes above 127 positive where char is signed: \xC3 is queued as 195. A
    // literal ends at its first NUL, so extended keys need the list overload.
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
        // Stays set from here on, so a test can check after the run that its script was long
        // enough.
        starved_ = true;
        return {InputKind::Key, 27};
    }
    // Copied before pop_front, which destroys the element that front refers to.
    const InputEvent event = input_.front();
    input_.pop_front();
    return event;
}

std::uint8_t ScriptedConsole::NextKeyByte() {
    for (;;) {
        const InputEvent event = NextEvent();
        // Pointer events ahead of the key are dropped for good. The loop ends even without a key
        // in the queue, since NextEvent then gives Esc.
        if (event.kind == InputKind::Key) return event.key;
    }
}

// Only logs; unlike the operations below, it calls no base version.
void ScriptedConsole::Bell() { Note("Bell"); }

void ScriptedConsole::Note(const char* operation, std::initializer_list<long long> numbers) {
    std::string entry = std::string(operation) + "(";
    // A comma goes before each number but the first: "GotoXY(" becomes "GotoXY(1", then
    // "GotoXY(1,25". long long holds both negative ints and the full unsigned range.
    for (const long long n : numbers) entry += (entry.back() == '(' ? "" : ",") + std::to_string(n);
    log_.push_back(entry + ")");
}

void ScriptedConsole::Note(const char* operation, const char* text) {
    log_.push_back(std::string(operation) + "(" + text + ")");
}

// Each operation: its entry, then what the screen console does.
// clang-format off
void ScriptedConsole::InitConsole() { Note("InitConsole"); ScreenConsole::InitConsole(); }
std::uint8_t ScriptedConsole::GetAttribute() { Note("GetAttribute"); return ScreenConsole::GetAttribute(); }
void ScriptedConsole::SetAttribute(unsigned a) { Note("SetAttribute", {a}); ScreenConsole::SetAttribute(a); }
void ScriptedConsole::ClearScreen() { Note("ClearScreen"); ScreenConsole::ClearScreen(); }
void ScriptedConsole::GotoXY(int c, int r) { Note("GotoXY", {c, r}); ScreenConsole::GotoXY(c, r); }
void ScriptedConsole::WriteText(const char* t) { Note("WriteText", t); ScreenConsole::WriteText(t); }
void ScriptedConsole::WriteTypedText(const char* t) { Note("WriteTypedText", t); ScreenConsole::WriteTypedText(t); }
std::uint8_t ScriptedConsole::ReadKey() { Note("ReadKey"); return ScreenConsole::ReadKey(); }
std::uint8_t ScriptedConsole::ReadKeyEcho() { Note("ReadKeyEcho"); return ScreenConsole::ReadKeyEcho(); }
// b[0] is logged as it is on entry, before the base class works on the buffer.
void ScriptedConsole::ReadLine(unsigned char* b) { Note("ReadLine", {b[0]}); ScreenConsole::ReadLine(b); }
InputEvent ScriptedConsole::ReadEvent() { Note("ReadEvent"); return ScreenConsole::ReadEvent(); }
void ScriptedConsole::HideCursor() { Note("HideCursor"); ScreenConsole::HideCursor(); }
CursorShape ScriptedConsole::GetCursorShape() { Note("GetCursorShape"); return ScreenConsole::GetCursorShape(); }
void ScriptedConsole::SetCursorShape(CursorShape s) { Note("SetCursorShape", {s.first, s.last}); ScreenConsole::SetCursorShape(s); }
void ScriptedConsole::ShowNormalCursor() { Note("ShowNormalCursor"); ScreenConsole::ShowNormalCursor(); }
bool ScriptedConsole::BeginFullScreen() { Note("BeginFullScreen"); return ScreenConsole::BeginFullScreen(); }
void ScriptedConsole::EndFullScreen() { Note("EndFullScreen"); ScreenConsole::EndFullScreen(); }
bool ScriptedConsole::CheckFullScreen() { Note("CheckFullScreen"); return ScreenConsole::CheckFullScreen(); }
// The base class's result is dropped; the caller gets the value set by FailOutput, 0 by default.
int ScriptedConsole::OutputError() { Note("OutputError"); ScreenConsole::OutputError(); return outputError_; }
// clang-format on

}  // namespace tintlab
