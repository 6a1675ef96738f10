#include "console/Console.h"

#include <cstdarg>
#include <cstdio>

namespace tintlab {

namespace {
Console* active = nullptr;
}

void UseConsole(Console& console) { active = &console; }
Console& ActiveConsole() { return *active; }

void InitConsole() { active->InitConsole(); }
std::uint8_t GetAttribute() { return active->GetAttribute(); }
void SetAttribute(unsigned attribute) { active->SetAttribute(attribute); }
void ClearScreen() { active->ClearScreen(); }
void GotoXY(int column, int row) { active->GotoXY(column, row); }
void WriteText(const char* text) { active->WriteText(text); }
void WriteTypedText(const char* text) { active->WriteTypedText(text); }

void WriteFormatted(const char* format, ...) {
    // Longest text formatted here: a status line with a 32-bit value twice.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    active->WriteText(text);
}

std::uint8_t ReadKey() { return active->ReadKey(); }
std::uint8_t ReadKeyEcho() { return active->ReadKeyEcho(); }
void ReadLine(unsigned char* buffer) { active->ReadLine(buffer); }
InputEvent ReadEvent() { return active->ReadEvent(); }
void HideCursor() { active->HideCursor(); }
CursorShape GetCursorShape() { return active->GetCursorShape(); }
void SetCursorShape(CursorShape shape) { active->SetCursorShape(shape); }
void ShowNormalCursor() { active->ShowNormalCursor(); }
bool BeginFullScreen() { return active->BeginFullScreen(); }
void EndFullScreen() { active->EndFullScreen(); }
bool CheckFullScreen() { return active->CheckFullScreen(); }
int OutputError() { return active->OutputError(); }

}  // namespace tintlab
