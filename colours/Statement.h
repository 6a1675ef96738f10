// The Colors statement: written from a colour set, read from a line of a
// configuration file.
#pragma once

#include <cstddef>

#include "colours/ColourSet.h"

namespace tintlab {

// Compares two texts, ignoring the case of the letters A to Z only (the
// program's keywords are plain ASCII; other bytes must match exactly).
bool EqualIgnoringCase(const char* a, const char* b);

// "Colors" and twelve numbers of up to ten digits, each behind a blank.
inline constexpr int kStatementCapacity = 6 + 12 * 11 + 1;

struct StatementText {
    char text[kStatementCapacity];
};

// The statement for the set: "Colors" and 8, 10 or 12 numbers by its
// variant, each at the slot's full width; no line break.
StatementText FormatStatement(const ColourSet& colours);

// The whitespace of the C scanning routines, the same on both targets.
inline bool IsScanSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether ReadStatementLine takes the line of length bytes (a NUL among
// them ends it): whether its first word is the keyword in any case. It
// looks at the line where it lies, and tells most lines by their first six
// bytes, so that a reader can pass over every other line at once.
inline bool IsStatementLine(const char* line, std::size_t length) {
    // Each is a letter: a byte with the case bit set equals one of them
    // exactly where it is that letter in either case.
    constexpr char kKeyword[] = "colors";
    constexpr std::size_t kLength = sizeof kKeyword - 1;
    std::size_t i = 0;
    while (i < length && IsScanSpace(line[i])) ++i;
    if (length - i < kLength) return false;
    unsigned differ = 0;
    for (std::size_t k = 0; k < kLength; ++k) differ |= static_cast<unsigned>((line[i + k] | 0x20) ^ kKeyword[k]);
    i += kLength;
    return differ == 0 && (i == length || line[i] == '\0' || IsScanSpace(line[i]));
}

// Reads one line of a configuration file. Declines it (false, the set
// untouched) unless its first word is the keyword; otherwise stores the
// numbers that follow into the slots, sets the variant and says true.
bool ReadStatementLine(const char* line, ColourSet& colours);

}  // namespace tintlab
