#include "colours/Statement.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tintlab {

namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool EqualIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (AsciiLower(*a) != AsciiLower(*b)) return false;
    }
    return *a == *b;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* SkipSpace(const char* p) {
    while (IsScanSpace(*p)) ++p;
    return p;
}

// One unsigned decimal number as "%u" takes it: an optional sign, then at
// least one digit, up to the first non-digit. A numeral too large for the
// slot wraps modulo the slot's width, and "-" gives the two's complement of
// the number at that width ("-1" is the slot's largest value). A sign not
// followed by a digit, or no digit at all, converts nothing.
bool ScanNumber(const char*& p, Slot& value) {
    const char* q = p;
    const bool negative = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    if (!IsDigit(*q)) return false;
    std::uint32_t number = 0;
    for (; IsDigit(*q); ++q) number = number * 10u + static_cast<std::uint32_t>(*q - '0');
    if (negative) number = 0u - number;
    value = static_cast<Slot>(number);
    p = q;
    return true;
}

}  // namespace

StatementText FormatStatement(const ColourSet& colours) {
    StatementText statement{};
    const auto& s = colours.slots;
    char* out = statement.text;
    const char* const end = statement.text + sizeof statement.text;
    // Every piece fits: twelve numbers of at most ten digits are the capacity.
    out += std::snprintf(out, static_cast<std::size_t>(end - out), "Colors %u %u %u %u %u %u %u %u",
                         unsigned{s[0]}, unsigned{s[1]}, unsigned{s[2]}, unsigned{s[3]}, unsigned{s[4]},
                         unsigned{s[5]}, unsigned{s[6]}, unsigned{s[7]});
    if (colours.variant != LayoutVariant::Bt260) {
        out += std::snprintf(out, static_cast<std::size_t>(end - out), " %u %u", unsigned{s[8]}, unsigned{s[9]});
    }
    if (colours.variant == LayoutVariant::XeR5) {
        std::snprintf(out, static_cast<std::size_t>(end - out), " %u %u", unsigned{s[10]}, unsigned{s[11]});
    }
    return statement;
}

bool ReadStatementLine(const char* line, ColourSet& colours) {
    if (!IsStatementLine(line, std::strlen(line))) return false;
    // The keyword counts as the first item converted; then up to twelve
    // numbers, separated by any whitespace, until the first non-number.
    unsigned items = 1;
    const char* p = SkipSpace(line);
    while (*p != '\0' && !IsScanSpace(*p)) ++p;
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
        p = SkipSpace(p);
        Slot value = 0;
        if (!ScanNumber(p, value)) break;
        colours.slots[slot] = value;
        ++items;
    }
    switch (items) {
    case 11: colours.variant = LayoutVariant::XeR1; break;
    case 13: colours.variant = LayoutVariant::XeR5; break;
    default: colours.variant = LayoutVariant::Bt260; break;
    }
    return true;
}

}  // namespace tintlab
