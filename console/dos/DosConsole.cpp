#include "console/dos/DosConsole.h"

#include <cstdio>
#include <cstring>

#include "console/LineEditor.h"
#include "runtime/dos/Dos.h"

namespace tintlab {

namespace {

using dos::Registers;
using dos::Video;

constexpr std::uint16_t kVideoSegment = 0xB800;
constexpr std::uint16_t kBiosData = 0x0040;

// Text through DOS (standard output), for a screen that is not colour text.
void WriteThroughDos(const char* text) { dos::Write(1, text, static_cast<std::uint16_t>(std::strlen(text))); }

}  // namespace

std::uint16_t DosConsole::CellOffset(int column, int row) const {
    return static_cast<std::uint16_t>(pageOffset_ + 2 * ((row - 1) * kColumns + (column - 1)));
}

void DosConsole::InitConsole() {
    Registers r;
    r.ax = 0x0F00;
    Video(r);
    videoMode_ = static_cast<std::uint8_t>(r.ax & 0x7F);
    const int columns = r.ax >> 8;
    // Rows less one, kept by EGA and later BIOSes; 0 where none keeps it.
    const int lastRow = dos::PeekByte(kBiosData, 0x84);
    const int rows = lastRow == 0 ? 25 : lastRow + 1;
    colourText_ = (videoMode_ == 2 || videoMode_ == 3) && columns == kColumns && rows == kRows;
    pageOffset_ = dos::PeekWord(kBiosData, 0x4E);
    TakeCursor();
    // The attribute under the cursor, without the blink bit.
    r = Registers{};
    r.ax = 0x0800;
    r.bx = static_cast<std::uint16_t>(dos::PeekByte(kBiosData, 0x62) << 8);
    Video(r);
    startAttribute_ = static_cast<std::uint8_t>((r.ax >> 8) & 0x7F);
    attribute_ = startAttribute_;
}

std::uint8_t DosConsole::GetAttribute() { return startAttribute_; }

void DosConsole::TakeCursor() {
    Registers r;
    r.ax = 0x0300;
    r.bx = static_cast<std::uint16_t>(dos::PeekByte(kBiosData, 0x62) << 8);
    Video(r);
    at_.column = (r.dx & 0xFF) + 1;
    at_.row = (r.dx >> 8) + 1;
    if (at_.column > kColumns) at_.column = kColumns;
    if (at_.row > kRows) at_.row = kRows;
}

void DosConsole::PlaceCursor() {
    Registers r;
    r.ax = 0x0200;
    r.bx = static_cast<std::uint16_t>(dos::PeekByte(kBiosData, 0x62) << 8);
    r.dx = static_cast<std::uint16_t>((at_.row - 1) << 8 | (at_.column - 1));
    Video(r);
}

void DosConsole::ClearScreen() {
    if (!colourText_) return;
    const auto blank = static_cast<std::uint16_t>(attribute_ << 8 | ' ');
    for (int i = 0; i < kColumns * kRows; ++i)
        dos::PokeWord(kVideoSegment, static_cast<std::uint16_t>(pageOffset_ + 2 * i), blank);
    at_.column = 1;
    at_.row = 1;
    PlaceCursor();
}

void DosConsole::GotoXY(int column, int row) {
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
    at_.column = column;
    at_.row = row;
    if (colourText_) PlaceCursor();
}

// Up one row; the new last row blank in the current attribute. Called from
// two places and kept one copy: the program has 64 KB for everything.
[[gnu::noinline]] void DosConsole::ScrollUp() {
    Registers r;
    r.ax = 0x0601;
    r.bx = static_cast<std::uint16_t>(attribute_ << 8);
    r.cx = 0;
    r.dx = static_cast<std::uint16_t>((kRows - 1) << 8 | (kColumns - 1));
    Video(r);
}

void DosConsole::PutGlyph(std::uint8_t byte) {
    dos::PokeWord(kVideoSegment, CellOffset(at_.column, at_.row),
                  static_cast<std::uint16_t>(attribute_ << 8 | byte));
    at_.AfterGlyph([this] { ScrollUp(); });
}

void DosConsole::Put(std::uint8_t byte) {
    if (!at_.Control(byte, profile_->lineFeedReturns, [this] { ScrollUp(); })) PutGlyph(byte);
}

void DosConsole::WriteText(const char* text) {
    if (!colourText_) {
        WriteThroughDos(text);
        return;
    }
    // DOS may have moved the cursor (a message on standard error).
    TakeCursor();
    for (const char* p = text; *p != '\0'; ++p) Put(static_cast<std::uint8_t>(*p));
    PlaceCursor();
}

std::uint8_t DosConsole::ReadKey() {
    if (pendingScan_ != 0) {
        const std::uint8_t scan = pendingScan_;
        pendingScan_ = 0;
        return scan;
    }
    // The enhanced keyboard's read (F11, F12, the grey keys) where the BIOS has it.
    const bool enhanced = (dos::PeekByte(kBiosData, 0x96) & 0x10) != 0;
    for (;;) {
        Registers r;
        r.ax = enhanced ? 0x1000 : 0x0000;
        dos::Keyboard(r);
        const auto character = static_cast<std::uint8_t>(r.ax & 0xFF);
        const auto scan = static_cast<std::uint8_t>(r.ax >> 8);
        // Ctrl-Break leaves 0000 in the keyboard buffer: no key.
        if (r.ax == 0) continue;
        if (character == 0 || (character == 0xE0 && scan != 0)) {
            pendingScan_ = scan;
            return 0;
        }
        return character;
    }
}

std::uint8_t DosConsole::ReadKeyEcho() {
    const std::uint8_t key = ReadKey();
    // An extended key shows nothing; its scan code comes at the next read.
    if (key != 0) {
        char text[2] = {static_cast<char>(key), '\0'};
        WriteText(text);
    }
    return key;
}

void DosConsole::ReadLine(unsigned char* buffer) {
    // Each character in the cell at the cursor, or through DOS where the
    // screen is not colour text.
    struct Echo final : LineEcho {
        DosConsole& console;
        explicit Echo(DosConsole& c) : console(c) {}
        std::uint8_t NextKeyByte() override { return console.ReadKey(); }
        void Show(std::uint8_t glyph) override {
            if (!console.colourText_) {
                const char echo[2] = {static_cast<char>(glyph), '\0'};
                WriteThroughDos(echo);
                return;
            }
            console.PutGlyph(glyph);
            console.PlaceCursor();
        }
        void EraseLast() override {
            if (!console.colourText_) {
                WriteThroughDos("\b \b");
                return;
            }
            console.at_.StepBack();
            console.PutGlyph(' ');
            console.at_.StepBack();
            console.PlaceCursor();
        }
        void Bell() override { dos::OutputCharacter('\a'); }
        // The keys are code page 437 bytes already.
        std::uint8_t GlyphFor(char32_t) override { return 0; }
    } echo(*this);
    if (colourText_) TakeCursor();
    EditLine(buffer, echo, false);
}

void DosConsole::HideCursor() {
    Registers r;
    r.ax = 0x0100;
    r.cx = 0x2000;  // bit 5: no cursor
    Video(r);
}

CursorShape DosConsole::GetCursorShape() {
    Registers r;
    r.ax = 0x0300;
    r.bx = static_cast<std::uint16_t>(dos::PeekByte(kBiosData, 0x62) << 8);
    Video(r);
    return CursorShape{static_cast<std::uint8_t>(r.cx >> 8), static_cast<std::uint8_t>(r.cx & 0xFF)};
}

void DosConsole::SetCursorShape(CursorShape shape) {
    Registers r;
    r.ax = 0x0100;
    // Bit 5 of the first line would hide the cursor: the shape is visible.
    r.cx = static_cast<std::uint16_t>((shape.first & 0x1F) << 8 | (shape.last & 0x1F));
    Video(r);
}

bool DosConsole::CheckFullScreen() {
    if (colourText_) return true;
    std::fprintf(stderr, "%s: the editor needs the 80x25 colour text mode (mode 3); the screen is in mode %u\n",
                 profile_->programName, static_cast<unsigned>(videoMode_));
    return false;
}

bool DosConsole::BeginFullScreen() {
    if (!CheckFullScreen()) return false;
    dos::CopyWordsIn(kVideoSegment, pageOffset_, saved_, kColumns * kRows);
    TakeCursor();
    savedColumn_ = at_.column;
    savedRow_ = at_.row;
    // Bit 7 blinks, as a DOS display has it by default.
    Registers r;
    r.ax = 0x1003;
    r.bx = 0x0001;
    Video(r);
    fullScreen_ = true;
    return true;
}

void DosConsole::EndFullScreen() {
    if (!fullScreen_) return;
    fullScreen_ = false;
    dos::CopyWordsOut(kVideoSegment, pageOffset_, saved_, kColumns * kRows);
    at_.column = savedColumn_;
    at_.row = savedRow_;
    PlaceCursor();
}

bool DosConsole::Finish() {
    if (fullScreen_) {
        EndFullScreen();
        ShowNormalCursor();
    }
    return true;
}

}  // namespace tintlab
