// The DOS console, built on the host against a fake PC (tests/support/
// FakeDos): what it reads from the BIOS and video memory at the start,
// keys of the enhanced keyboard at the save question, and the line input.
#include <gtest/gtest.h>

#include <string>

#include "app/StatementScreen.h"
#include "console/dos/DosConsole.h"
#include "tests/support/FakeDos.h"

namespace tintlab {
namespace {

constexpr char kQuestion[] = "Do you want to write it to a file [y/N]?";

class DosConsoleTest : public ::testing::Test {
protected:
    DosConsoleTest() { fake::ResetPc(); }
    fake::Pc& pc = fake::ThePc();
    DosConsole console{kDosProfile};
};

// The statement is shown in the attribute under the cursor at the start,
// its blink bit cleared: yellow on blue, not blinking.
TEST_F(DosConsoleTest, StatementInTheStartAttributeWithoutBlink) {
    pc.cursorColumn = 5;
    pc.cursorRow = 10;
    pc.video[10 * 80 + 5] = 0x9E00 | 'C';
    pc.keys = {'n'};
    console.InitConsole();
    EXPECT_EQ(console.GetAttribute(), 0x1E);
    EXPECT_EQ(ShowStatement(console, kBuiltInColours, console.GetAttribute()), 0);
    EXPECT_EQ(pc.RowText(2), "Colors 112 9 10 11 14 12 48 7");
    EXPECT_EQ(pc.Attribute(1, 2), 0x1E);
    EXPECT_EQ(pc.Attribute(80, 25), 0x1E) << "the whole screen cleared in it";
}

// F11 and F12 come only through the enhanced keyboard's read; at the
// question they answer no, as every extended key does, and the key after
// them is left unread.
TEST_F(DosConsoleTest, EnhancedKeysAtTheQuestionAnswerNo) {
    for (const std::uint16_t key : {0x8500, 0x8600}) {
        fake::ResetPc();
        pc.keys = {key, 'y'};
        DosConsole dos(kDosProfile);
        dos.InitConsole();
        EXPECT_EQ(ShowStatement(dos, kBuiltInColours, dos.GetAttribute()), 0) << key;
        EXPECT_EQ(pc.keys.size(), 1u) << key << ": only its own codes were read";
        EXPECT_EQ(pc.RowText(4), kQuestion) << key;
        EXPECT_EQ(pc.Names(), "") << key;
    }
}

// The line input in video memory: the echo behind the prompt, Backspace and
// Left erasing, the bell for a character beyond the capacity, Enter ending.
TEST_F(DosConsoleTest, ReadLineEchoesErasesAndRings) {
    pc.cursorColumn = 10;
    pc.cursorRow = 3;
    // a, b, c (refused: two fit), Backspace, Left, x, F1 (ignored), Enter.
    pc.keys = {'a', 'b', 'c', 0x0E08, 0x4B00, 'x', 0x3B00, 0x1C0D};
    console.InitConsole();
    unsigned char buffer[kReadLineBufferSize] = {3};
    console.ReadLine(buffer);
    EXPECT_FALSE(pc.starved);
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer + 2), "x");
    EXPECT_EQ(buffer[1], 1);
    EXPECT_EQ(pc.bells, 1);
    EXPECT_EQ(pc.RowText(4), std::string(10, ' ') + "x");
    EXPECT_EQ(pc.cursorColumn, 11) << "the cursor behind the echo";
}

}  // namespace
}  // namespace tintlab
