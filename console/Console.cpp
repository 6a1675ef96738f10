#include "console/Console.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace tintlab {

namespace {
Console* active = nullptr;
}

void UseConsole(Console& console) { active = &console; }
const TargetProfile& ConsoleProfile() { return active->Profile(); }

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

void WriteErrorLine(const char* line) {
#if defined(_WIN32)
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    wchar_t wide[1024];
    const int length = MultiByteToWideChar(CP_UTF8, 0, line, -1, wide, static_cast<int>(std::size(wide)) - 2);
    if (error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode) && length > 0) {
        // The zero's place takes the line break.
        wide[length - 1] = L'\r';
        wide[length] = L'\n';
        DWORD written = 0;
        std::fflush(stderr);
        if (WriteConsoleW(error, wide, static_cast<DWORD>(length + 1), &written, nullptr)) return;
    }
#endif
    std::fprintf(stderr, "%s\n", line);
}

}  // namespace tintlab
