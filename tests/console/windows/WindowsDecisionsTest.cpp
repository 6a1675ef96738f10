// The Windows console's decisions: keys from console key events, the pointer
// from console mouse events, the input modes, the cursor size, the attribute
// shown, the changes to paint, and the editor's checks.
#include "console/windows/WindowsDecisions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Glyphs.h"
#include "console/SmallWindow.h"

namespace tintlab {
namespace {

// Takes just the bytes that count covers, so whatever lies behind them in the array does not
// matter. A key that gives nothing becomes an empty vector.
std::vector<int> Bytes(const KeyBytes& key) { return std::vector<int>(key.bytes, key.bytes + key.count); }

// A key without a character gives two bytes, 0 and a code; a character gives one byte in code page
// 437. The leading 0 is what tells Up (0, 72) from a capital H (72). The character wins over the
// scan code: keypad 6 has scan code 77 but gives '6'. Digits typed under Alt are swallowed, since
// the character they make up arrives with the release of Alt, the one release here that gives a
// byte.
TEST(TranslateKey, GivesTheKeyModelOfEachKey) {
    // Windows virtual-key codes. They matter where the scan code is 0, as for Left, whose 75 must
    // then come from the virtual key, and for F11, whose scan code 87 is not the 133 expected.
    constexpr std::uint16_t kVkUp = 0x26, kVkNext = 0x22, kVkLeft = 0x25, kVkF1 = 0x70, kVkF11 = 0x7A,
                            kVkF12 = 0x7B, kVkEscape = 0x1B, kVkReturn = 0x0D, kVkBack = 0x08, kVkShift = 0x10,
                            kVkMenu = 0x12, kVkNumpad6 = 0x66;
    const struct {
        const char* label;
        // In order: pressed or released, virtual key, scan code, character, state of the control
        // keys.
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

// A press is the first button going from up to down, so the answer depends on the buttons held
// before as well as on the event. Cells count from 0 in the console's event and from 1 in the
// result: (79, 24) becomes (80, 25). A press beyond 80x25 is still passed on with its place; one
// at a negative place is swallowed.
TEST(TranslateMouse, FirstButtonPressesAndWheelStepsOnlyTheRestSwallowed) {
    constexpr std::uint32_t kFirst = kFirstButton, kRight = 0x0002, kMiddle = 0x0004;
    // Shift, Ctrl and Alt swallow a press, the lock keys do not: with Num Lock counted as a
    // modifier, the mouse would be dead for anyone who leaves it on.
    constexpr std::uint32_t kRightAlt = 0x0001, kLeftCtrl = 0x0008, kShift = 0x0010, kNumLock = 0x0020,
                            kScrollLock = 0x0040, kCapsLock = 0x0080;
    // The step is the signed upper half of the button state: 0x0078 is 120, 0xFF88 is -120. Its
    // sign alone gives the direction, so a step of 1 counts like one of 120. The lower half still
    // holds the buttons.
    constexpr std::uint32_t kAway = 0x00780000, kTowards = 0xFF880000;  // wheel steps of +120 and -120
    constexpr InputKind kPress = InputKind::Press;
    // A default event stands for "swallowed" in the table; that works because no row expects such
    // an event to be reported.
    const InputEvent none{};
    // clang-format off
    const struct {
        const char* label;
        std::uint32_t heldBefore;
        ConsoleMouseEvent mouse;
        InputEvent event;  // none: swallowed
        // The buttons alone, without the wheel's upper half, which would otherwise be taken for
        // held buttons at the next event.
        std::uint32_t heldAfter;
    } cases[] = {
        {"press in the top-left cell", 0, {0, 0, kFirst, 0, 0}, {kPress, 0, 1, 1}, kFirst},
        {"press on the status line", 0, {79, 24, kFirst, 0, 0}, {kPress, 0, 80, 25}, kFirst},
        {"press beyond 80x25", 0, {99, 29, kFirst, 0, 0}, {kPress, 0, 100, 30}, kFirst},
        {"second press of a double click", 0, {5, 6, kFirst, 0, kDoubleClick}, {kPress, 0, 6, 7}, kFirst},
        {"press with the right button held", kRight, {5, 6, kFirst | kRight, 0, 0}, {kPress, 0, 6, 7},
         kFirst | kRight},
        {"Num Lock, Caps Lock and Scroll Lock on", 0,
         {5, 6, kFirst, kNumLock | kCapsLock | kScrollLock | kEnhancedKey, 0}, {kPress, 0, 6, 7}, kFirst},
        {"release", kFirst, {5, 6, 0, 0, 0}, none, 0},
        {"right pressed, the first held", kFirst, {5, 6, kFirst | kRight, 0, 0}, none, kFirst | kRight},
        {"right released, the first held", kFirst | kRight, {5, 6, kFirst, 0, 0}, none, kFirst},
        {"the right button", 0, {5, 6, kRight, 0, 0}, none, kRight},
        {"the middle button", 0, {5, 6, kMiddle, 0, 0}, none, kMiddle},
        {"motion with the first button held", 0, {5, 6, kFirst, 0, kMouseMoved}, none, kFirst},
        {"motion without a button", 0, {5, 6, 0, 0, kMouseMoved}, none, 0},
        {"Shift and a press", 0, {5, 6, kFirst, kShift, 0}, none, kFirst},
        {"Ctrl and a press", 0, {5, 6, kFirst, kLeftCtrl, 0}, none, kFirst},
        {"AltGr and a press", 0, {5, 6, kFirst, kRightAlt, 0}, none, kFirst},
        {"a press off the buffer", 0, {-1, 6, kFirst, 0, 0}, none, kFirst},
        {"an event of a kind unknown", 0, {5, 6, kFirst, 0, 0x0010}, none, kFirst},
        {"wheel away from the user", 0, {5, 6, kAway, 0, kMouseWheeled}, {InputKind::WheelUp}, 0},
        {"wheel towards the user", 0, {5, 6, kTowards, 0, kMouseWheeled}, {InputKind::WheelDown}, 0},
        {"wheel, the first held", kFirst, {5, 6, kAway | kFirst, 0, kMouseWheeled}, {InputKind::WheelUp}, kFirst},
        {"wheel step of one", 0, {5, 6, 0x00010000, 0, kMouseWheeled}, {InputKind::WheelUp}, 0},
        {"wheel without a step", 0, {5, 6, 0, 0, kMouseWheeled}, none, 0},
        {"Ctrl and the wheel", 0, {5, 6, kAway, kLeftCtrl, kMouseWheeled}, none, 0},
        {"the wheel sideways", 0, {5, 6, kAway, 0, kMouseHorizontalWheeled}, none, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        std::uint32_t held = c.heldBefore;
        InputEvent event{};
        const bool taken = TranslateMouse(c.mouse, held, event);
        // The event is compared just when one was reported; what a swallowed one leaves in it is
        // not part of the contract.
        EXPECT_EQ(taken, !(c.event == none)) << c.label;
        if (taken) {
            EXPECT_EQ(event, c.event) << c.label;
        }
        // The buttons must be noted for swallowed events too. If a press under Shift were not, the
        // next report of the button still held would look like a new press.
        EXPECT_EQ(held, c.heldAfter) << c.label;
    }
}

// Here the held buttons are carried from one event to the next, as in real use. The release
// between the two clicks makes the second a press again; in the drag the button stays held, so its
// third event, a plain report with no motion flag, is no press.
TEST(TranslateMouse, ADoubleClickIsTwoPressesADragOne) {
    // As the console reports them: press, release, press (double click), release.
    const ConsoleMouseEvent doubleClick[] = {
        {10, 3, kFirstButton, 0, 0}, {10, 3, 0, 0, 0}, {10, 3, kFirstButton, 0, kDoubleClick}, {10, 3, 0, 0, 0}};
    // Pressed, moved while held, and the held button reported again.
    const ConsoleMouseEvent drag[] = {
        {10, 3, kFirstButton, 0, 0}, {11, 3, kFirstButton, 0, kMouseMoved}, {11, 3, kFirstButton, 0, 0}};
    const struct {
        const char* label;
        const ConsoleMouseEvent* events;
        int count;
        int presses;
    } cases[] = {{"double click", doubleClick, 4, 2}, {"drag", drag, 3, 1}};
    for (const auto& c : cases) {
        // Starts at no button for each sequence and must live outside the inner loop: reset per
        // event, the drag would give two presses.
        std::uint32_t held = 0;
        int presses = 0;
        for (int i = 0; i < c.count; ++i) {
            InputEvent event{};
            if (TranslateMouse(c.events[i], held, event)) {
                // Cell (10, 3) counted from 1. A press wrongly reported during the drag would be
                // at column 12 and fail here as well as in the count.
                EXPECT_EQ(event, (InputEvent{InputKind::Press, 0, 11, 4})) << c.label << " " << i;
                ++presses;
            }
        }
        EXPECT_EQ(presses, c.presses) << c.label;
    }
}

// Worked for the usual console, 0x01F7: the editor's 0x00B8 has the mouse bit 0x10 and lacks quick
// edit, 0x40, which would take the mouse for selecting text. At the question, 0x00E8 has it the
// other way round, as the user had it. The extended flag, 0x80, is in every result, even for a
// user mode of 0, because Windows heeds the quick edit and insert bits just when it is set.
TEST(ReadingInputMode, MouseAndNoQuickEditInTheEditorTheUsersModesBack) {
    constexpr std::uint32_t kProcessed = 0x0001, kLine = 0x0002, kEcho = 0x0004, kVirtualTerminal = 0x0200;
    const struct {
        const char* label;
        std::uint32_t user;
        std::uint32_t editor;
        std::uint32_t keys;  // at the question and the prompt
        // The user's mode with the extended flag added: 0x47 comes back as 0xC7. Without the flag,
        // quick edit would stay as the editor left it.
        std::uint32_t restored;
    } cases[] = {
        // The usual console: line input, echo, insert, quick edit and the mouse.
        {"the usual", 0x01F7, 0x00B8, 0x00E8, 0x01F7},
        {"quick edit and insert off", kProcessed | kLine | kEcho | kExtendedFlags, 0x0098, 0x0088, 0x0087},
        {"virtual terminal input", 0x02F7, 0x00B8, 0x00E8, 0x02F7},
        // Quick edit and insert as reported, even where the console did not
        // say that they are.
        {"without the extended flag", kProcessed | kLine | kEcho | kQuickEditMode, 0x0098, 0x00C8, 0x00C7},
        {"nothing", 0, 0x0098, 0x0088, 0x0080},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadingInputMode(c.user, true), c.editor) << c.label;
        EXPECT_EQ(ReadingInputMode(c.user, false), c.keys) << c.label;
        EXPECT_EQ(RestoredInputMode(c.user), c.restored) << c.label;
        // These four bits must be off in both modes, whatever the user had: line input would hold
        // keys back until Enter, and processed input would turn Ctrl-C into a signal.
        for (const bool editor : {true, false}) {
            EXPECT_EQ(ReadingInputMode(c.user, editor) & (kProcessed | kLine | kEcho | kVirtualTerminal), 0u)
                << c.label << ": keys one at a time, Ctrl-C a key";
        }
    }
}

// Below 0x20 two characters lead to one byte, the control character and the glyph that code page
// 437 shows for it. Byte 0 is left out of the loops.
TEST(TypedCharacterToCp437, ControlsAreThemselvesOthersTheirGlyphByte) {
    // Control characters (Enter, Ctrl-C) are themselves; their glyphs are
    // the same bytes.
    for (int byte = 1; byte < 0x20; ++byte) {
        EXPECT_EQ(TypedCharacterToCp437(static_cast<char32_t>(byte)), byte);
        EXPECT_EQ(TypedCharacterToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(byte))), byte)
            << std::hex << byte;
    }
    // From 0x20 on the way to Unicode and back must give the same byte, which also shows that no
    // two of these bytes share a character.
    for (int byte = 0x20; byte < 256; ++byte) {
        EXPECT_EQ(TypedCharacterToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(byte))), byte)
            << std::hex << byte;
    }
    EXPECT_EQ(TypedCharacterToCp437(U'\u263A'), 0x01);
    // Not in the code page. The answer is -1 and not a byte, since 0xFF is itself a valid result;
    // a caller must test it before narrowing.
    EXPECT_EQ(TypedCharacterToCp437(U'\u20AC'), -1);
    // Needs more than 16 bits: it must be refused, not cut to its lower half and looked up.
    EXPECT_EQ(TypedCharacterToCp437(U'\U0001F600'), -1);
}

// The last line tells the height of the cell: up to 7 it has eight lines, beyond that sixteen. The
// share is rounded to the nearest: 6-7 is 2 of 8, 25 percent; 12-13 is 2 of 16, 12.5, so 13. A
// start below the end (6-5) gives 100, and so does 0-31, which would otherwise come to 200.
TEST(CursorPercent, ScanLinesOfAnEightOrSixteenLineCell) {
    // clang-format off
    const struct {
        CursorShape shape;
        int percent;
    } cases[] = {
        {{6, 7}, 25}, {{7, 7}, 13}, {{0, 7}, 100}, {{4, 7}, 50}, {{12, 13}, 13},
        {{14, 15}, 13}, {{0, 15}, 100}, {{6, 5}, 100}, {{0, 0}, 13}, {{0, 31}, 100},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The casts print the lines as numbers; a byte-sized field would be streamed as a
        // character.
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

// With blinking, 0x9E is shown as 0x1E, its lower seven bits; with bright backgrounds it stays
// 0x9E.
TEST(ShownAttribute, BitSevenIsTheBrightBackgroundOrLeftOut) {
    for (int a = 0; a < 256; ++a) {
        const auto attribute = static_cast<std::uint8_t>(a);
        EXPECT_EQ(ShownAttribute(attribute, Bit7::BrightBackground), a);
        EXPECT_EQ(ShownAttribute(attribute, Bit7::Blink), a & 0x7F);
    }
}

// Red is in the lowest byte, so a colour written RRGGBB appears turned round. Entry 6 has half the
// green that a plain dark yellow, 0x00AAAA, would have.
TEST(VgaColourTable, BrownIsAA5500) {
    EXPECT_EQ(kVgaColourTable[6], 0x0055AAu);  // 0x00BBGGRR
    EXPECT_EQ(kVgaColourTable[1], 0xAA0000u);  // blue
    EXPECT_EQ(kVgaColourTable[4], 0x0000AAu);  // red
    EXPECT_EQ(kVgaColourTable[15], 0xFFFFFFu);
}

// Whether every cell that differs lies in a rectangle of the plan.
bool CoversEveryChange(const ChangePlan& plan, const Screen& screen, const std::array<Cell, 2000>& shown) {
    for (int row = 1; row <= Screen::kRows; ++row) {
        for (int column = 1; column <= Screen::kColumns; ++column) {
            // Columns and rows count from 1, the array from 0: column 80 of row 25 is 24 * 80 + 79
            // = 1999, the last cell.
            if (screen.At(column, row) == shown[static_cast<std::size_t>((row - 1) * 80 + column - 1)]) continue;
            bool covered = false;
            for (int i = 0; i < plan.count; ++i) {
                const ChangedRectangle& r = plan.rectangles[static_cast<std::size_t>(i)];
                // All four edges belong to the rectangle, so one of a single cell has left equal
                // to right and top equal to bottom.
                covered = covered || (column >= r.left && column <= r.right && row >= r.top && row <= r.bottom);
            }
            if (!covered) return false;
        }
    }
    // Cells painted without need do not count against the plan here; their number is limited by a
    // check of its own in the test below.
    return true;
}

// Two demands pull against each other: few rectangles, since each must be painted on its own, and
// few unchanged cells inside them. The cases check both, and that no change is missed.
TEST(PlanChanges, FewRectanglesAndAtMostHalfAsManyCellsAgainAsChanged) {
    Screen screen(kTargetProfile);
    std::array<Cell, Screen::kColumns * Screen::kRows> shown{};
    ChangePlan plan;
    // With the flag set the plan is the whole screen, one rectangle down to column 80 of row 25.
    PlanChanges(screen, shown, true, plan);
    ASSERT_EQ(plan.count, 1);
    EXPECT_EQ(plan.rectangles[0].right, 80);
    EXPECT_EQ(plan.rectangles[0].bottom, 25);
    for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i] = screen.At(static_cast<int>(i % 80) + 1, static_cast<int>(i / 80) + 1);
    // The copy above made both sides equal (index 85 is column 6 of row 2), so there is nothing to
    // paint. The same plan object is used again, so its old rectangle must be gone.
    PlanChanges(screen, shown, false, plan);
    EXPECT_EQ(plan.count, 0);

    struct Change {
        int column, row;
        std::uint8_t attribute;
        const char* text;
    };
    struct Case {
        const char* name;
        std::vector<Change> changes;
        int rectangles;  // -1: not fixed
    };
    std::vector<Change> frame;  // a window's frame: two columns and two rows
    // The sides at columns 5 and 60, between the two rows added below. One rectangle round the
    // frame would be 56 by 20, 1120 cells for fewer than 200 changed, so the plan has to split it.
    for (int row = 3; row <= 20; ++row) {
        frame.push_back({5, row, 0x1E, "|"});
        frame.push_back({60, row, 0x1E, "|"});
    }
    frame.push_back({5, 2, 0x1E, "+------------------------------------------------------+"});
    frame.push_back({5, 21, 0x1E, "+------------------------------------------------------+"});
    const Case cases[] = {
        {"three cells far apart, a blank in a new attribute too",
         {{40, 3, 0x07, "x"}, {10, 7, 0x07, "yy"}, {80, 24, 0x1E, " "}},
         3},
        {"a column and the status line",
         {{5, 2, 0x1E, "|"}, {5, 3, 0x1E, "|"}, {5, 4, 0x1E, "|"}, {1, 25, 0x70, "Current work area"}},
         2},
        {"a window's frame", frame, -1},
        {"every other cell of a row", {{1, 9, 0x1E, "x x x x x x x x x x x x x x x x x x x x"}}, -1},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case; otherwise the changes of one would add to the next and its
        // rectangle count would be wrong.
        Screen changed = screen;
        for (const Change& ch : c.changes) {
            // Place and attribute come before the text, as Write uses both.
            changed.GotoXY(ch.column, ch.row);
            changed.SetAttribute(ch.attribute);
            changed.Write(ch.text);
        }
        PlanChanges(changed, shown, false, plan);
        EXPECT_TRUE(CoversEveryChange(plan, changed, shown)) << c.name;
        // Cells painted are at most one and a half times those changed, in whole numbers: 10
        // changed cells allow 15 painted, as 2 * 15 = 3 * 10.
        EXPECT_LE(2 * plan.cells, 3 * plan.changed)
            << c.name << ": " << plan.cells << " cells for " << plan.changed;
        if (c.rectangles >= 0) {
            EXPECT_EQ(plan.count, c.rectangles) << c.name;
        }
    }
}

// An empty message means that the editor can run. More than 80x25 is fine, even 9001 rows, while
// one column or one row less is refused with the size found.
TEST(ConsoleProblem, SaysWhyTheEditorCannotRun) {
    // clang-format off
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
    // clang-format on
    for (const auto& c : cases) {
        char message[200];
        ConsoleProblem(c.facts, "tintlab-os2", message, sizeof message);
        EXPECT_EQ(std::string(message), c.message);
    }
    char notice[160];
    // Columns come first, then rows. Unlike the messages above, this one has no program name in
    // front and asks for a larger window.
    SizeNotice(70, 20, notice, sizeof notice);
    EXPECT_EQ(std::string(notice),
              "TintLab needs a window of at least 80x25; this one is 70x20. Please make it larger.");
}

}  // namespace
}  // namespace tintlab
