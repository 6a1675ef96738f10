// The page on an output that is no terminal (a file or a pipe): the text
// alone, moving forward only, with new lines and spaces. No colours, no
// cursor; what changes on a line already written stays as it was.
#pragma once

#include <array>
#include <cstdint>

#include "console/OutputBuffer.h"
#include "console/Page.h"
#include "console/Screen.h"

namespace tintlab {

class PlainPage {
public:
    // UTF-8 glyphs, or the ASCII fallback of each; blank is the cell that
    // shows nothing (a space in the start-up attribute).
    void Setup(bool utf8, Cell blank);
    // A page that begins where the output is now, at the start of a line.
    void Start();
    // Writes what the model has that is not written yet; with the cursor
    // shown, goes on to where it is.
    void Render(const Screen& screen, bool cursorVisible, OutputBuffer& out);
    // Ends the page on a fresh line below its text.
    void Finish(OutputBuffer& out);
    // Something else wrote: where the output is is no longer known.
    void Forget();

private:
    struct Glyph {
        char bytes[4];
        std::uint8_t length;
    };
    static constexpr int kUnknown = 0;
    static constexpr int kPendingWrap = Screen::kColumns + 1;

    int CursorLine() const { return (row_ == kUnknown ? 1 : row_) - 1; }
    void MoveToLine(int line, OutputBuffer& out);
    void NewLines(int count, OutputBuffer& out);
    void AddRow(OutputBuffer& out);
    void MoveTo(int column, int row, OutputBuffer& out);

    std::array<Glyph, 256> glyphs_{};
    Cell blank_{};
    Page page_;
    int column_ = kUnknown;  // kPendingWrap: after column 80
    int row_ = kUnknown;
};

}  // namespace tintlab
