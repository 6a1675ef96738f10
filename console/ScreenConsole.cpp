#include "console/ScreenConsole.h"

#include "base/Glyphs.h"
#include "base/Locale.h"

namespace tintlab {

namespace {
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kBackspace = 8;
// What the echo shows for a character that code page 437 has no glyph for:
// one cell, as every character takes, erased whole like any other.
constexpr std::uint8_t kNoGlyph = 0xFE;  // ■

bool Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
}  // namespace

std::uint8_t ScreenConsole::GetAttribute() { return screen_.Profile().startAttribute; }

void ScreenConsole::SetAttribute(unsigned attribute) { screen_.SetAttribute(attribute); }

void ScreenConsole::ClearScreen() { screen_.Clear(); }

void ScreenConsole::GotoXY(int column, int row) { screen_.GotoXY(column, row); }

void ScreenConsole::WriteText(const char* text) { screen_.Write(text); }

std::uint8_t ScreenConsole::ReadKey() { return NextKeyByte(); }

std::uint8_t ScreenConsole::ReadKeyEcho() {
    const std::uint8_t key = NextKeyByte();
    // An extended key shows nothing; its scan code comes at the next read.
    if (key != 0) screen_.Put(key);
    return key;
}

void ScreenConsole::ReadLine(unsigned char* buffer) {
    const int capacity = buffer[0];
    unsigned char* text = buffer + 2;
    int bytes = 0;
    int characters = 0;
    Utf8Reader reader;
    for (;;) {
        const std::uint8_t key = NextKeyByte();
        if (key == kEnter) break;
        // Any key but a character's next byte ends a character begun.
        const bool control = key < 0x20 || key == 0x7F;
        if (control) reader.Drop();
        bool erase = key == kBackspace;
        if (key == 0) {
            erase = NextKeyByte() == kScanLeft;
            if (!erase) continue;  // other extended keys are ignored
        }
        if (erase) {
            if (characters > 0) {
                // The last character whole: in UTF-8 its lead byte and what follows.
                do {
                    --bytes;
                } while (utf8Input_ && bytes > 0 && Continuation(text[bytes]));
                --characters;
                screen_.StepBack();
                screen_.Put(' ');
                screen_.StepBack();
            }
            continue;
        }
        // Control characters have no place in a line of text: not taken.
        if (control) continue;
        std::string_view character(reinterpret_cast<const char*>(&key), 1);
        std::uint8_t glyph = key;
        if (utf8Input_) {
            // A malformed byte is not taken; a character begun waits for the rest.
            if (reader.Take(key) != Utf8Reader::Result::Character) continue;
            const char32_t c = reader.Character();
            if (c >= 0x80 && c < 0xA0) continue;  // C1 controls
            character = reader.Bytes();
            glyph = UnicodeToCp437(c);
            if (glyph == 0) glyph = kNoGlyph;
        }
        const int length = static_cast<int>(character.size());
        if (characters >= capacity - 1 || bytes + length > kReadLineMaxBytes) {
            Bell();
            continue;
        }
        for (const char b : character) text[bytes++] = static_cast<unsigned char>(b);
        ++characters;
        screen_.PutGlyph(glyph);
    }
    buffer[1] = static_cast<unsigned char>(bytes);
    text[bytes] = 0;
}

void ScreenConsole::WriteTypedText(const char* text) {
    if (!utf8Input_) {
        screen_.Write(text);
        return;
    }
    // Each character as the echo showed it; a byte that is no character, as
    // the glyph for what code page 437 cannot show.
    Utf8Reader reader;
    for (const char* p = text; *p != '\0'; ++p) {
        const Utf8Reader::Result result = reader.Take(static_cast<std::uint8_t>(*p));
        if (result == Utf8Reader::Result::Dropped) screen_.PutGlyph(kNoGlyph);
        if (result != Utf8Reader::Result::Character) continue;
        const char32_t c = reader.Character();
        if (c < 0x80) {
            screen_.Put(static_cast<std::uint8_t>(c));
            continue;
        }
        const std::uint8_t glyph = UnicodeToCp437(c);
        screen_.PutGlyph(glyph != 0 ? glyph : kNoGlyph);
    }
    if (reader.Partial()) screen_.PutGlyph(kNoGlyph);
}

InputEvent ScreenConsole::ReadEvent() { return NextEvent(); }

void ScreenConsole::HideCursor() { cursorVisible_ = false; }

CursorShape ScreenConsole::GetCursorShape() { return shape_; }

void ScreenConsole::SetCursorShape(CursorShape shape) {
    shape_ = shape;
    cursorVisible_ = true;
}

void ScreenConsole::ShowNormalCursor() {
    shape_ = kNormalCursor;
    cursorVisible_ = true;
}

bool ScreenConsole::BeginFullScreen() { return true; }

void ScreenConsole::EndFullScreen() {}

bool ScreenConsole::CheckFullScreen() { return true; }

int ScreenConsole::OutputError() { return 0; }

}  // namespace tintlab
