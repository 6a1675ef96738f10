/*
 * Sorts the command line into a form that tells the caller how to go on, by the argument count
 * first and, for a single argument, by its text. Only the two switches and the number lists change
 * the colour set. The caller fills the set beforehand, since slots not given on the command line
 * keep what they held.
 */
#include "app/Arguments.h"

#include <cstring>

#include "colours/Statement.h"

namespace tintlab {

std::uint32_t ConvertNumber(const char* text, const TargetProfile& profile) {
    const char* p = text;
    // The NUL must not count as whitespace: strchr finds the terminator too.
    while (*p != '\0' && std::strchr(profile.numberWhitespace, *p) != nullptr) ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    // Unsigned arithmetic, so that a numeral past 32 bits wraps as defined.
    std::uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<std::uint32_t>(*p - '0');
    // Negation is modulo 2^32: "-1" becomes 0xFFFFFFFF, which a 16-bit slot mask cuts to 65535.
    if (negative) value = 0u - value;
    return value & profile.slotMask;
}

ArgumentForm ExamineArguments(int argc, const char* const* argv, ColourSet& colours,
                              const TargetProfile& profile) {
    const int count = argc > 0 ? argc - 1 : 0;
    if (count == 0) return ArgumentForm::None;
    if (count == 1) {
        const char* arg = argv[1];
        if (std::strchr(arg, '?') != nullptr) return ArgumentForm::Help;
        if (EqualIgnoringCase(arg, "/XE1")) {
            colours.variant = LayoutVariant::XeR1;
            return ArgumentForm::XeR1Switch;
        }
        if (EqualIgnoringCase(arg, "/XE5")) {
            colours.variant = LayoutVariant::XeR5;
            return ArgumentForm::XeR5Switch;
        }
        return ArgumentForm::ConfigFile;
    }

    LayoutVariant variant;
    // The count is settled before any slot is written, so an ignored count leaves the set
    // untouched; 8 numbers replace slots 0 to 7 only.
    switch (count) {
    case 8: variant = LayoutVariant::Bt260; break;
    case 10: variant = LayoutVariant::XeR1; break;
    case 12: variant = LayoutVariant::XeR5; break;
    default: return ArgumentForm::Ignored;
    }
    for (int k = 1; k <= count; ++k) {
        colours.slots[static_cast<std::size_t>(k - 1)] = static_cast<Slot>(ConvertNumber(argv[k], profile));
    }
    colours.variant = variant;
    return ArgumentForm::Numbers;
}

}  // namespace tintlab
