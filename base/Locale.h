// The user's locale as the terminal is concerned: whether it speaks UTF-8,
// and its characters read a byte at a time. Decisions from plain values;
// only TerminalConsole reads the environment and sets the locale.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tintlab {

// Whether a codeset name is UTF-8: "UTF-8", "utf8", "UTF8", "utf-8", in any
// case, with or without the '-' (or a '_').
bool IsUtf8Codeset(std::string_view codeset);

struct LocaleFacts {
    // LC_ALL, LC_CTYPE and LANG; null where unset.
    const char* lcAll = nullptr;
    const char* lcCtype = nullptr;
    const char* lang = nullptr;
    // nl_langinfo(CODESET) with the user's locale set; null where that
    // locale is not installed here.
    const char* codeset = nullptr;
};

// The name of the user's character locale: the first of LC_ALL, LC_CTYPE
// and LANG that is set and not empty; "" where none is.
std::string_view LocaleName(const LocaleFacts& facts);

// Whether the terminal speaks UTF-8: the installed locale's codeset, else
// the codeset part of the locale's name ("en_US.UTF-8", "C.utf8",
// "de_DE.utf-8@euro"; a name that is only a codeset, as macOS's "UTF-8",
// counts as one). A locale that is not installed still says what the
// terminal speaks.
bool LocaleIsUtf8(const LocaleFacts& facts);

// Takes UTF-8 a byte at a time and gives whole characters. Only the
// shortest forms of U+0000 to U+10FFFF, surrogates excepted, are
// characters; a byte that cannot go on with a character drops what was
// read of it and is taken afresh.
class Utf8Reader {
public:
    enum class Result : std::uint8_t { Pending, Character, Dropped };

    Result Take(std::uint8_t byte);
    // Forgets a character begun but not finished.
    void Drop() { length_ = 0; }
    bool Partial() const { return length_ > 0 && length_ < needed_; }

    // The character and its bytes, after Take gave Character.
    char32_t Character() const { return character_; }
    std::string_view Bytes() const { return {bytes_.data(), length_}; }

private:
    Result Start(std::uint8_t byte);

    std::array<char, 4> bytes_{};
    std::uint8_t length_ = 0;
    std::uint8_t needed_ = 0;
    std::uint8_t low_ = 0x80;  // the range of the next continuation byte
    std::uint8_t high_ = 0xBF;
    char32_t character_ = 0;
};

}  // namespace tintlab
