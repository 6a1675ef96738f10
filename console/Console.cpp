#include "console/Console.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace tintlab {

void WriteFormatted(Console& console, const char* format, ...) {
    // Longest text formatted here: a status line with a 32-bit value twice.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    console.WriteText(text);
}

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
