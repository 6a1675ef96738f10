// The console on the user's Unix terminal: the PC screen model, shown
// through Renderer, with keys decoded from what the terminal sends.
//
// Phases: until BeginFullScreen the output is text at the terminal's cursor,
// in its own colours, and stays in the terminal; the editor runs in the
// alternate screen between BeginFullScreen and EndFullScreen; what follows
// is text again, left in the terminal when the program ends.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/KeyDecoder.h"
#include "console/ModelConsole.h"
#include "console/OutputBuffer.h"
#include "console/Renderer.h"

namespace tintlab {

class TerminalConsole : public ModelConsole {
public:
    explicit TerminalConsole(const PlatformProfile& profile);
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    void InitConsole() override;
    void ClearScreen() override;
    void SetCursorShape(CursorShape shape) override;
    void ShowNormalCursor() override;
    bool BeginFullScreen() override;
    void EndFullScreen() override;

    // Shows what is left to show and gives the terminal back; the destructor
    // does it too.
    void Finish();

protected:
    std::uint8_t NextKeyByte() override;
    // BEL to the terminal.
    void Bell() override;

private:
    void Prepare();
    void PrepareRenderer();
    void Flush();
    void Send(std::string_view bytes);
    void Emit();
    void PaintAgain();
    void FollowWindowWidth();
    void ShowSizeNotice(int columns, int rows);
    void TakeKeyboard();
    void ReadInput();
    void UpdateRestoreBytes();
    void ApplyCursorShape();

    KeyDecoder decoder_;
    Renderer renderer_;
    OutputBuffer out_;
    int keyWait_ = 50;
    bool prepared_ = false;
    bool outputIsTerminal_ = false;
    bool inputIsTerminal_ = false;
    bool terminfoFound_ = false;
    bool fullScreen_ = false;
    bool tooSmall_ = false;
    bool keyboardTaken_ = false;
    bool shapeChanged_ = false;
    bool finished_ = false;
    RendererSetup setup_;
};

}  // namespace tintlab
