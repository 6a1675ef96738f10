/*
 * Hands each call to one of three painters: the full screen while inFullScreen_ is set, otherwise
 * the plain page or the terminal page, as plain_ says. SetCapabilities comes before the rest,
 * since it sets plain_. The terminal page and the full screen share cursor_, so neither resends a
 * visibility already in force.
 */
#include "console/ansi/Renderer.h"

namespace tintlab {

void Renderer::SetCapabilities(const TerminalCapabilities& capabilities) {
    plain_ = capabilities.plain;
    const TerminalGlyphs glyphs = GlyphsFor(capabilities);
    page_.SetCapabilities(capabilities, glyphs);
    plainPage_.Setup(capabilities.glyphs == GlyphMode::Utf8, Cell{' ', capabilities.defaultAttribute});
    fullScreen_.SetCapabilities(capabilities, glyphs);
    cursor_.visible = 1;  // as a terminal starts
}

void Renderer::StartFullScreen() {
    inFullScreen_ = true;
    fullScreen_.Start();
    cursor_.visible = -1;
}

void Renderer::StartPage() {
    inFullScreen_ = false;
    if (plain_) {
        plainPage_.Start();
    } else {
        page_.Start();
    }
}

void Renderer::SetWidth(int columns, OutputBuffer& out) {
    // Plain text has no width: it is never moved back over.
    if (plain_) return;
    if (inFullScreen_) {
        // The page is out of sight: the width is only noted, as erasing its rows now would hit the
        // full screen.
        page_.KeepWidth(columns);
    } else {
        page_.SetWidth(columns, out);
    }
}

void Renderer::NewPageBelow(OutputBuffer& out) {
    // In full screen this writes nothing, and the new page then starts on the line the cursor is
    // on.
    FinishPage(out);
    StartPage();
}

void Renderer::FinishPage(OutputBuffer& out) {
    if (inFullScreen_) return;
    if (plain_) {
        plainPage_.Finish(out);
    } else {
        page_.Finish(out);
    }
}

void Renderer::Render(const Screen& screen, bool cursorVisible, OutputBuffer& out) {
    if (inFullScreen_) {
        fullScreen_.Render(screen, cursorVisible, cursor_, out);
    } else if (plain_) {
        plainPage_.Render(screen, cursorVisible, out);
    } else {
        page_.Render(screen, cursorVisible, cursor_, out);
    }
}

void Renderer::ForgetTerminalState() {
    page_.Forget();
    plainPage_.Forget();
    fullScreen_.Forget();
    cursor_.visible = -1;
}

}  // namespace tintlab
