// Decisions of the Windows console, made from plain values so that they are
// tested on every system: the key model from console key events, the pointer
// from console mouse events, the input modes, the cursor size, the attribute
// and palette that the console shows, the changes to paint and whether the
// editor can run. Only WindowsConsole talks to the console itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/TargetProfile.h"
#include "base/VgaPalette.h"
#include "console/Console.h"
#include "console/Screen.h"

namespace tintlab {

// A key event as ReadConsoleInput reports it (KEY_EVENT_RECORD).
struct ConsoleKeyEvent {
    bool down = true;
    std::uint16_t virtualKey = 0;
    std::uint16_t scanCode = 0;
    char16_t character = 0;         // one UTF-16 unit; 0 where the key gives none
    std::uint32_t controlKeys = 0;  // the console's control key state
};

// The bits of the control key state that the key model looks at.
inline constexpr std::uint32_t kRightAltPressed = 0x0001;
inline constexpr std::uint32_t kLeftAltPressed = 0x0002;
inline constexpr std::uint32_t kEnhancedKey = 0x0100;

// The key-model bytes of one key press: none, one character, or 0 and a scan code.
struct KeyBytes {
    std::uint8_t bytes[2] = {0, 0};
    int count = 0;
};

// Cursor, paging, editing and function keys give 0 and their PC scan code
// (the console's own scan code, F11 and F12 as the PC BIOS numbers them);
// Esc gives 27 at once; a key with a character gives its code page 437 byte;
// releases, modifier keys and characters that code page 437 lacks give
// nothing. A character typed as Alt and numeric-keypad digits arrives with
// the release of Alt; the digits themselves give nothing.
KeyBytes TranslateKey(const ConsoleKeyEvent& key);

// A mouse event as ReadConsoleInput reports it (MOUSE_EVENT_RECORD).
struct ConsoleMouseEvent {
    int column = 0;  // the cell in the screen buffer, counted from 0
    int row = 0;
    std::uint32_t buttons = 0;  // the buttons held; for the wheel, its step in the high 16 bits
    std::uint32_t controlKeys = 0;
    std::uint32_t flags = 0;  // what happened: 0 a button pressed or released
};

// The bits of a mouse event that the pointer looks at.
inline constexpr std::uint32_t kFirstButton = 0x0001;
inline constexpr std::uint32_t kMouseMoved = 0x0001;
inline constexpr std::uint32_t kDoubleClick = 0x0002;
inline constexpr std::uint32_t kMouseWheeled = 0x0004;
inline constexpr std::uint32_t kMouseHorizontalWheeled = 0x0008;
// Alt, Ctrl and Shift, right and left; Num Lock, Caps Lock and the like do
// not count.
inline constexpr std::uint32_t kModifierKeys = 0x001F;

// True for a mouse event that the editor acts on, as on a terminal: the first
// button pressed on a cell (Press, the cell 1-based), also as the second
// press of a double click, or a step of the wheel (away from the user
// WheelUp, towards the user WheelDown), all without Alt, Ctrl or Shift;
// event then holds it. Releases, motion, the other buttons and the wheel
// sideways are false: the event is swallowed. held is the buttons held
// before the event, as earlier events left it, and is updated.
bool TranslateMouse(const ConsoleMouseEvent& mouse, std::uint32_t& held, InputEvent& event);

// The console's input modes (SetConsoleMode on the input).
inline constexpr std::uint32_t kWindowInput = 0x0008;
inline constexpr std::uint32_t kMouseInput = 0x0010;
inline constexpr std::uint32_t kInsertMode = 0x0020;
inline constexpr std::uint32_t kQuickEditMode = 0x0040;
inline constexpr std::uint32_t kExtendedFlags = 0x0080;  // quick edit and insert are set with the rest

// The input mode while the program reads keys, from the user's mode: one
// key at a time, without echo, Ctrl-C a key (processed input off), size
// changes reported. In the editor the mouse is reported too, and quick edit
// is off, so that a click reaches the program instead of selecting text;
// elsewhere quick edit is the user's. Insert mode stays the user's.
std::uint32_t ReadingInputMode(std::uint32_t user, bool editor);
// The user's input mode as given back: as it was, with quick edit and insert
// set from it too (which a mode without kExtendedFlags leaves as they are).
std::uint32_t RestoredInputMode(std::uint32_t user);

// The code page 437 byte of a typed character: control characters (Enter,
// Ctrl-C) are themselves, others the byte whose glyph they are; -1 where
// code page 437 has none.
int TypedCharacterToCp437(char32_t character);

// The console's cursor size in per cent of the cell for a shape in scan
// lines (an 8-line cell, or a 16-line one where a line beyond 7 is named),
// 1 to 100; and back, as the bottom lines of an 8-line cell.
int CursorPercent(CursorShape shape);
CursorShape ShapeOfPercent(int percent);

// The console attribute that shows a PC attribute byte. The Windows console
// has no blink: on a display whose bit 7 blinks (tintlab-dos) the text is
// shown steady, as in the blink's visible phase, over the background of
// bits 4-6; elsewhere bit 7 is the bright background, as the console has it.
std::uint16_t ShownAttribute(std::uint8_t attribute, Bit7 bit7);

// The VGA text-mode palette as console colour table entries (0x00BBGGRR),
// by PC colour number, which is also the console's colour index.
inline constexpr std::array<std::uint32_t, 16> kVgaColourTable = PackedVgaPalette(0, 8, 16);

// The rectangles of cells (1-based, inclusive) to write so that the console
// shows the model: every cell that differs, in few rectangles, but never
// more than half as many cells again as differ (the status line and a
// window far apart are two rectangles, not the area between). Every cell is
// written where all is set.
struct ChangedRectangle {
    int left = 0, top = 0, right = 0, bottom = 0;
};
struct ChangePlan {
    static constexpr int kMaxRectangles = Screen::kRows * (Screen::kColumns / 2);
    std::array<ChangedRectangle, kMaxRectangles> rectangles{};
    int count = 0;
    int cells = 0;    // the cells the rectangles hold
    int changed = 0;  // the cells that differ
};
void PlanChanges(const Screen& screen, const std::array<Cell, Screen::kColumns * Screen::kRows>& shown, bool all,
                 ChangePlan& plan);

struct ConsoleFacts {
    bool inputIsConsole = false;
    bool outputIsConsole = false;
    int columns = 0;  // the console window, in cells
    int rows = 0;
};

// Why the editor cannot run on this console, as one line for stderr (with
// the program's name in front); empty where it can.
void ConsoleProblem(const ConsoleFacts& facts, const char* program, char* message, std::size_t size);

}  // namespace tintlab
