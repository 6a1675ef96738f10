#include "colours/save/HomeName.h"

#include <gtest/gtest.h>

#include <string>

namespace tintlab {
namespace {

// The password database of the tests: the current user is "me".
const char* FindHome(std::string_view user) {
    if (user.empty() || user == "me") return "/home/me";
    if (user == "bob") return "/srv/bob";
    if (user == "root") return "/";
    return nullptr;
}

const char* NoEntries(std::string_view) { return nullptr; }

TEST(ExpandHomeName, TakesATildePrefixAsAShellDoes) {
    const struct {
        const char* typed;
        const char* home;  // nullptr: HOME is not set
        FindHomeDirectory find;
        HomeNameResult result;
        const char* expected;
    } cases[] = {
        {"~/binkley.cfg", "/tmp/h", FindHome, HomeNameResult::Expanded, "/tmp/h/binkley.cfg"},
        {"~", "/tmp/h", FindHome, HomeNameResult::Expanded, "/tmp/h"},
        {"~/", "/tmp/h/", FindHome, HomeNameResult::Expanded, "/tmp/h//"},
        {"~/a/~/b", "/tmp/h", FindHome, HomeNameResult::Expanded, "/tmp/h/a/~/b"},
        // HOME unset: the current user's entry; unset with no entry: an error.
        {"~/x", nullptr, FindHome, HomeNameResult::Expanded, "/home/me/x"},
        {"~/x", nullptr, NoEntries, HomeNameResult::NoHome, ""},
        // An empty HOME stands for nothing, as in a shell.
        {"~/x", "", FindHome, HomeNameResult::Expanded, "/x"},
        // ~user: the entry of that user, whatever HOME says.
        {"~bob/binkley.cfg", "/tmp/h", FindHome, HomeNameResult::Expanded, "/srv/bob/binkley.cfg"},
        {"~bob", "/tmp/h", FindHome, HomeNameResult::Expanded, "/srv/bob"},
        {"~me/x", "/tmp/h", FindHome, HomeNameResult::Expanded, "/home/me/x"},
        {"~root/x", "/tmp/h", FindHome, HomeNameResult::Expanded, "//x"},
        // An unknown user, and a tilde anywhere but first: as typed.
        {"~nobody-here/x", "/tmp/h", FindHome, HomeNameResult::AsTyped, "~nobody-here/x"},
        {"~nobody-here", nullptr, NoEntries, HomeNameResult::AsTyped, "~nobody-here"},
        {"a~/b", "/tmp/h", FindHome, HomeNameResult::AsTyped, "a~/b"},
        {"binkley.cfg~", "/tmp/h", FindHome, HomeNameResult::AsTyped, "binkley.cfg~"},
        {"./~/x", "/tmp/h", FindHome, HomeNameResult::AsTyped, "./~/x"},
        {" ~/x", "/tmp/h", FindHome, HomeNameResult::AsTyped, " ~/x"},
        {"", "/tmp/h", FindHome, HomeNameResult::AsTyped, ""},
    };
    for (const auto& c : cases) {
        char out[64] = "untouched";
        EXPECT_EQ(ExpandHomeName(c.typed, c.home, c.find, out, sizeof out), c.result) << c.typed;
        if (c.result != HomeNameResult::NoHome) {
            EXPECT_STREQ(out, c.expected) << c.typed;
        }
    }
}

TEST(ExpandHomeName, SaysWhenTheNameDoesNotFit) {
    const std::string home(40, 'h');
    char out[48];
    // 40 + 7 characters and the terminator fit exactly; one more does not.
    EXPECT_EQ(ExpandHomeName("~/abcdef", home.c_str(), FindHome, out, sizeof out), HomeNameResult::Expanded);
    EXPECT_EQ(out, home + "/abcdef");
    EXPECT_EQ(ExpandHomeName("~/abcdefg", home.c_str(), FindHome, out, sizeof out), HomeNameResult::TooLong);
    EXPECT_EQ(ExpandHomeName(std::string(48, 'x').c_str(), nullptr, FindHome, out, sizeof out),
              HomeNameResult::TooLong);
}

}  // namespace
}  // namespace tintlab
