// The console on Windows: the PC screen model shown in the Windows console,
// which is a PC text screen itself (cells of a character and an attribute
// byte in PC colour order), with keys read as console input events.
//
// Phases, as on a Unix terminal: until BeginFullScreen the output is text
// at the cursor of the user's own screen buffer, in its colours, and stays
// there; the editor runs in a screen buffer of its own, 80x25 with the VGA
// palette, made active between BeginFullScreen and EndFullScreen, with the
// mouse reported and quick edit off; what follows is text in the user's
// buffer again. Output that is not a console (a pipe or a file) gets the
// text alone.
//
// Console calls this file makes: CreateFile("CONOUT$"), Get/SetConsoleMode,
// GetConsoleScreenBufferInfo(Ex), SetConsoleScreenBufferInfoEx (the
// editor's buffer; the user's only to give back its colour table where the
// console shares one), CreateConsoleScreenBuffer,
// SetConsoleActiveScreenBuffer, WriteConsoleOutputW (the editor, one call
// per rectangle of an update), WriteConsoleW and SetConsoleTextAttribute (text in the user's
// buffer), FillConsoleOutputCharacterW/Attribute, WriteConsoleOutputCharacterW
// (the size notice), SetConsoleCursorPosition, Get/SetConsoleCursorInfo,
// ReadConsoleInputW, WriteConsoleInputW (Ctrl-C as a key),
// SetConsoleCtrlHandler; and SetUnhandledExceptionFilter. The code pages are
// never changed: everything goes through the UTF-16 calls.
#pragma once

#include <array>
#include <cstdint>

#include "console/OutputBuffer.h"
#include "console/Page.h"
#include "console/PlainPage.h"
#include "console/ScreenConsole.h"
#include "console/windows/WindowsDecisions.h"

namespace tintlab {

class WindowsConsole : public ScreenConsole {
public:
    explicit WindowsConsole(const TargetProfile& profile);
    ~WindowsConsole() override;
    WindowsConsole(const WindowsConsole&) = delete;
    WindowsConsole& operator=(const WindowsConsole&) = delete;

    void InitConsole() override;
    void ClearScreen() override;
    void HideCursor() override;
    CursorShape GetCursorShape() override;
    void SetCursorShape(CursorShape shape) override;
    void ShowNormalCursor() override;
    bool CheckFullScreen() override;
    bool BeginFullScreen() override;
    void EndFullScreen() override;

    // Shows what is left to show and gives the console back as it was; the
    // destructor does it too. False when output was lost.
    bool Finish();
    // The first failed write of text that goes to a file or pipe (errno
    // style), 0 when none failed.
    int OutputError() override { return outputError_; }

protected:
    std::uint8_t NextKeyByte() override;
    InputEvent NextEvent() override;

private:
    using Handle = void*;  // a Windows HANDLE
    using Cells = std::array<Cell, Screen::kColumns * Screen::kRows>;

    void Prepare();
    bool CanRunFullScreen();
    void Flush();
    void ShowFullScreen();
    void ShowPage();
    void FollowScroll();
    void WriteRun(int column, int row, int length);
    void EnsureRows(int rows);
    bool LineBelow(int lastRow);
    void AddRow();
    void EraseRow(int bufferRow);
    void StartPage();
    void FinishPage();
    void CheckWindow();
    void ApplyCursor();
    void TakeKeyboard();
    void SetInputMode(bool editor);
    InputEvent NextInput(bool pointer);
    void ReadInput();
    void Push(const InputEvent& event);
    Handle CurrentBuffer() const { return fullScreen_ ? editor_ : user_; }

    Handle input_ = nullptr;
    Handle output_ = nullptr;  // standard output where it is not a console
    Handle user_ = nullptr;    // the user's own screen buffer
    Handle editor_ = nullptr;  // the editor's screen buffer
    bool prepared_ = false;
    bool finished_ = false;
    int outputError_ = 0;
    bool inputIsConsole_ = false;
    bool outputIsConsole_ = false;
    bool fullScreen_ = false;
    bool tooSmall_ = false;
    bool keyboardTaken_ = false;
    // The program set the cursor outside the editor (the user's buffer).
    bool pageCursorSet_ = false;
    std::uint16_t userAttribute_ = 0x07;
    int bufferWidth_ = Screen::kColumns;

    // What the console shows: the editor's buffer, or the page of text in
    // the user's buffer, whose row 1 is buffer row pageTop_.
    Cells shown_{};
    ChangePlan plan_;  // the rectangles of the update being shown
    bool shownValid_ = false;
    Page page_;
    int pageTop_ = 0;
    int cursorPercent_ = -1;  // as last set on the current buffer; -1 unknown
    int cursorVisible_ = -1;

    // Key-model bytes and pointer events read but not yet taken, in order.
    std::array<InputEvent, 64> pending_{};
    int pendingHead_ = 0;
    int pendingCount_ = 0;
    std::uint32_t mouseButtons_ = 0;  // the buttons held, as the last mouse event said

    // Text output where standard output is not a console.
    PlainPage plain_;
    OutputBuffer out_;
};

}  // namespace tintlab
