// The console operations carried out on the screen model. The terminal, the
// Windows and the in-memory console build on it and differ in where keys
// come from and where the model is shown, if anywhere.
#pragma once

#include "console/Console.h"
#include "console/Screen.h"

namespace tintlab {

class ScreenConsole : public Console {
public:
    // The normal underline cursor: the two bottom scan lines of an 8-line cell.
    static constexpr CursorShape kNormalCursor{6, 7};

    explicit ScreenConsole(const TargetProfile& profile) : screen_(profile) {}

    const Screen& View() const { return screen_; }
    const TargetProfile& Profile() const override { return screen_.Profile(); }
    // Whether the keys come in UTF-8 (the user's locale): ReadLine then
    // takes the bytes of one character together.
    void SetUtf8Input(bool utf8) { utf8Input_ = utf8; }
    bool CursorVisible() const { return cursorVisible_; }
    CursorShape Shape() const { return shape_; }

    void InitConsole() override {}
    std::uint8_t GetAttribute() override;
    void SetAttribute(unsigned attribute) override;
    void ClearScreen() override;
    void GotoXY(int column, int row) override;
    void WriteText(const char* text) override;
    void WriteTypedText(const char* text) override;
    std::uint8_t ReadKey() override;
    std::uint8_t ReadKeyEcho() override;
    void ReadLine(unsigned char* buffer) override;
    InputEvent ReadEvent() override;
    void HideCursor() override;
    CursorShape GetCursorShape() override;
    void SetCursorShape(CursorShape shape) override;
    void ShowNormalCursor() override;
    bool BeginFullScreen() override;
    void EndFullScreen() override;
    bool CheckFullScreen() override;
    int OutputError() override;

protected:
    // The next byte of the key model: one byte a key, 0 and the scan code for
    // an extended key. Blocks until a key is there; pointer events that come
    // first are passed over.
    virtual std::uint8_t NextKeyByte() = 0;
    // Rings the bell: ReadLine refuses a character because the line is full.
    virtual void Bell() {}
    // The next key-model byte or pointer event; where no pointer is
    // reported, the next key byte.
    virtual InputEvent NextEvent() { return {InputKind::Key, NextKeyByte()}; }
    Screen& Model() { return screen_; }

private:
    Screen screen_;
    bool cursorVisible_ = true;
    bool utf8Input_ = false;
    CursorShape shape_ = kNormalCursor;
};

}  // namespace tintlab
