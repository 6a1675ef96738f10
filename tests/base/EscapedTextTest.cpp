#include "base/EscapedText.h"

#include <gtest/gtest.h>

#include <string>

namespace tintlab {
namespace {

std::string Shown(const std::string& text) {
    char shown[kEscapedTextSize];
    EscapeText(text.c_str(), shown, sizeof shown);
    return shown;
}

TEST(EscapeText, ControlCharactersBecomeHexAndTheRestStays) {
    // clang-format off
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"binkley.cfg", "binkley.cfg"},
        {"", ""},
        {"x\x1b]0;t\a", "x\\x1B]0;t\\x07"},
        {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
        {"del\x7f", "del\\x7F"},
        // UTF-8 stays, C1 controls do not: UTF-8 encoded, or raw as 8-bit
        // terminals read them (CSI is 0x9B).
        {"caf\xC3\xA9 \xE2\x94\x80 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x94\x80 \xF0\x9F\x98\x80"},
        {"\xC2\x9B" "2J", "\\xC2\\x9B2J"},
        {"\xC2\x80" "a" "\xC2\x9F" "b", "\\xC2\\x80a\\xC2\\x9Fb"},  // the first and last C1 control
        {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},
        {"\x9B" "2J\x9D", "\\x9B2J\\x9D"},
        // Other bytes outside UTF-8 (Latin-1 letters, broken sequences) stay.
        {"caf\xE9", "caf\xE9"},
        {"\xE2\xA0", "\xE2\xA0"},
        {"\xE2\x94", "\xE2\\x94"},
        {"\xC0\x9B", "\xC0\\x9B"},
        // Overlong forms, surrogates and values past U+10FFFF are no UTF-8:
        // their C1 continuation bytes are escaped.
        {"\xE0\x80\x9B", "\xE0\\x80\\x9B"},
        {"\xED\xA0\x80", "\xED\xA0\\x80"},
        {"\xF4\x90\x80\x80", "\xF4\\x90\\x80\\x80"},
        {"\xF0\x9F\x98", "\xF0\\x9F\\x98"},
        {std::string(200, 'a'), std::string(200, 'a')},
        {std::string(201, 'a'), std::string(200, 'a') + "..."},
        {std::string(300, '\x1b'), [] {
             std::string s;
             for (int i = 0; i < 200; ++i) s += "\\x1B";
             return s + "...";
         }()},
        // A sequence is never cut in two at the limit.
        {std::string(199, 'a') + "\xC3\xA9", std::string(199, 'a') + "..."},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(Shown(c.text), c.shown) << c.text.substr(0, 40);
    }
}

TEST(EscapeText, ASmallBufferCutsShortButStaysTerminated) {
    char shown[8];
    EscapeText("\x1b\x1b\x1b", shown, sizeof shown);
    EXPECT_STREQ(shown, "\\x1B...");
    EscapeText("abc", shown, sizeof shown);
    EXPECT_STREQ(shown, "abc");
    EscapeText("abcdefgh", shown, sizeof shown);
    EXPECT_STREQ(shown, "abcd...");
}

}  // namespace
}  // namespace tintlab
