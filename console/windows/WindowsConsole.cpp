#include "console/windows/WindowsConsole.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/Glyphs.h"
#include "console/SmallWindow.h"
#include "console/windows/WindowsDecisions.h"

namespace tintlab {

namespace {

// What the program has changed in the console, and how to put it back, for
// every way out: the normal end, a console control event (Ctrl-Break, the
// window closed, logoff, shutdown: delivered on a thread of their own) and a
// crash. The lock keeps the restore from running in the middle of an update
// and any update from running after it; it is re-entrant, so that a crash
// inside an update can restore too.
struct RestoreRecord {
    CRITICAL_SECTION lock;
    HANDLE input = nullptr;
    HANDLE user = nullptr;
    bool inputModeSaved = false;
    DWORD inputMode = 0;
    bool userModeSaved = false;
    DWORD userMode = 0;
    bool cursorSaved = false;
    CONSOLE_CURSOR_INFO cursor{};
    bool attributeSaved = false;
    WORD attribute = 0x07;
    bool paletteSaved = false;
    COLORREF palette[16] = {};
    bool editorActive = false;
    bool restored = false;
    LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
};

RestoreRecord& Record() {
    static RestoreRecord record;
    return record;
}

class Locked {
public:
    Locked() { EnterCriticalSection(&Record().lock); }
    ~Locked() { LeaveCriticalSection(&Record().lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

void RestoreUserPalette();

void RestoreConsole() {
    RestoreRecord& r = Record();
    Locked locked;
    if (r.restored) return;
    r.restored = true;
    if (r.editorActive && r.user != nullptr) SetConsoleActiveScreenBuffer(r.user);
    r.editorActive = false;
    RestoreUserPalette();
    if (r.inputModeSaved) SetConsoleMode(r.input, RestoredInputMode(r.inputMode));
    if (r.userModeSaved) SetConsoleMode(r.user, r.userMode);
    if (r.cursorSaved) SetConsoleCursorInfo(r.user, &r.cursor);
    if (r.attributeSaved) SetConsoleTextAttribute(r.user, r.attribute);
}

// Ctrl-C is an ordinary key once the program reads keys. The console
// reports it as a key where processed input is off; a console that raises
// the event all the same (Wine on a Unix terminal, or another program's
// GenerateConsoleCtrlEvent) has it put into the input as the key. Before
// that, Ctrl-C ends the program as any other console program.
bool KeysAreRead() {
    Locked locked;
    return Record().inputModeSaved && !Record().restored;
}

BOOL WINAPI OnControlEvent(DWORD event) {
    if (event == CTRL_C_EVENT && KeysAreRead()) {
        INPUT_RECORD keys[2] = {};
        for (int i = 0; i < 2; ++i) {
            keys[i].EventType = KEY_EVENT;
            KEY_EVENT_RECORD& key = keys[i].Event.KeyEvent;
            key.bKeyDown = i == 0;
            key.wRepeatCount = 1;
            key.wVirtualKeyCode = 'C';
            key.wVirtualScanCode = 46;
            key.uChar.UnicodeChar = 3;
            key.dwControlKeyState = LEFT_CTRL_PRESSED;
        }
        DWORD written = 0;
        WriteConsoleInputW(Record().input, keys, 2, &written);
        return TRUE;
    }
    // Ctrl-Break, the window closed, logoff or shutdown (or Ctrl-C before
    // the keys are read): the console back as it was, then the system's own
    // end of the program.
    RestoreConsole();
    return FALSE;
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception) {
    RestoreConsole();
    // Then the crash takes its normal course.
    const LPTOP_LEVEL_EXCEPTION_FILTER previous = Record().previousFilter;
    return previous != nullptr ? previous(exception) : EXCEPTION_CONTINUE_SEARCH;
}

// The console went away under the program: give back what can be, and end.
[[noreturn]] void ConsoleGone() {
    RestoreConsole();
    ExitProcess(1);
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

COORD At(int column, int row) { return COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)}; }

// Sets a buffer's size, colour table and window (columns x rows from the
// window's top-left cell) in one call. Windows takes the window's right and
// bottom as one past the last cell here, Wine as the last cell: the form
// that gives the window asked for is kept. False where neither does.
bool SetBufferInfo(HANDLE buffer, CONSOLE_SCREEN_BUFFER_INFOEX info, SHORT columns, SHORT rows) {
    const SHORT left = info.srWindow.Left;
    const SHORT top = info.srWindow.Top;
    for (const SHORT past : {SHORT{1}, SHORT{0}}) {
        info.srWindow = SMALL_RECT{left, top, static_cast<SHORT>(left + columns - 1 + past),
                                   static_cast<SHORT>(top + rows - 1 + past)};
        if (!SetConsoleScreenBufferInfoEx(buffer, &info)) continue;
        CONSOLE_SCREEN_BUFFER_INFO now{};
        if (GetConsoleScreenBufferInfo(buffer, &now) && now.srWindow.Right - now.srWindow.Left + 1 == columns &&
            now.srWindow.Bottom - now.srWindow.Top + 1 == rows) {
            return true;
        }
    }
    return false;
}

SHORT WindowColumns(const SMALL_RECT& window) { return static_cast<SHORT>(window.Right - window.Left + 1); }
SHORT WindowRows(const SMALL_RECT& window) { return static_cast<SHORT>(window.Bottom - window.Top + 1); }

// The editor's buffer: 80x25 where the console lets the window be made that
// small, else as large as the window is (the screen then shows in its
// top-left corner), and the VGA palette.
void SetUpEditorBuffer(HANDLE buffer) {
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (!GetConsoleScreenBufferInfoEx(buffer, &info)) return;
    const CONSOLE_SCREEN_BUFFER_INFOEX found = info;
    for (int i = 0; i < 16; ++i) info.ColorTable[i] = kVgaColourTable[static_cast<std::size_t>(i)];
    info.wAttributes = 0x07;
    info.srWindow.Left = 0;
    info.srWindow.Top = 0;
    info.dwSize = COORD{Screen::kColumns, Screen::kRows};
    if (SetBufferInfo(buffer, info, Screen::kColumns, Screen::kRows)) return;
    info.dwSize = found.dwSize;
    info.srWindow = found.srWindow;
    SetBufferInfo(buffer, info, WindowColumns(found.srWindow), WindowRows(found.srWindow));
}

// Where the console keeps one colour table for all its buffers, the user's
// buffer got the editor's palette too: the user's own is put back.
void RestoreUserPalette() {
    RestoreRecord& r = Record();
    if (!r.paletteSaved) return;
    CONSOLE_SCREEN_BUFFER_INFOEX now{};
    now.cbSize = sizeof now;
    if (!GetConsoleScreenBufferInfoEx(r.user, &now)) return;
    if (std::memcmp(now.ColorTable, r.palette, sizeof r.palette) == 0) return;
    std::memcpy(now.ColorTable, r.palette, sizeof r.palette);
    SetBufferInfo(r.user, now, WindowColumns(now.srWindow), WindowRows(now.srWindow));
}

}  // namespace

WindowsConsole::WindowsConsole(const TargetProfile& profile) : ScreenConsole(profile) {}

WindowsConsole::~WindowsConsole() { Finish(); }

void WindowsConsole::Prepare() {
    if (prepared_) return;
    prepared_ = true;
    RestoreRecord& r = Record();
    InitializeCriticalSection(&r.lock);
    input_ = GetStdHandle(STD_INPUT_HANDLE);
    inputIsConsole_ = IsConsole(input_);
    output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    outputIsConsole_ = IsConsole(output_);
    r.input = input_;
    if (outputIsConsole_) {
        // A handle of the user's buffer itself; the standard one may follow
        // whichever buffer is active (as on Wine).
        user_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
        if (!IsConsole(user_)) user_ = output_;
        r.user = user_;
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(user_, &info);
        userAttribute_ = info.wAttributes;
        r.attribute = info.wAttributes;
        r.attributeSaved = true;
        bufferWidth_ = info.dwSize.X;
        r.cursorSaved = GetConsoleCursorInfo(user_, &r.cursor) != 0;
        CONSOLE_SCREEN_BUFFER_INFOEX colours{};
        colours.cbSize = sizeof colours;
        if (GetConsoleScreenBufferInfoEx(user_, &colours)) {
            std::memcpy(r.palette, colours.ColorTable, sizeof r.palette);
            r.paletteSaved = true;
        }
        // Text is placed cell by cell: a write into the buffer's last column
        // stays there instead of moving on (and scrolling at the bottom).
        if (GetConsoleMode(user_, &r.userMode)) {
            r.userModeSaved = true;
            SetConsoleMode(user_, r.userMode & ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT));
        }
        pageTop_ = info.dwCursorPosition.Y;
        if (info.dwCursorPosition.X != 0) {
            // The page starts on a line of its own.
            SetConsoleTextAttribute(user_, userAttribute_);
            DWORD written = 0;
            WriteConsoleW(user_, L"\n", 1, &written, nullptr);
            GetConsoleScreenBufferInfo(user_, &info);
            pageTop_ = info.dwCursorPosition.Y;
        }
        StartPage();
    } else {
        plain_.Setup(true, Cell{' ', View().Profile().startAttribute});
        plain_.Start();
    }
    SetConsoleCtrlHandler(OnControlEvent, TRUE);
    r.previousFilter = SetUnhandledExceptionFilter(OnCrash);
}

void WindowsConsole::InitConsole() { Prepare(); }

void WindowsConsole::ClearScreen() {
    Prepare();
    if (!fullScreen_) {
        // A cleared screen outside the editor is a fresh page below what the
        // buffer shows; nothing of the user's is erased.
        Flush();
        if (outputIsConsole_) {
            FinishPage();
            StartPage();
        } else {
            plain_.Finish(out_);
            plain_.Start();
        }
    }
    ScreenConsole::ClearScreen();
}

void WindowsConsole::HideCursor() {
    ScreenConsole::HideCursor();
    if (!fullScreen_) pageCursorSet_ = true;
    ApplyCursor();
}

CursorShape WindowsConsole::GetCursorShape() {
    Prepare();
    CONSOLE_CURSOR_INFO info{};
    if (CurrentBuffer() != nullptr && GetConsoleCursorInfo(CurrentBuffer(), &info)) {
        return ShapeOfPercent(static_cast<int>(info.dwSize));
    }
    return ScreenConsole::GetCursorShape();
}

void WindowsConsole::SetCursorShape(CursorShape shape) {
    ScreenConsole::SetCursorShape(shape);
    if (!fullScreen_) pageCursorSet_ = true;
    ApplyCursor();
}

void WindowsConsole::ShowNormalCursor() {
    ScreenConsole::ShowNormalCursor();
    if (!fullScreen_) pageCursorSet_ = true;
    ApplyCursor();
}

bool WindowsConsole::CheckFullScreen() {
    Prepare();
    return CanRunFullScreen();
}

// Whether the editor can run in this console; where not, one line on
// stderr says why.
bool WindowsConsole::CanRunFullScreen() {
    ConsoleFacts facts;
    facts.inputIsConsole = inputIsConsole_;
    facts.outputIsConsole = outputIsConsole_;
    if (outputIsConsole_) {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(user_, &info);
        facts.columns = info.srWindow.Right - info.srWindow.Left + 1;
        facts.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    }
    char problem[256];
    ConsoleProblem(facts, View().Profile().programName, problem, sizeof problem);
    Flush();
    if (problem[0] != '\0') {
        std::fprintf(stderr, "%s\n", problem);
        std::fflush(stderr);
        return false;
    }
    return true;
}

bool WindowsConsole::BeginFullScreen() {
    Prepare();
    // Asked again: the window may have changed since CheckFullScreen.
    if (!CanRunFullScreen()) return false;
    FinishPage();
    editor_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (editor_ == INVALID_HANDLE_VALUE) {
        editor_ = nullptr;
        std::fprintf(stderr, "%s: the console gives no screen buffer for the colour editor\n",
                     View().Profile().programName);
        return false;
    }
    SetUpEditorBuffer(editor_);
    TakeKeyboard();
    {
        Locked locked;
        SetConsoleActiveScreenBuffer(editor_);
        Record().editorActive = true;
    }
    SetInputMode(true);
    mouseButtons_ = 0;
    fullScreen_ = true;
    tooSmall_ = false;
    shownValid_ = false;
    cursorPercent_ = -1;
    cursorVisible_ = -1;
    CheckWindow();
    return true;
}

void WindowsConsole::EndFullScreen() {
    if (!fullScreen_) return;
    Flush();
    SetInputMode(false);
    {
        Locked locked;
        SetConsoleActiveScreenBuffer(user_);
        Record().editorActive = false;
        CloseHandle(editor_);
        editor_ = nullptr;
        RestoreUserPalette();
    }
    fullScreen_ = false;
    tooSmall_ = false;
    cursorPercent_ = -1;
    cursorVisible_ = -1;
    // The model now stands for a fresh page at the user's cursor, not the
    // editor's screen.
    const std::uint8_t attribute = View().Attribute();
    Model().SetAttribute(View().Profile().startAttribute);
    Model().Clear();
    Model().GotoXY(1, 1);
    Model().SetAttribute(attribute);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(user_, &info);
    pageTop_ = info.dwCursorPosition.Y;
    StartPage();
}

bool WindowsConsole::Finish() {
    if (finished_ || !prepared_) return outputError_ == 0;
    finished_ = true;
    Flush();
    if (fullScreen_) {
        Locked locked;
        SetConsoleActiveScreenBuffer(user_);
        Record().editorActive = false;
        fullScreen_ = false;
    } else if (outputIsConsole_) {
        FinishPage();
    } else {
        plain_.Finish(out_);
        Flush();
    }
    RestoreConsole();
    SetConsoleCtrlHandler(OnControlEvent, FALSE);
    return outputError_ == 0;
}

void WindowsConsole::Flush() {
    if (!prepared_) return;
    if (!outputIsConsole_ && !fullScreen_) {
        plain_.Render(View(), false, out_);
        std::string_view bytes = out_.View();
        while (!bytes.empty()) {
            DWORD written = 0;
            if (!WriteFile(output_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
                written == 0) {
                if (outputError_ == 0) outputError_ = GetLastError() == ERROR_DISK_FULL ? ENOSPC : EIO;
                break;
            }
            bytes.remove_prefix(written);
        }
        out_.Clear();
        return;
    }
    Locked locked;
    if (Record().restored) return;
    if (fullScreen_) {
        ShowFullScreen();
    } else {
        ShowPage();
    }
}

void WindowsConsole::ShowFullScreen() {
    if (tooSmall_) return;
    PlanChanges(View(), shown_, !shownValid_, plan_);
    shownValid_ = true;
    if (plan_.count > 0) {
        // The model's cells in one buffer the size of the screen; each
        // rectangle is written from its place in it.
        CHAR_INFO cells[Screen::kColumns * Screen::kRows];
        const Bit7 bit7 = View().Profile().bit7;
        for (int i = 0; i < plan_.count; ++i) {
            const ChangedRectangle& r = plan_.rectangles[static_cast<std::size_t>(i)];
            for (int row = r.top; row <= r.bottom; ++row) {
                for (int column = r.left; column <= r.right; ++column) {
                    const auto at = static_cast<std::size_t>((row - 1) * Screen::kColumns + column - 1);
                    const Cell& cell = View().At(column, row);
                    cells[at].Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode(cell.ch));
                    cells[at].Attributes = ShownAttribute(cell.attr, bit7);
                    shown_[at] = cell;
                }
            }
            SMALL_RECT region{static_cast<SHORT>(r.left - 1), static_cast<SHORT>(r.top - 1),
                              static_cast<SHORT>(r.right - 1), static_cast<SHORT>(r.bottom - 1)};
            WriteConsoleOutputW(editor_, cells, At(Screen::kColumns, Screen::kRows), At(r.left - 1, r.top - 1),
                                &region);
        }
    }
    if (CursorVisible()) SetConsoleCursorPosition(editor_, At(View().Column() - 1, View().Row() - 1));
    ApplyCursor();
}

void WindowsConsole::ShowPage() {
    FollowScroll();
    for (int row = 1; row <= Screen::kRows; ++row) {
        int column = 1;
        while (column <= Screen::kColumns) {
            const Cell& cell = View().At(column, row);
            if (!page_.Needs(cell, column, row)) {
                ++column;
                continue;
            }
            // A run of changed cells in one attribute.
            int length = 1;
            while (column + length <= Screen::kColumns) {
                const Cell& next = View().At(column + length, row);
                if (next == page_.Shown(column + length, row) || next.attr != cell.attr) break;
                ++length;
            }
            WriteRun(column, row, length);
            column += length;
        }
    }
    EnsureRows(View().Row());
    const int cursorRow = pageTop_ + View().Row() - 1;
    if (cursorRow >= 0) SetConsoleCursorPosition(user_, At(View().Column() - 1, cursorRow));
    if (pageCursorSet_) ApplyCursor();
}

void WindowsConsole::WriteRun(int column, int row, int length) {
    EnsureRows(row);
    WCHAR text[Screen::kColumns];
    for (int i = 0; i < length; ++i) {
        const Cell& cell = View().At(column + i, row);
        text[i] = static_cast<WCHAR>(Cp437ToUnicode(cell.ch));
        page_.Shown(column + i, row) = cell;
    }
    const int bufferRow = pageTop_ + row - 1;
    if (bufferRow < 0) return;  // scrolled off the top of a small buffer
    const std::uint8_t attribute = View().At(column, row).attr;
    // The start-up attribute stands for the user's own colours.
    const WORD shown = attribute == View().Profile().startAttribute
                           ? userAttribute_
                           : ShownAttribute(attribute, View().Profile().bit7);
    SetConsoleCursorPosition(user_, At(column - 1, bufferRow));
    SetConsoleTextAttribute(user_, shown);
    DWORD written = 0;
    WriteConsoleW(user_, text, static_cast<DWORD>(length), &written, nullptr);
}

void WindowsConsole::EnsureRows(int rows) {
    while (page_.Rows() < rows) AddRow();
}

// A new line under the last row of the page, in the user's colours; at the
// bottom of the buffer the buffer scrolls up, the page with it. True where
// it scrolled.
bool WindowsConsole::LineBelow(int lastRow) {
    const int last = pageTop_ + lastRow - 1;
    SetConsoleCursorPosition(user_, At(0, last < 0 ? 0 : last));
    SetConsoleTextAttribute(user_, userAttribute_);
    DWORD written = 0;
    WriteConsoleW(user_, L"\n", 1, &written, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(user_, &info);
    return info.dwCursorPosition.Y <= last;
}

void WindowsConsole::AddRow() {
    if (LineBelow(page_.Rows())) --pageTop_;
    page_.SetRows(page_.Rows() + 1);
    EraseRow(pageTop_ + page_.Rows() - 1);
}

void WindowsConsole::EraseRow(int bufferRow) {
    if (bufferRow < 0) return;
    DWORD done = 0;
    FillConsoleOutputCharacterW(user_, L' ', static_cast<DWORD>(bufferWidth_), At(0, bufferRow), &done);
    FillConsoleOutputAttribute(user_, userAttribute_, static_cast<DWORD>(bufferWidth_), At(0, bufferRow), &done);
}

void WindowsConsole::FollowScroll() {
    const int scrolled = page_.FollowScroll(View());
    if (scrolled == 0) return;
    // The buffer scrolls the page as the model did: new lines under its
    // bottom row push the page up the window.
    EnsureRows(Screen::kRows);
    for (int i = 0; i < scrolled; ++i) {
        if (!LineBelow(Screen::kRows)) ++pageTop_;
        EraseRow(pageTop_ + Screen::kRows - 1);
    }
}

void WindowsConsole::StartPage() {
    page_.Start(Cell{' ', View().Profile().startAttribute});
    page_.SeeScrolls(View().ScrollCount());
}

void WindowsConsole::FinishPage() {
    if (!outputIsConsole_ || fullScreen_) return;
    Locked locked;
    if (Record().restored) return;
    // The next page, or the prompt of the command line, starts on the row
    // below the last that shows anything and below the cursor.
    const int last = page_.LastRow(View().Column(), View().Row());
    if (last == 0) return;
    EnsureRows(last + 1);
    pageTop_ += last;
    page_.SetRows(page_.Rows() - last);
    const int row = pageTop_ < 0 ? 0 : pageTop_;
    SetConsoleCursorPosition(user_, At(0, row));
    SetConsoleTextAttribute(user_, userAttribute_);
}

void WindowsConsole::CheckWindow() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(editor_, &info)) return;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    // Everything is painted again, the whole buffer cleared first.
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    FillConsoleOutputCharacterW(editor_, L' ', cells, At(0, 0), &done);
    FillConsoleOutputAttribute(editor_, 0x07, cells, At(0, 0), &done);
    shownValid_ = false;
    tooSmall_ = !LargeEnough(columns, rows);
    if (tooSmall_) {
        char notice[160];
        SizeNotice(columns, rows, notice, sizeof notice);
        WCHAR text[160];
        DWORD length = 0;
        for (; notice[length] != '\0'; ++length) text[length] = static_cast<WCHAR>(notice[length]);
        WriteConsoleOutputCharacterW(editor_, text, length, At(info.srWindow.Left, info.srWindow.Top), &done);
    }
}

void WindowsConsole::ApplyCursor() {
    const Handle buffer = CurrentBuffer();
    if (buffer == nullptr) return;
    const int percent = CursorPercent(Shape());
    const int visible = CursorVisible() ? 1 : 0;
    if (percent == cursorPercent_ && visible == cursorVisible_) return;
    Locked locked;
    if (Record().restored) return;
    CONSOLE_CURSOR_INFO info{static_cast<DWORD>(percent), visible != 0 ? TRUE : FALSE};
    SetConsoleCursorInfo(buffer, &info);
    cursorPercent_ = percent;
    cursorVisible_ = visible;
}

void WindowsConsole::TakeKeyboard() {
    if (keyboardTaken_ || !inputIsConsole_) return;
    RestoreRecord& r = Record();
    DWORD mode = 0;
    if (!GetConsoleMode(input_, &mode)) return;
    {
        Locked locked;
        r.inputMode = mode;
        r.inputModeSaved = true;
    }
    keyboardTaken_ = true;
    SetInputMode(fullScreen_);
}

// Keys one at a time, without echo, Ctrl-C a key like any other, size
// changes of the window reported; in the editor the mouse too, with quick
// edit off so that a click is the program's and selects no text.
void WindowsConsole::SetInputMode(bool editor) {
    if (!keyboardTaken_) return;
    Locked locked;
    if (Record().restored) return;
    SetConsoleMode(input_, ReadingInputMode(Record().inputMode, editor));
}

std::uint8_t WindowsConsole::NextKeyByte() { return NextInput(false).key; }

InputEvent WindowsConsole::NextEvent() { return NextInput(true); }

// The next key byte or, where pointer events are wanted, the next such
// event; the reads of keys and lines pass pointer events over.
InputEvent WindowsConsole::NextInput(bool pointer) {
    Prepare();
    for (;;) {
        if (pendingCount_ == 0) {
            TakeKeyboard();
            Flush();
            // A size change read meanwhile is shown before the next wait.
            while (pendingCount_ == 0) {
                ReadInput();
                if (pendingCount_ == 0) Flush();
            }
        }
        const InputEvent event = pending_[static_cast<std::size_t>(pendingHead_)];
        pendingHead_ = (pendingHead_ + 1) % static_cast<int>(pending_.size());
        --pendingCount_;
        if (pointer || event.kind == InputKind::Key) return event;
    }
}

void WindowsConsole::Push(const InputEvent& event) {
    if (pendingCount_ == static_cast<int>(pending_.size())) return;
    pending_[static_cast<std::size_t>((pendingHead_ + pendingCount_) % static_cast<int>(pending_.size()))] = event;
    ++pendingCount_;
}

void WindowsConsole::ReadInput() {
    if (!inputIsConsole_) {
        // Keys from a pipe or a file: its bytes as they are.
        unsigned char byte = 0;
        DWORD read = 0;
        if (!ReadFile(input_, &byte, 1, &read, nullptr) || read == 0) ConsoleGone();
        Push({InputKind::Key, byte});
        return;
    }
    INPUT_RECORD records[16];
    DWORD count = 0;
    if (!ReadConsoleInputW(input_, records, 16, &count)) ConsoleGone();
    for (DWORD i = 0; i < count; ++i) {
        const INPUT_RECORD& record = records[i];
        if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            if (fullScreen_) {
                Locked locked;
                if (!Record().restored) CheckWindow();
            }
            continue;
        }
        if (record.EventType == MOUSE_EVENT) {
            const MOUSE_EVENT_RECORD& mouse = record.Event.MouseEvent;
            const ConsoleMouseEvent event{mouse.dwMousePosition.X, mouse.dwMousePosition.Y, mouse.dwButtonState,
                                          mouse.dwControlKeyState, mouse.dwEventFlags};
            InputEvent pointer;
            // Only the editor takes the pointer, and not while the size
            // notice covers the picture.
            if (TranslateMouse(event, mouseButtons_, pointer) && fullScreen_ && !tooSmall_) Push(pointer);
            continue;
        }
        if (record.EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
        ConsoleKeyEvent key;
        key.down = event.bKeyDown != 0;
        key.virtualKey = event.wVirtualKeyCode;
        key.scanCode = event.wVirtualScanCode;
        key.character = static_cast<char16_t>(event.uChar.UnicodeChar);
        key.controlKeys = event.dwControlKeyState;
        const KeyBytes bytes = TranslateKey(key);
        const int repeat = event.wRepeatCount > 0 ? event.wRepeatCount : 1;
        for (int r = 0; r < repeat; ++r) {
            for (int b = 0; b < bytes.count; ++b) Push({InputKind::Key, bytes.bytes[b]});
        }
    }
}

}  // namespace tintlab
