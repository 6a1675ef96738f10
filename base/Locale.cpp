/*
 * Recognises UTF-8 locales by codeset name and decodes UTF-8 as a small state machine.
 * LocaleIsUtf8 prefers the codeset it is given and otherwise cuts one out of the name that
 * LocaleName picks. Take checks each continuation byte against the range left by the byte before
 * it, and hands every other byte to Start.
 */
#include "base/Locale.h"

namespace tintlab {

bool IsUtf8Codeset(std::string_view codeset) {
    // Compared without case and without the '-' or '_' that some systems put in.
    constexpr std::string_view kWanted = "utf8";
    std::size_t matched = 0;
    for (const char c : codeset) {
        if (c == '-' || c == '_') continue;
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        // The size test comes first: in "utf88" the last 8 would otherwise index past kWanted.
        if (matched == kWanted.size() || lower != kWanted[matched]) return false;
        ++matched;
    }
    return matched == kWanted.size();
}

std::string_view LocaleName(const LocaleFacts& facts) {
    for (const char* name : {facts.lcAll, facts.lcCtype, facts.lang}) {
        if (name != nullptr && *name != '\0') return name;
    }
    return {};
}

bool LocaleIsUtf8(const LocaleFacts& facts) {
    if (facts.codeset != nullptr) return IsUtf8Codeset(facts.codeset);
    // language_TERRITORY.codeset@modifier
    std::string_view name = LocaleName(facts);
    // Without an '@', find gives npos and the whole name stays.
    name = name.substr(0, name.find('@'));
    const std::size_t dot = name.rfind('.');
    return IsUtf8Codeset(dot == std::string_view::npos ? name : name.substr(dot + 1));
}

Utf8Reader::Result Utf8Reader::Take(std::uint8_t byte) {
    if (!Partial()) return Start(byte);
    if (byte < low_ || byte > high_) {
        // The byte may begin a character itself: E2 then 41 gives Character for 'A', not Dropped.
        length_ = 0;
        return Start(byte);
    }
    bytes_[length_++] = static_cast<char>(byte);
    // E2 82 AC builds 0x2, 0x82, then 0x20AC.
    character_ = (character_ << 6) | (byte & 0x3Fu);
    // A range narrowed by Start holds for the second byte only.
    low_ = 0x80;
    high_ = 0xBF;
    if (length_ < needed_) return Result::Pending;
    return Result::Character;
}

Utf8Reader::Result Utf8Reader::Start(std::uint8_t byte) {
    bytes_[0] = static_cast<char>(byte);
    length_ = 1;
    low_ = 0x80;
    high_ = 0xBF;
    if (byte < 0x80) {
        needed_ = 1;
        character_ = byte;
        return Result::Character;
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
        needed_ = 2;
        character_ = byte & 0x1Fu;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        needed_ = 3;
        character_ = byte & 0x0Fu;
        if (byte == 0xE0) low_ = 0xA0;   // no overlong forms
        if (byte == 0xED) high_ = 0x9F;  // no surrogates
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        needed_ = 4;
        character_ = byte & 0x07u;
        // F0 8F BF BF would be U+FFFF, which fits in three bytes.
        if (byte == 0xF0) low_ = 0x90;
        if (byte == 0xF4) high_ = 0x8F;  // nothing above U+10FFFF
    } else {
        length_ = 0;  // a continuation byte alone, C0, C1 or F5 to FF
        return Result::Dropped;
    }
    return Result::Pending;
}

}  // namespace tintlab
