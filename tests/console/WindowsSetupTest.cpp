// The Windows console's decisions: keys from console key events, the cursor
// size, the attribute shown, the changes to paint, and the editor's checks.
#include "console/WindowsSetup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/Glyphs.h"

namespace tintlab {
namespace {

// Takes just the bytes that count covers. A key that gives nothing becomes an empty vector.
std::vector<int> Bytes(const KeyBytes& key) { return std::vector<int>(key.bytes, key.bytes + key.count); }

// Keys with a character give one byte in code page 437, cursor and function keys a zero and a
// code. Capital H shows why the two must stay apart: its character is 72, the same number as Up's
// code, yet it comes without the zero. Under Alt a keypad digit gives nothing, because the
// composed character arrives with Alt's release, the one release here that yields a key. The grey
// keys are not part of that entry and work under Alt too.
TEST(TranslateKey, GivesTheKeyModelOfEachKey) {
    constexpr std::uint16_t kVkUp = 0x26, kVkNext = 0x22, kVkLeft = 0x25, kVkF1 = 0x70, kVkF11 = 0x7A,
                            kVkF12 = 0x7B, kVkEscape = 0x1B, kVkReturn = 0x0D, kVkBack = 0x08, kVkShift = 0x10,
                            kVkMenu = 0x12, kVkNumpad6 = 0x66;
    const struct {
        const char* label;
        // In order: pressed or released, virtual key, scan code, character, control key state.
        // Left with scan code 0 still gives 75, so the virtual key is enough to find it.
        ConsoleKeyEvent key;
        std::vector<int> bytes;
    } cases[] = {
        {"Up", {true, kVkUp, 72, 0, 0}, {0, 72}},
        {"grey Up", {true, kVkUp, 72, 0, kEnhancedKey}, {0, 72}},
        {"Page Down", {true, kVkNext, 81, 0, 0}, {0, 81}},
        {"Left without a scan code", {true, kVkLeft, 0, 0, 0}, {0, 75}},
        {"F1", {true, kVkF1, 59, 0, 0}, {0, 59}},
        {"F11 as the BIOS numbers it", {true, kVkF11, 87, 0, 0}, {0, 133}},
        {"F12", {true, kVkF12, 88, 0, 0}, {0, 134}},
        {"Esc, with no character (Wine)", {true, kVkEscape, 1, 0, 0}, {27}},
        {"Esc", {true, kVkEscape, 1, 27, 0}, {27}},
        {"Enter", {true, kVkReturn, 28, 13, 0}, {13}},
        {"Backspace", {true, kVkBack, 14, 8, 0}, {8}},
        {"Ctrl-C", {true, 'C', 46, 3, 0}, {3}},
        {"a", {true, 'A', 30, u'a', 0}, {'a'}},
        {"capital H is no cursor key", {true, 'H', 35, u'H', 0}, {'H'}},
        {"e acute in code page 437", {true, 0xDE, 40, u'\u00E9', 0}, {0x82}},
        {"keypad 6 with Num Lock", {true, kVkNumpad6, 77, u'6', 0}, {'6'}},
        {"a character code page 437 lacks", {true, 0, 0, u'\u20AC', 0}, {}},
        {"release", {false, 'A', 30, u'a', 0}, {}},
        {"Shift alone", {true, kVkShift, 42, 0, 0}, {}},
        {"a keypad digit under Alt", {true, kVkLeft, 75, 0, kLeftAltPressed}, {}},
        {"grey Left under Alt", {true, kVkLeft, 75, 0, kLeftAltPressed | kEnhancedKey}, {0, 75}},
        {"the Alt+numpad character at Alt's release", {false, kVkMenu, 56, u'\u00C4', 0}, {0x8E}},
    };
    for (const auto& c : cases) EXPECT_EQ(Bytes(TranslateKey(c.key)), c.bytes) << c.label;
}

TEST(TypedCharacterToCp437, ControlsAreThemselvesOthersTheirGlyphByte) {
    // Control characters (Enter, Ctrl-C) are themselves; their glyphs are
    // the same bytes.
    for (int byte = 1; byte < 0x20; ++byte) {
        // A control value and its picture character end at the same byte: 1 and U+263A both give
        // 1.
        EXPECT_EQ(TypedCharacterToCp437(static_cast<char32_t>(byte)), byte);
        EXPECT_EQ(TypedCharacterToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(byte))), byte) << std::hex << byte;
    }
    // The trip from byte to Unicode and back must return the same byte, which also means that no
    // two of these bytes share a character.
    for (int byte = 0x20; byte < 256; ++byte) {
        EXPECT_EQ(TypedCharacterToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(byte))), byte) << std::hex << byte;
    }
    EXPECT_EQ(TypedCharacterToCp437(U'\u263A'), 0x01);
    // -1 marks a character the code page lacks. The second one lies beyond 16 bits and must not be
    // cut down to some other character that has a byte.
    EXPECT_EQ(TypedCharacterToCp437(U'\u20AC'), -1);
    EXPECT_EQ(TypedCharacterToCp437(U'\U0001F600'), -1);
}

// The percentage is the lines covered out of 8, or out of 16 once the last line is above 7, with
// halves rounded up. So 6 to 7 is 2 of 8, 25 percent, while 12 to 13 is 2 of 16, 12.5 and thus 13.
// A first line below the last, as in 6 to 5, counts as a full block, and 0 to 31 is held at 100.
TEST(CursorPercent, ScanLinesOfAnEightOrSixteenLineCell) {
    const struct {
        CursorShape shape;
        int percent;
    } cases[] = {
        {{6, 7}, 25}, {{7, 7}, 13}, {{0, 7}, 100}, {{4, 7}, 50}, {{12, 13}, 13},
        {{14, 15}, 13}, {{0, 15}, 100}, {{6, 5}, 100}, {{0, 0}, 13}, {{0, 31}, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CursorPercent(c.shape), c.percent) << int(c.shape.first) << "-" << int(c.shape.last);
    }
}

TEST(CursorPercent, SetOfWhatGetGaveChangesNothing) {
    for (int percent = 1; percent <= 100; ++percent) {
        const CursorShape shape = ShapeOfPercent(percent);
        EXPECT_EQ(ShapeOfPercent(CursorPercent(shape)), shape) << percent;
    }
    EXPECT_EQ(ShapeOfPercent(25), (CursorShape{6, 7}));
    EXPECT_EQ(ShapeOfPercent(100), (CursorShape{0, 7}));
    EXPECT_EQ(ShapeOfPercent(1), (CursorShape{7, 7}));
}

TEST(ShownAttribute, BitSevenIsTheBrightBackgroundOrLeftOut) {
    for (int a = 0; a < 256; ++a) {
        const auto attribute = static_cast<std::uint8_t>(a);
        EXPECT_EQ(ShownAttribute(attribute, Bit7::BrightBackground), a);
        // With blinking, 0x97 is shown as 0x17: the background keeps its three low bits and the
        // foreground is untouched.
        EXPECT_EQ(ShownAttribute(attribute, Bit7::Blink), a & 0x7F);
    }
}

// Red is in the lowest byte, so the usual notation is reversed: AA5500 is stored as 0x0055AA. Blue
// and red are both checked because a table in the other order would swap them.
TEST(VgaColourTable, BrownIsAA5500) {
    EXPECT_EQ(kVgaColourTable[6], 0x0055AAu);  // 0x00BBGGRR
    EXPECT_EQ(kVgaColourTable[1], 0xAA0000u);  // blue
    EXPECT_EQ(kVgaColourTable[4], 0x0000AAu);  // red
    EXPECT_EQ(kVgaColourTable[15], 0xFFFFFFu);
}

TEST(FindChanges, BoundsEveryChangedCell) {
    Screen screen(kPlatform);
    // Cells set to their default value equal those of a new Screen, so the first comparison finds
    // nothing. With the last argument true the whole screen counts as changed all the same.
    std::array<Cell, Screen::kColumns * Screen::kRows> shown{};
    EXPECT_FALSE(FindChanges(screen, shown, false).any);
    const ChangedArea all = FindChanges(screen, shown, true);
    EXPECT_TRUE(all.any);
    EXPECT_EQ(all.left, 1);
    EXPECT_EQ(all.bottom, 25);
    EXPECT_EQ(all.right, 80);

    screen.GotoXY(40, 3);
    screen.Write("x");
    screen.GotoXY(10, 7);
    screen.Write("yy");
    // In row 24 the wrap after column 80 just moves the cursor on. In row 25 it would scroll and
    // shift the other two changes.
    screen.GotoXY(80, 24);
    screen.SetAttribute(0x1E);
    screen.Write(" ");  // a blank in a new attribute is a change too
    // The shown cells were not updated in between, so the three writes add up to one rectangle:
    // left from row 7, top from row 3, right and bottom from the blank at 80,24.
    const ChangedArea area = FindChanges(screen, shown, false);
    EXPECT_TRUE(area.any);
    EXPECT_EQ(area.left, 10);
    EXPECT_EQ(area.top, 3);
    EXPECT_EQ(area.right, 80);
    EXPECT_EQ(area.bottom, 24);
}

// A window of exactly 80x25 is enough, and a very tall buffer is no obstacle. Width and height are
// tested one short separately, since either alone must stop the editor.
TEST(ConsoleProblem, SaysWhyTheEditorCannotRun) {
    const struct {
        ConsoleFacts facts;
        const char* message;
    } cases[] = {
        {{true, true, 80, 25}, ""},
        {{true, true, 120, 9001}, ""},
        {{false, true, 80, 25}, "tintlab-os2: the colour editor needs a console, but standard input is not one"},
        {{true, false, 80, 25}, "tintlab-os2: the colour editor needs a console, but standard output is not one"},
        {{true, true, 79, 25}, "tintlab-os2: the colour editor needs a window of at least 80x25; this one is 79x25"},
        {{true, true, 80, 24}, "tintlab-os2: the colour editor needs a window of at least 80x25; this one is 80x24"},
    };
    for (const auto& c : cases) {
        // Starts without a value, so the cases with no problem depend on an empty string being
        // written.
        char message[200];
        ConsoleProblem(c.facts, "tintlab-os2", message, sizeof message);
        EXPECT_EQ(std::string(message), c.message);
    }
    char notice[160];
    // The notice takes the size as columns, then rows, and unlike the messages above carries no
    // program name.
    SizeNotice(70, 20, notice, sizeof notice);
    EXPECT_EQ(std::string(notice), "TintLab needs a window of at least 80x25; this one is 70x20. Please make it larger.");
}

}  // namespace
}  // namespace tintlab
