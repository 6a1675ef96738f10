/*
 * Follows text input from the environment to whole characters: which codeset names mean UTF-8,
 * which locale name a set of facts selects, and how a stream of bytes is cut into characters. Each
 * test walks a table and puts the case into its failure message, so one wrong row does not hide
 * the others. The locale facts come from the table, and Read starts a new reader for each string,
 * so no case depends on an earlier one.
 */
#include "base/Locale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tintlab {
namespace {

// Letter case, a hyphen and an underscore make no difference, but the rest must match to the end:
// "Utf_8" counts, "utf8x" and "UTF" do not.
TEST(Locale, Utf8Codeset) {
    struct Case {
        const char* codeset;
        bool utf8;
    };
    // clang-format off
    const Case cases[] = {
        {"UTF-8", true},           {"utf8", true},         {"utf-8", true},    {"UTF8", true},  {"Utf_8", true},
        {"ANSI_X3.4-1968", false}, {"ISO-8859-1", false}, {"UTF-16", false}, {"utf8x", false}, {"UTF", false},
        {"", false},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(IsUtf8Codeset(c.codeset), c.utf8) << '"' << c.codeset << '"';
}

// The first variable that is neither null nor empty wins, even when a later one names UTF-8:
// LC_ALL "C" hides "en_US.UTF-8" in both others.
TEST(Locale, FirstOfLcAllLcCtypeAndLangDecides) {
    struct Case {
        // Filled in the order LC_ALL, LC_CTYPE, LANG, then the installed locale's codeset; with a
        // null there, the name alone decides.
        LocaleFacts facts;
        const char* name;
        bool utf8;
    };
    // clang-format off
    const Case cases[] = {
        {{nullptr, nullptr, nullptr, nullptr}, "", false},
        {{nullptr, nullptr, "en_US.UTF-8", nullptr}, "en_US.UTF-8", true},
        {{nullptr, nullptr, "C.utf8", nullptr}, "C.utf8", true},
        {{nullptr, nullptr, "de_DE.utf-8@euro", nullptr}, "de_DE.utf-8@euro", true},
        {{nullptr, "UTF-8", "C", nullptr}, "UTF-8", true},  // macOS sets LC_CTYPE to the codeset alone
        {{nullptr, nullptr, "en_US", nullptr}, "en_US", false},
        {{nullptr, nullptr, "de_DE.ISO-8859-1", nullptr}, "de_DE.ISO-8859-1", false},
        {{nullptr, nullptr, "POSIX", nullptr}, "POSIX", false},
        {{nullptr, nullptr, "utf8.C", nullptr}, "utf8.C", false},  // the codeset is what follows the dot
        {{"C", "en_US.UTF-8", "en_US.UTF-8", nullptr}, "C", false},
        {{"en_GB.UTF8", "C", "C", nullptr}, "en_GB.UTF8", true},
        {{"", "C.UTF-8", "C", nullptr}, "C.UTF-8", true},   // empty counts as unset
        {{"", "", "fr_FR.UTF-8", nullptr}, "fr_FR.UTF-8", true},
        {{nullptr, "C", "en_US.UTF-8", nullptr}, "C", false},
        // The installed locale's codeset decides over its name.
        {{nullptr, nullptr, "en_US", "UTF-8"}, "en_US", true},
        {{nullptr, nullptr, "xx_XX.UTF-8", "ANSI_X3.4-1968"}, "xx_XX.UTF-8", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Adding a null char pointer to a std::string is undefined, so each unset variable gets a
        // word of its own.
        const std::string where = std::string("LC_ALL=") + (c.facts.lcAll ? c.facts.lcAll : "(unset)") +
                                  " LC_CTYPE=" + (c.facts.lcCtype ? c.facts.lcCtype : "(unset)") +
                                  " LANG=" + (c.facts.lang ? c.facts.lang : "(unset)");
        EXPECT_EQ(LocaleName(c.facts), c.name) << where;
        EXPECT_EQ(LocaleIsUtf8(c.facts), c.utf8) << where;
    }
}

// What the reader makes of bytes: each character with its bytes, "-" for a
// dropped byte; a partial character at the end is left out.
std::vector<std::string> Read(const std::string& bytes) {
    // One reader serves the whole string, because a character's bytes arrive in separate Take
    // calls.
    Utf8Reader reader;
    std::vector<std::string> out;
    for (const char b : bytes) {
        switch (reader.Take(static_cast<std::uint8_t>(b))) {
        case Utf8Reader::Result::Pending: break;
        case Utf8Reader::Result::Character: out.emplace_back(reader.Bytes()); break;
        case Utf8Reader::Result::Dropped: out.emplace_back("-"); break;
        }
    }
    return out;
}

// A byte that cannot continue a character is judged again as a first byte. In ED A0 80 the ED goes
// unmarked, then A0 and 80 are each dropped as lone continuations, hence two marks for three
// bytes.
TEST(Locale, Utf8ReaderTakesWholeCharactersAndDropsMalformedBytes) {
    struct Case {
        const char* name;
        // A literal is split where a hex digit follows an escape, since "\xC3a" would be read as
        // one escape.
        std::string bytes;
        std::vector<std::string> read;
    };
    // clang-format off
    const Case cases[] = {
        {"ASCII", "ab", {"a", "b"}},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}},
        {"the edges of each length", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         {"\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF"}},
        {"a continuation byte alone", "\x80" "a\xBF", {"-", "a", "-"}},
        // A lead byte that finds no continuation is dropped without a mark.
        {"overlong forms", "\xC0\xAF\xC1\xBF\xE0\x9F\xBF\xF0\x8F\xBF\xBF", {"-", "-", "-", "-", "-", "-", "-", "-", "-"}},
        {"surrogates", "\xED\xA0\x80", {"-", "-"}},
        {"past U+10FFFF", "\xF4\x90\x80\x80\xF5\x80", {"-", "-", "-", "-", "-"}},
        {"a byte that breaks a character is taken afresh", "\xC3" "a\xE2\x82" "b\xE2\xC3\xA9", {"a", "b", "\xC3\xA9"}},
        {"Latin-1 typed into a UTF-8 locale", "caf\xE9", {"c", "a", "f"}},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(Read(c.bytes), c.read) << c.name;
}

}  // namespace
}  // namespace tintlab
