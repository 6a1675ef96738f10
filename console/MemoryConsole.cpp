/*
 * Plays a scripted queue of key and mouse events to ModelConsole and notes the calls made on the
 * console. Type, Click and Wheel add at the back of input_ and NextEvent takes from the front, so
 * events arrive in the order scripted. Apart from Bell and OutputError, the noted calls go on to
 * ModelConsole, whose key and line reading comes back here for its bytes through NextKeyByte.
 */
#include "console/MemoryConsole.h"

namespace tintlab {

// One value makes one key event, so an extended key is given as two values: 0, then its scan code.
void MemoryConsole::Type(std::initializer_list<int> bytes) {
    for (int b : bytes) input_.push_back({InputKind::Key, static_cast<std::uint8_t>(b)});
}

void MemoryConsole::Type(std::string_view text) {
    for (char c : text) input_.push_back({InputKind::Key, static_cast<std::uint8_t>(c)});
}

void MemoryConsole::Click(int column, int row) { input_.push_back({InputKind::Press, 0, column, row}); }

void MemoryConsole::Wheel(InputKind direction) { input_.push_back({direction}); }

// The text keeps its trailing blanks and is always kColumns bytes long, in the model's own
// character codes and without attributes.
std::string MemoryConsole::RowText(int row) const {
    std::string text;
    for (int column = 1; column <= Screen::kColumns; ++column) {
        text += static_cast<char>(View().At(column, row).ch);
    }
    return text;
}

InputEvent MemoryConsole::NextEvent() {
    // A script that runs out ends every loop: Esc for the editor, then Enter.
    if (input_.empty()) {
        starved_ = true;
        return {InputKind::Key, 27};
    }
    // Copied before pop_front, which destroys the element that front refers to.
    const InputEvent event = input_.front();
    input_.pop_front();
    return event;
}

std::uint8_t MemoryConsole::NextKeyByte() {
    for (;;) {
        // Mouse events met while a key is wanted are used up and lost. The loop still ends when
        // only those are left, because an empty script yields a key.
        const InputEvent event = NextEvent();
        if (event.kind == InputKind::Key) return event.key;
    }
}

void MemoryConsole::Bell() { Note("Bell()"); }

void MemoryConsole::InitConsole() {
    // The note comes before the work, here and below, so anything noted during the call follows
    // it.
    Note("InitConsole()");
    ModelConsole::InitConsole();
}
std::uint8_t MemoryConsole::GetAttribute() {
    Note("GetAttribute()");
    return ModelConsole::GetAttribute();
}
void MemoryConsole::SetAttribute(unsigned attribute) {
    Note("SetAttribute(" + std::to_string(attribute) + ")");
    ModelConsole::SetAttribute(attribute);
}
void MemoryConsole::ClearScreen() {
    Note("ClearScreen()");
    ModelConsole::ClearScreen();
}
void MemoryConsole::GotoXY(int column, int row) {
    Note("GotoXY(" + std::to_string(column) + "," + std::to_string(row) + ")");
    ModelConsole::GotoXY(column, row);
}
void MemoryConsole::WriteText(const char* text) {
    // The text goes into a std::string, so it must not be null.
    Note(std::string("WriteText(") + text + ")");
    ModelConsole::WriteText(text);
}
std::uint8_t MemoryConsole::ReadKey() {
    // An extended key takes two calls, and so leaves two notes.
    Note("ReadKey()");
    return ModelConsole::ReadKey();
}
std::uint8_t MemoryConsole::ReadKeyEcho() {
    Note("ReadKeyEcho()");
    return ModelConsole::ReadKeyEcho();
}
void MemoryConsole::ReadLine(unsigned char* buffer) {
    // The caller must set buffer[0] first: it is the capacity, and ModelConsole takes at most one
    // character fewer. With 80 the note reads ReadLine(80) and up to 79 characters are stored.
    Note("ReadLine(" + std::to_string(buffer[0]) + ")");
    ModelConsole::ReadLine(buffer);
}
InputEvent MemoryConsole::ReadEvent() {
    Note("ReadEvent()");
    return ModelConsole::ReadEvent();
}
void MemoryConsole::HideCursor() {
    Note("HideCursor()");
    ModelConsole::HideCursor();
}
CursorShape MemoryConsole::GetCursorShape() {
    Note("GetCursorShape()");
    return ModelConsole::GetCursorShape();
}
void MemoryConsole::SetCursorShape(CursorShape shape) {
    Note("SetCursorShape(" + std::to_string(shape.first) + "," + std::to_string(shape.last) + ")");
    ModelConsole::SetCursorShape(shape);
}
void MemoryConsole::ShowNormalCursor() {
    Note("ShowNormalCursor()");
    ModelConsole::ShowNormalCursor();
}
bool MemoryConsole::BeginFullScreen() {
    Note("BeginFullScreen()");
    return ModelConsole::BeginFullScreen();
}
void MemoryConsole::EndFullScreen() {
    Note("EndFullScreen()");
    ModelConsole::EndFullScreen();
}
bool MemoryConsole::CheckFullScreen() {
    Note("CheckFullScreen()");
    return ModelConsole::CheckFullScreen();
}
int MemoryConsole::OutputError() {
    Note("OutputError()");
    // Answered from outputError_ directly, without asking ModelConsole.
    return outputError_;
}

}  // namespace tintlab
