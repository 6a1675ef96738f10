// The console operations that the program and the editor use. The code that
// draws is given the console to draw on: the system's console in the
// programs, an in-memory one in the tests.
#pragma once

#include <cstdint>

#include "base/TargetProfile.h"

namespace tintlab {

// The key model: a key read gives one byte; an extended key gives 0, then
// one of these PC scan codes.
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPageUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPageDown = 81;
inline constexpr std::uint8_t kScanInsert = 82;
inline constexpr std::uint8_t kScanDelete = 83;
inline constexpr std::uint8_t kScanF1 = 59;  // F1-F10: 59-68
inline constexpr std::uint8_t kScanF11 = 133;
inline constexpr std::uint8_t kScanF12 = 134;

// What the editor's loop reads: a key-model byte as ReadKey gives it, or the
// pointer. Of the pointer only a press of the first button on a cell and a
// step of the wheel arrive; the console swallows everything else it reports.
enum class InputKind : std::uint8_t { Key, Press, WheelUp, WheelDown };

struct InputEvent {
    InputKind kind = InputKind::Key;
    std::uint8_t key = 0;  // Key: the byte
    int column = 0;        // Press: the cell, 1-based, as the terminal counts
    int row = 0;           // (a larger window has cells beyond 80x25)
    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

struct CursorShape {
    std::uint8_t first = 0;
    std::uint8_t last = 0;
    friend bool operator==(const CursorShape&, const CursorShape&) = default;
};

// ReadLine's buffer: byte 0 the capacity, byte 1 the count of bytes taken,
// then the text and a terminating zero byte. The capacity counts characters:
// at most capacity - 1 are taken. In a UTF-8 locale a character is the 1 to
// 4 bytes of its UTF-8 form, and the text at most kReadLineMaxBytes long;
// a buffer of kReadLineBufferSize fits any capacity (57 characters of 4
// bytes are 228).
inline constexpr int kReadLineMaxBytes = 255;
inline constexpr int kReadLineBufferSize = 2 + kReadLineMaxBytes + 1;

class Console {
public:
    virtual ~Console() = default;

    // The program that the console was made for: what the code that draws
    // on it needs to know of the platform (line breaks, cursor, names).
    virtual const TargetProfile& Profile() const = 0;
    // Called once, before any other operation.
    virtual void InitConsole() = 0;
    // The attribute of text at start, in which the statement is shown later.
    virtual std::uint8_t GetAttribute() = 0;
    // For what is written or cleared next; the low eight bits count.
    virtual void SetAttribute(unsigned attribute) = 0;
    virtual void ClearScreen() = 0;
    // 1-based; a position off the 80x25 screen is ignored.
    virtual void GotoXY(int column, int row) = 0;
    // Code page 437 bytes at the cursor, wrapping and scrolling as the PC
    // screen does; CR, LF, BS and BEL act as controls.
    virtual void WriteText(const char* text) = 0;
    // Waits for a key; see the key model above.
    virtual std::uint8_t ReadKey() = 0;
    // As ReadKey, and shows the key at the cursor (an extended key nothing).
    virtual std::uint8_t ReadKeyEcho() = 0;
    // A line up to Enter into the buffer (see above), shown as typed.
    virtual void ReadLine(unsigned char* buffer) = 0;
    // As ReadKey, or a pointer event where the terminal reports them; the
    // other reads pass pointer events over.
    virtual InputEvent ReadEvent() = 0;
    virtual void HideCursor() = 0;
    virtual CursorShape GetCursorShape() = 0;
    // Sets the shape and shows the cursor.
    virtual void SetCursorShape(CursorShape shape) = 0;
    virtual void ShowNormalCursor() = 0;

    // The full-screen phase in which the editor runs. BeginFullScreen says
    // false, after one line on stderr, where no full screen can be had.
    virtual bool BeginFullScreen() = 0;
    virtual void EndFullScreen() = 0;

    // Whether BeginFullScreen can succeed here, asked before anything slow
    // is done; false after one line on stderr that says why.
    virtual bool CheckFullScreen() { return true; }
    // Sends what has been written so far; 0 where all output reached its
    // place, else the error of the first write that failed (ENOSPC, EBADF...).
    virtual int OutputError() { return 0; }
    // Writes text in the encoding that ReadLine gives (a name as typed), as
    // the echo shows it; elsewhere as WriteText.
    virtual void WriteTypedText(const char* text) { WriteText(text); }
    // The colours being edited, as their Colors statement, at the editor's
    // start and after each change, for a console that shares them (the web
    // page's link); only where SharesColours says so, so that no other
    // console pays for the statement on every key.
    virtual bool SharesColours() const { return false; }
    virtual void NoteColours(const char* /*statement*/) {}
};

// printf-style (%s, %u, %03u, %02X and the like), then as WriteText.
void WriteFormatted(Console& console, const char* format, ...) __attribute__((format(printf, 2, 3)));
// One line on standard error, given in UTF-8 without its line break: on a
// Windows console as the characters it names (the console's code page
// cannot show every name), elsewhere as its bytes.
void WriteErrorLine(const char* line);

}  // namespace tintlab
