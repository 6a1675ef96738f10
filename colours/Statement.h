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

// Whether ReadStatementLine could take the line of length bytes: its first
// word (after the whitespace of the C scanning routines) must begin with the
// keyword's first letter, C or c. A reader passes over every other line
// without copying it.
inline bool MayBeStatementLine(const char* line, std::size_t length) {
    std::size_t i = 0;
    while (i < length && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r'))) ++i;
    return i < length && (line[i] == 'C' || line[i] == 'c');
}

// Reads one line of a configuration file. Declines it (false, the set
// untouched) unless its first word is the keyword; otherwise stores the
// numbers that follow into the slots, sets the variant and says true.
bool ReadStatementLine(const char* line, ColourSet& colours);

}  // namespace tintlab
