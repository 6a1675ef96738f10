// The console's line input on the screen model: what is taken into the
// buffer, what the echo shows, and when the bell rings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/ScriptedConsole.h"

namespace tintlab {
namespace {

// Its 26 characters leave 54 cells on a row of 80, the number the wrap test counts on, so a prompt
// of another length moves the wrap. It ends in a blank, which Read trims when nothing is echoed
// behind it, so the expected rows need some echo.
const std::string kPrompt = "Please enter a file name: ";
const std::string kBackspace = "\b";
// The length is given because the key begins with a zero byte: built from the pointer alone, the
// string would end there and be empty.
const std::string kLeft = std::string("\0K", 2);
const std::string kHome = std::string("\0G", 2);

std::string Times(int count, const std::string& text) {
    std::string all;
    for (int i = 0; i < count; ++i) all += text;
    return all;
}

struct Line {
    std::string text;  // the bytes taken
    int count;         // byte 1 of the buffer
    std::string row1;  // the prompt's row and the one below, trailing blanks removed
    std::string row2;
    long bells;
};

// Runs one input on a fresh console, the prompt at the left of row 7, and gathers what the tests
// compare. The default capacity of 58 takes 57 characters.
Line Read(bool utf8, const std::string& keys, int capacity = 58) {
    ScriptedConsole console(kTargetProfile);
    console.SetUtf8Input(utf8);
    console.GotoXY(1, 7);
    console.WriteText(kPrompt.c_str());
    console.Type(std::string_view(keys));
    // Enter is queued with the keys before ReadLine starts, since nothing here can type once it
    // runs.
    console.Type("\r");
    unsigned char buffer[kReadLineBufferSize] = {};
    // The first byte carries the capacity in; the count comes back in the second and the text from
    // the third. A capacity above 255 would lose its high bits in the cast.
    buffer[0] = static_cast<unsigned char>(capacity);
    console.ReadLine(buffer);
    EXPECT_FALSE(console.Starved());
    auto trimmed = [&](int row) {
        std::string text = console.RowText(row);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    };
    const auto& log = console.Log();
    // The text is read up to its first zero byte and the count separately from byte 1, so a test
    // that compares both notices when they disagree.
    return {std::string(reinterpret_cast<const char*>(buffer + 2)), buffer[1], trimmed(7), trimmed(8),
            static_cast<long>(std::count(log.begin(), log.end(), "Bell()"))};
}

struct Case {
    const char* name;
    bool utf8;
    std::string keys;
    std::string text;  // taken; the count byte is its length
    std::string echo;  // behind the prompt, code page 437
};

// The same keys can leave different lines. "caf", C3 A9 and a Backspace leave "caf" and C3 outside
// UTF-8, where one byte is erased, but "caf" in UTF-8, where the pair goes as one character.
TEST(ReadLine, TakesCharactersAndErasesThemWhole) {
    // clang-format off
    const Case cases[] = {
        {"letters", false, "abc", "abc", "abc"},
        {"Backspace and Left erase the last", false, "abcd" + kBackspace + kLeft + "x", "abx", "abx"},
        {"erasing past the start", false, "a" + Times(3, kBackspace) + "b", "b", "b"},
        {"other extended keys and controls are not taken", false, "a" + kHome + "\t\x03\x1a" + "b", "ab", "ab"},
        {"bytes are characters outside UTF-8", false, "caf\xC3\xA9" + kBackspace, "caf\xC3", "caf\xC3"},
        {"UTF-8: one character, its glyph", true, "caf\xC3\xA9", "caf\xC3\xA9", "caf\x82"},
        {"UTF-8: Backspace erases a character whole", true, "caf\xC3\xA9" + kBackspace + "e", "cafe", "cafe"},
        {"UTF-8: Left too", true, "\xC3\xBC\xE2\x82\xAC" + kLeft + kLeft + "x", "x", "x"},
        {"UTF-8: code page 437 glyphs", true, "\xC2\xA3\xC3\x9F\xE2\x99\xA5\xE2\x80\xA2", "\xC2\xA3\xC3\x9F\xE2\x99\xA5\xE2\x80\xA2",
         "\x9C\xE1\x03\x07"},
        {"UTF-8: a character without a glyph takes one cell", true, "a\xE2\x82\xAC\xE6\x97\xA5\xF0\x9F\x98\x80" "b",
         "a\xE2\x82\xAC\xE6\x97\xA5\xF0\x9F\x98\x80" "b", "a\xFE\xFE\xFE" "b"},
        {"UTF-8: erasing a four-byte character", true, "a\xF0\x9F\x98\x80" + kBackspace, "a", "a"},
        {"UTF-8: malformed bytes are not taken", true, "a\x80\xBF\xC0\xAF\xED\xA0\x80\xF5" "b", "ab", "ab"},
        {"UTF-8: a byte that breaks a character is taken", true, "caf\xE9" "e", "cafe", "cafe"},
        {"UTF-8: a character cut by Backspace", true, "ab\xC3" + kBackspace + "c", "ac", "ac"},
        {"UTF-8: a character cut by a key", true, "a\xE2\x82" + kHome + "\xAC" "b", "ab", "ab"},
        {"UTF-8: C1 controls are not taken", true, "a\xC2\x80\xC2\x85\xC2\x9B\xC2\x9F" "b", "ab", "ab"},
        {"UTF-8: a character cut by Enter", true, "ab\xC3", "ab", "ab"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Line line = Read(c.utf8, c.keys);
        EXPECT_EQ(line.text, c.text) << c.name;
        EXPECT_EQ(line.count, static_cast<int>(c.text.size())) << c.name << ": the count byte counts bytes";
        // The buffer keeps the typed bytes while the row shows glyphs: C3 A9 in the text is the
        // single cell 82 here.
        EXPECT_EQ(line.row1, kPrompt + c.echo) << c.name;
        EXPECT_EQ(line.row2, "") << c.name;
        // Ignored keys, malformed bytes and erasing at the start of the line ring nothing, and no
        // line here comes near the 57 characters that fit.
        EXPECT_EQ(line.bells, 0) << c.name;
    }
}

TEST(ReadLine, ErasesAcrossTheRowWrap) {
    // 54 characters fill the prompt's row; the 55th and 56th go on below.
    const std::string e = "\xC3\xA9";
    Line line = Read(true, Times(56, e));
    EXPECT_EQ(line.row1, kPrompt + Times(54, "\x82"));
    EXPECT_EQ(line.row2, "\x82\x82");
    // Two Backspaces empty the lower row and the third goes back over the wrap to column 80 of the
    // prompt's row. That leaves 53 characters, and the "x" becomes the 54th, in that last column.
    line = Read(true, Times(56, e) + Times(3, kBackspace) + "x");
    EXPECT_EQ(line.text, Times(53, e) + "x");
    EXPECT_EQ(line.row1, kPrompt + Times(53, "\x82") + "x");
    EXPECT_EQ(line.row2, "");
}

// Two limits are at work. A capacity of 58 takes 57 characters whatever their length in bytes, and
// the count byte sets the other: at 255, 63 characters of four bytes make 252, and a 64th would
// make 256.
TEST(ReadLine, AFullLineRingsTheBellForEachCharacterRefused) {
    struct Limit {
        const char* name;
        bool utf8;
        std::string keys;
        int capacity;
        std::string text;
        long bells;
    };
    const std::string a57 = Times(57, "a");
    const std::string e = "\xC3\xA9";
    const std::string smile = "\xF0\x9F\x98\x80";
    const Limit cases[] = {
        {"57 taken, none refused", false, a57, 58, a57, 0},
        {"the 58th", false, a57 + "Z", 58, a57, 1},
        {"six more", false, a57 + "ZZZZZZ", 58, a57, 6},
        {"erased, then room again", false, a57 + "Z" + kBackspace + "Y", 58, Times(56, "a") + "Y", 1},
        {"characters, not bytes, are counted", true, Times(57, e) + "Z", 58, Times(57, e), 1},
        {"57 of four bytes fit", true, Times(57, smile) + e, 58, Times(57, smile), 1},
        {"a malformed byte is not refused: not a character", true, a57 + "\x80", 58, a57, 0},
        {"the count byte holds at most 255 bytes", true, Times(64, smile), 255, Times(63, smile), 1},
    };
    for (const Limit& c : cases) {
        const Line line = Read(c.utf8, c.keys, c.capacity);
        EXPECT_EQ(line.text, c.text) << c.name;
        EXPECT_EQ(line.count, static_cast<int>(c.text.size())) << c.name;
        EXPECT_EQ(line.bells, c.bells) << c.name;
    }
}

}  // namespace
}  // namespace tintlab
