// The Colors statement: written from a colour set, read from a line of a
// configuration file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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
    std::size_t i = 0;
    while (i < length && IsScanSpace(line[i])) ++i;
    if (length - i < 6) return false;
    // The six bytes at once, as two words. Each keyword byte is a letter: a
    // byte with the case bit set equals it exactly where it is that letter
    // in either case.
    constexpr char kKeyword[] = "colors";
    std::uint32_t head = 0;
    std::uint16_t tail = 0;
    std::uint32_t keywordHead = 0;
    std::uint16_t keywordTail = 0;
    std::memcpy(&head, line + i, 4);
    std::memcpy(&tail, line + i + 4, 2);
    std::memcpy(&keywordHead, kKeyword, 4);
    std::memcpy(&keywordTail, kKeyword + 4, 2);
    if ((head | 0x20202020u) != keywordHead || (tail | 0x2020u) != keywordTail) return false;
    i += 6;
    return i == length || line[i] == '\0' || IsScanSpace(line[i]);
}

// Reads one line of a configuration file. Declines it (false, the set
// untouched) unless its first word is the keyword; otherwise stores the
// numbers that follow into the slots, sets the variant and says true.
bool ReadStatementLine(const char* line, ColourSet& colours);

}  // namespace tintlab
