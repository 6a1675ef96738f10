// The console on DOS: the PC's own text screen. Cells are written straight
// into the colour text mode's video memory at B800:0000, the cursor and its
// shape are the BIOS's (INT 10h), keys come from the BIOS keyboard services
// (INT 16h) as scan codes, and nothing needs translating.
//
// The editor's full screen is the same 80x25 screen: BeginFullScreen keeps
// what was on it, EndFullScreen puts it back with the cursor. In a video
// mode other than 80x25 colour text the text still goes out through DOS,
// and the editor does not start (one line, exit status 1).
#pragma once

#include <cstdint>

#include "console/Console.h"
#include "console/WritePosition.h"

namespace tintlab {

class DosConsole : public Console {
public:
    static constexpr int kColumns = WritePosition::kColumns;
    static constexpr int kRows = WritePosition::kRows;
    // The normal underline cursor of the colour text modes.
    static constexpr CursorShape kNormalCursor{6, 7};

    explicit DosConsole(const TargetProfile& profile) : profile_(&profile) {}

    const TargetProfile& Profile() const override { return *profile_; }
    void InitConsole() override;
    std::uint8_t GetAttribute() override;
    void SetAttribute(unsigned attribute) override { attribute_ = static_cast<std::uint8_t>(attribute & 0xFFu); }
    void ClearScreen() override;
    void GotoXY(int column, int row) override;
    void WriteText(const char* text) override;
    std::uint8_t ReadKey() override;
    std::uint8_t ReadKeyEcho() override;
    void ReadLine(unsigned char* buffer) override;
    InputEvent ReadEvent() override { return {InputKind::Key, ReadKey()}; }
    void HideCursor() override;
    CursorShape GetCursorShape() override;
    void SetCursorShape(CursorShape shape) override;
    void ShowNormalCursor() override { SetCursorShape(kNormalCursor); }
    bool CheckFullScreen() override;
    bool BeginFullScreen() override;
    void EndFullScreen() override;

    // Gives the screen back where the editor still holds it; true, as
    // nothing written to the screen can be lost.
    bool Finish();

private:
    void Put(std::uint8_t byte);
    void PutGlyph(std::uint8_t byte);
    void ScrollUp();
    void PlaceCursor();
    void TakeCursor();
    std::uint16_t CellOffset(int column, int row) const;

    const TargetProfile* profile_;
    bool colourText_ = true;  // 80x25 colour text: the screen is video memory
    std::uint8_t videoMode_ = 3;
    std::uint16_t pageOffset_ = 0;  // the start of the visible page in video memory
    std::uint8_t attribute_ = 0x07;
    std::uint8_t startAttribute_ = 0x07;
    WritePosition at_;
    std::uint8_t pendingScan_ = 0;  // the scan code of an extended key, still to read
    bool fullScreen_ = false;
    // The user's screen while the editor runs.
    std::uint16_t saved_[kColumns * kRows] = {};
    int savedColumn_ = 1;
    int savedRow_ = 1;
};

}  // namespace tintlab
