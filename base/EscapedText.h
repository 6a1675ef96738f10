// Outside text (a path from the command line, TERM) made safe to show in a
// message: no byte of it can move the cursor or change the terminal.
#pragma once

#include <cstddef>

namespace tintlab {

// The longest outside text shown whole; a longer one is cut short with "...".
inline constexpr std::size_t kEscapedTextLongest = 200;
// Room for the longest text with every byte written as \xNN, "..." and the end.
inline constexpr std::size_t kEscapedTextSize = 4 * kEscapedTextLongest + 4;

// Copies text into shown (of size bytes), control characters written as
// \xNN: C0 controls and DEL, and C1 controls both as raw bytes (0x80-0x9F
// outside a UTF-8 sequence, which 8-bit terminals obey) and UTF-8 encoded
// (U+0080-U+009F). Other UTF-8 sequences and other bytes stay as they are.
void EscapeText(const char* text, char* shown, std::size_t size);

}  // namespace tintlab
