/*
 * Copies a path byte by byte into the caller's buffer, escaping as it goes, and stops early enough
 * to leave room for the terminator.
 */
#include "driver/ShowPath.h"

#include <cstdio>
#include <cstring>

namespace tintlab {

void ShowPath(const char* path, char* shown, std::size_t size) {
    if (size == 0) return;
    std::size_t n = 0;
    std::size_t taken = 0;
    // An escape needs four bytes and snprintf's terminator a fifth. A long plain path in a 10-byte
    // buffer gives five characters, then the dots.
    for (; path[taken] != '\0' && taken < kShownPathLongest && n + 5 < size; ++taken) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters.
        const auto byte = static_cast<unsigned char>(path[taken]);
        if (byte < 0x20 || byte == 0x7F) {
            n += static_cast<std::size_t>(std::snprintf(shown + n, size - n, "\\x%02X", byte));
        } else {
            shown[n++] = static_cast<char>(byte);
        }
    }
    if (path[taken] != '\0' && n + 4 < size) {
        std::memcpy(shown + n, "...", 3);
        n += 3;
    }
    shown[n] = '\0';
}

}  // namespace tintlab
