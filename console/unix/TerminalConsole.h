// The console on the user's Unix terminal: the PC screen model, shown
// through Renderer, with keys decoded from what the terminal sends.
//
// Phases: until BeginFullScreen the output is text at the terminal's cursor,
// in its own colours, and stays in the terminal; the editor runs in the
// alternate screen between BeginFullScreen and EndFullScreen; what follows
// is text again, left in the terminal when the program ends.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/OutputBuffer.h"
#include "console/ScreenConsole.h"
#include "console/ansi/ColourMode.h"
#include "console/ansi/InputRouter.h"
#include "console/ansi/KnownTerminals.h"
#include "console/ansi/Renderer.h"

namespace tintlab {

class TerminalConsole : public ScreenConsole {
public:
    explicit TerminalConsole(const TargetProfile& profile);
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    void InitConsole() override;
    void ClearScreen() override;
    void SetCursorShape(CursorShape shape) override;
    void ShowNormalCursor() override;
    bool BeginFullScreen() override;
    void EndFullScreen() override;
    bool CheckFullScreen() override;
    int OutputError() override;

    // Shows what is left to show and gives the terminal back; the destructor
    // does it too. False, after one line on stderr, where output that
    // OutputError did not report failed or the modes could not be put back.
    bool Finish();

protected:
    std::uint8_t NextKeyByte() override;
    InputEvent NextEvent() override;
    // BEL to the terminal.
    void Bell() override;

private:
    void Prepare();
    void PrepareRenderer();
    // Puts what changed in the model into the output and writes it all.
    void ShowModel();
    // Writes bytes of the console's own at once, after what waits.
    void SendNow(std::string_view bytes);
    // Writes what the output buffer holds.
    void WriteBuffered();
    void PaintAgain();
    void FollowWindowWidth();
    void ShowSizeNotice(int columns, int rows);
    bool CanRunFullScreen();
    bool TakeKeyboard();
    // Ends the run with status 1, the terminal given back, and says why.
    [[noreturn]] void GiveUp(const char* what, int error);
    void Report(const char* what, int error) const;
    const char* LeaveFullScreenBytes() const;
    void ReadInput();
    void UpdateRestoreBytes();
    void SwitchMouseOff();
    InputEvent NextInput(bool pointer);
    void AskTheTerminal();
    void AskForRepeat();
    void SendQuestion(std::string_view question);
    bool WaitForAnswers(int milliseconds);
    ssize_t ReadTerminal(unsigned char* bytes, std::size_t size);
    void ApplyAnswers();
    void SwitchMouseOnWhereWanted();
    bool AlternateScreenStayed();

    // Everything read goes through it: keys, pointer events, answers.
    InputRouter router_;
    Renderer renderer_;
    OutputBuffer out_;
    bool prepared_ = false;
    bool outputIsTerminal_ = false;
    bool inputIsTerminal_ = false;
    bool terminfoFound_ = false;
    bool fullScreen_ = false;
    bool tooSmall_ = false;
    bool keyboardTaken_ = false;
    bool mouseOn_ = false;  // the terminal reports mouse buttons
    // A key string of terminfo is what a mouse or focus report starts with.
    bool keysLookLikeReports_ = false;
    bool finished_ = false;
    const char* term_ = nullptr;  // TERM, read once; null where unset
    int writeError_ = 0;          // the first write that failed
    bool writeErrorTold_ = false;
    TerminalCapabilities capabilities_;
    ColourFacts colourFacts_;
    bool askable_ = false;  // the terminal may be asked: it is stdin and stdout, in raw mode
    KnownTerminal known_;   // who the terminal said it is
    int startRow_ = 0;      // the cursor before the alternate screen, 0 where not known
    int startColumn_ = 0;
    int startWidth_ = 0;  // the window then, where a resize may move the cursor
    int startHeight_ = 0;
};

}  // namespace tintlab
