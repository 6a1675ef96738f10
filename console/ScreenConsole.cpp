/*
 * Turns console calls into changes of the Screen model and sends nothing to a display itself. Text
 * goes through Screen's Write, Put or PutGlyph; Put obeys control bytes, while PutGlyph draws
 * them. Keys come from the derived class through NextKeyByte, which EditLine reaches through the
 * echo object that ReadLine hands it. The cursor calls only change shape_ and cursorVisible_, for
 * a viewer to read.
 */
#include "console/ScreenConsole.h"

#include "base/Glyphs.h"
#include "base/Locale.h"
#include "console/LineEditor.h"

namespace tintlab {

// Gives the profile's start attribute, whatever SetAttribute has set since.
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
    struct Echo final : LineEcho {
        ScreenConsole& console;
        explicit Echo(ScreenConsole& c) : console(c) {}
        std::uint8_t NextKeyByte() override { return console.NextKeyByte(); }
        void Show(std::uint8_t glyph) override { console.screen_.PutGlyph(glyph); }
        void EraseLast() override {
            // Put moves on one cell after the blank, so a second step back is needed to leave the
            // write position on the erased cell.
            console.screen_.StepBack();
            console.screen_.Put(' ');
            console.screen_.StepBack();
        }
        void Bell() override { console.Bell(); }
        std::uint8_t GlyphFor(char32_t character) override { return UnicodeToCp437(character); }
    } echo(*this);
    EditLine(buffer, echo, utf8Input_);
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
        // ASCII goes through Put so that CR and LF still move the position. Other characters use
        // PutGlyph, as their code page 437 byte could equal a control code. The bytes C3 A9, for
        // instance, make U+00E9, drawn as glyph 82 hex.
        if (c < 0x80) {
            screen_.Put(static_cast<std::uint8_t>(c));
            continue;
        }
        const std::uint8_t glyph = UnicodeToCp437(c);
        screen_.PutGlyph(glyph != 0 ? glyph : kNoGlyph);
    }
    // A text that ends inside a character shows one substitute glyph for the unfinished bytes.
    if (reader.Partial()) screen_.PutGlyph(kNoGlyph);
}

InputEvent ScreenConsole::ReadEvent() { return NextEvent(); }

// Leaves shape_ alone, so GetCursorShape still gives the last shape while the cursor is hidden.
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
