// Shows the screen model on a terminal: as a page of text at the cursor
// (TerminalPage; PlainPage where the output is no terminal) until the
// editor's full screen starts (FullScreenRenderer), and again after it.
#pragma once

#include "console/OutputBuffer.h"
#include "console/PlainPage.h"
#include "console/Screen.h"
#include "console/ansi/FullScreenRenderer.h"
#include "console/ansi/TerminalCapabilities.h"
#include "console/ansi/TerminalPage.h"

namespace tintlab {

class Renderer {
public:
    void SetCapabilities(const TerminalCapabilities& capabilities);
    // The terminal was found to repeat right (or not) after the start: the
    // next updates use REP (or do not), with nothing painted again.
    void AllowRepeats(bool repeats) { fullScreen_.AllowRepeats(repeats); }

    // Full screen: the model fills the terminal from its top-left corner.
    // The next Render paints every cell.
    void StartFullScreen();
    void Invalidate() { fullScreen_.Invalidate(); }

    // Line mode: the model's row 1 is the terminal line that the cursor is on
    // (at column 1); rows are added below as the text grows, and nothing is
    // cleared. StartPage begins such a page there.
    void StartPage();
    // The terminal's width in columns (0 where it does not say: taken as 80);
    // see TerminalPage::SetWidth.
    void SetWidth(int columns, OutputBuffer& out);
    // Begins the next page on a fresh line below what the current one shows.
    void NewPageBelow(OutputBuffer& out);
    // Leaves the terminal cursor at column 1 of a line below the page's text.
    void FinishPage(OutputBuffer& out);

    void Render(const Screen& screen, bool cursorVisible, OutputBuffer& out);

    // The terminal's size, 0 where it is not known (see
    // FullScreenRenderer::SetTerminalSize).
    void SetTerminalSize(int columns, int rows) { fullScreen_.SetTerminalSize(columns, rows); }
    // After something else has written to the terminal: colours, cursor
    // position and visibility there are no longer known.
    void ForgetTerminalState();

private:
    bool plain_ = false;
    bool inFullScreen_ = false;
    CursorShown cursor_;
    TerminalPage page_;
    PlainPage plainPage_;
    FullScreenRenderer fullScreen_;
};

}  // namespace tintlab
