#include "console/windows/WindowsDecisions.h"

#include <cstdint>
#include <cstdio>

#include "base/Glyphs.h"
#include "console/SmallWindow.h"

namespace tintlab {

namespace {

// Virtual-key codes of the keys that the key model knows.
constexpr std::uint16_t kVkEscape = 0x1B;
constexpr std::uint16_t kVkMenu = 0x12;  // Alt
constexpr std::uint16_t kVkF11 = 0x7A;
constexpr std::uint16_t kVkF12 = 0x7B;

struct ExtendedKey {
    std::uint16_t virtualKey;
    std::uint8_t scanCode;  // where the console reports none
};
// clang-format off
constexpr ExtendedKey kExtendedKeys[] = {
    {0x26, kScanUp},     {0x28, kScanDown},   {0x25, kScanLeft},     {0x27, kScanRight},
    {0x21, kScanPageUp}, {0x22, kScanPageDown}, {0x24, kScanHome},   {0x23, kScanEnd},
    {0x2D, kScanInsert}, {0x2E, kScanDelete}, {0x70, kScanF1},       {0x71, kScanF1 + 1},
    {0x72, kScanF1 + 2}, {0x73, kScanF1 + 3}, {0x74, kScanF1 + 4},   {0x75, kScanF1 + 5},
    {0x76, kScanF1 + 6}, {0x77, kScanF1 + 7}, {0x78, kScanF1 + 8},   {0x79, kScanF1 + 9},
    {kVkF11, kScanF11},  {kVkF12, kScanF12},
};
// clang-format on

KeyBytes One(std::uint8_t byte) {
    KeyBytes key;
    key.bytes[0] = byte;
    key.count = 1;
    return key;
}

KeyBytes Character(char16_t character) {
    const int byte = TypedCharacterToCp437(character);
    return byte > 0 ? One(static_cast<std::uint8_t>(byte)) : KeyBytes{};
}

}  // namespace

KeyBytes TranslateKey(const ConsoleKeyEvent& key) {
    if (!key.down) {
        // The character typed as Alt and digits on the numeric keypad.
        return key.virtualKey == kVkMenu && key.character != 0 ? Character(key.character) : KeyBytes{};
    }
    if (key.virtualKey == kVkEscape) return One(27);
    const bool alt = (key.controlKeys & (kLeftAltPressed | kRightAltPressed)) != 0;
    for (const ExtendedKey& extended : kExtendedKeys) {
        if (extended.virtualKey != key.virtualKey) continue;
        // Without Num Lock the keypad's digits are cursor and paging keys;
        // under Alt they spell a character code.
        const bool keypad = (key.controlKeys & kEnhancedKey) == 0 && extended.scanCode >= kScanHome &&
                            extended.scanCode <= kScanDelete;
        if (alt && keypad) return KeyBytes{};
        KeyBytes bytes;
        bytes.count = 2;
        // The console reports the PC's own scan code; F11 and F12 have
        // extended codes of their own on the PC.
        const bool ownCode = key.scanCode != 0 && key.virtualKey != kVkF11 && key.virtualKey != kVkF12;
        bytes.bytes[1] = ownCode ? static_cast<std::uint8_t>(key.scanCode) : extended.scanCode;
        return bytes;
    }
    return key.character != 0 ? Character(key.character) : KeyBytes{};
}

bool TranslateMouse(const ConsoleMouseEvent& mouse, std::uint32_t& held, InputEvent& event) {
    const bool modified = (mouse.controlKeys & kModifierKeys) != 0;
    if (mouse.flags == kMouseWheeled) {
        // The step is signed: positive away from the user. Not every console
        // gives the wheel's position in cells; the editor needs none.
        const auto step = static_cast<std::int16_t>(mouse.buttons >> 16);
        if (modified || step == 0) return false;
        event = {step > 0 ? InputKind::WheelUp : InputKind::WheelDown, 0, 0, 0};
        return true;
    }
    if (mouse.flags == kMouseHorizontalWheeled) return false;
    const std::uint32_t before = held;
    held = mouse.buttons;
    // A press or the second press of a double click; not motion, which may
    // show a button held that was pressed elsewhere.
    if (mouse.flags != 0 && mouse.flags != kDoubleClick) return false;
    const bool pressed = (mouse.buttons & kFirstButton) != 0 && (before & kFirstButton) == 0;
    if (!pressed || modified || mouse.column < 0 || mouse.row < 0) return false;
    event = {InputKind::Press, 0, mouse.column + 1, mouse.row + 1};
    return true;
}

std::uint32_t ReadingInputMode(std::uint32_t user, bool editor) {
    if (editor) return kWindowInput | kMouseInput | kExtendedFlags | (user & kInsertMode);
    return kWindowInput | kExtendedFlags | (user & (kInsertMode | kQuickEditMode));
}

std::uint32_t RestoredInputMode(std::uint32_t user) { return user | kExtendedFlags; }

int TypedCharacterToCp437(char32_t character) {
    if (character < 0x20) return static_cast<int>(character);
    const std::uint8_t byte = UnicodeToCp437(character);
    return byte != 0 ? byte : -1;
}

int CursorPercent(CursorShape shape) {
    const int cellLines = shape.first > 7 || shape.last > 7 ? 16 : 8;
    // A shape whose first line lies below its last wraps round: a full block.
    int lines = shape.first <= shape.last ? shape.last - shape.first + 1 : cellLines;
    if (lines > cellLines) lines = cellLines;
    const int percent = (lines * 100 + cellLines - 1) / cellLines;
    return percent < 1 ? 1 : percent > 100 ? 100 : percent;
}

CursorShape ShapeOfPercent(int percent) {
    int lines = (percent * 8 + 50) / 100;
    if (lines < 1) lines = 1;
    if (lines > 8) lines = 8;
    return CursorShape{static_cast<std::uint8_t>(8 - lines), 7};
}

std::uint16_t ShownAttribute(std::uint8_t attribute, Bit7 bit7) {
    return bit7 == Bit7::Blink ? static_cast<std::uint16_t>(attribute & 0x7F) : attribute;
}

namespace {

// The rectangles for one cost of a write call, in cells: within a row, two
// runs of changes join where the cells between are fewer than that; a
// rectangle grows down where the next row's span has the same columns.
void PlanFor(const std::array<std::uint64_t, 2 * Screen::kRows>& differs, int callCost, ChangePlan& plan) {
    plan.count = 0;
    plan.cells = 0;
    for (int row = 1; row <= Screen::kRows; ++row) {
        const int before = plan.count;  // the rectangles of the rows above
        const auto has = [&](int column) {
            const std::uint64_t word = differs[static_cast<std::size_t>((row - 1) * 2 + (column - 1) / 64)];
            return (word >> ((column - 1) % 64) & 1u) != 0;
        };
        int column = 1;
        while (column <= Screen::kColumns) {
            if (!has(column)) {
                ++column;
                continue;
            }
            const int left = column;
            int right = column;
            for (int c = column + 1; c <= Screen::kColumns && c - right - 1 < callCost; ++c) {
                if (has(c)) right = c;
            }
            column = right + 1;
            plan.cells += right - left + 1;
            bool grown = false;
            for (int i = 0; i < before && !grown; ++i) {
                ChangedRectangle& r = plan.rectangles[static_cast<std::size_t>(i)];
                if (r.left == left && r.right == right && r.bottom == row - 1) {
                    r.bottom = row;
                    grown = true;
                }
            }
            if (!grown) plan.rectangles[static_cast<std::size_t>(plan.count++)] = {left, row, right, row};
        }
    }
}

}  // namespace

void PlanChanges(const Screen& screen, const std::array<Cell, Screen::kColumns * Screen::kRows>& shown, bool all,
                 ChangePlan& plan) {
    plan.count = 0;
    plan.cells = 0;
    plan.changed = 0;
    if (all) {
        plan.rectangles[0] = {1, 1, Screen::kColumns, Screen::kRows};
        plan.count = 1;
        plan.cells = plan.changed = Screen::kColumns * Screen::kRows;
        return;
    }
    std::array<std::uint64_t, 2 * Screen::kRows> differs{};
    for (int row = 1; row <= Screen::kRows; ++row) {
        for (int column = 1; column <= Screen::kColumns; ++column) {
            const std::size_t i = static_cast<std::size_t>((row - 1) * Screen::kColumns + column - 1);
            if (screen.At(column, row) == shown[i]) continue;
            differs[static_cast<std::size_t>((row - 1) * 2 + (column - 1) / 64)] |= std::uint64_t{1}
                                                                                    << ((column - 1) % 64);
            ++plan.changed;
        }
    }
    if (plan.changed == 0) return;
    // A write call costs about as much as a few cells: the fewest calls
    // whose cells stay within half as many again as those that differ.
    constexpr int kCallCosts[] = {16, 8, 4, 2, 1};
    for (const int callCost : kCallCosts) {
        PlanFor(differs, callCost, plan);
        if (2 * plan.cells <= 3 * plan.changed) return;
    }
}
void ConsoleProblem(const ConsoleFacts& facts, const char* program, char* message, std::size_t size) {
    message[0] = '\0';
    if (!facts.inputIsConsole || !facts.outputIsConsole) {
        std::snprintf(message, size, "%s: the colour editor needs a console, but standard %s is not one", program,
                      !facts.inputIsConsole ? "input" : "output");
    } else if (!LargeEnough(facts.columns, facts.rows)) {
        SmallWindowProblem(program, facts.columns, facts.rows, message, size);
    }
}

}  // namespace tintlab
