// Whether the terminal repeats a glyph (REP, ESC [ n b) as it should: found
// out once as the editor starts, never taken on terminfo's word alone. The
// answer needs no wait: REP is only shorter, so the frames go without it
// until the answer has come.
//
// The probe, on the cleared screen of a terminal W columns wide:
//   ESC [ 1 ; W-3 H   to the fourth column from the right
//   U+2500 ESC [ 2 b  a line glyph and two repeats of it: up to column W-1
//   x                 a letter in column W: the cursor waits at the margin
//   ESC [ 6 n         the cursor position report
// A terminal that repeats and keeps its margin as for written glyphs reports
// row 1, column W. One without REP reports column W-1; one that loses the
// margin's wait after a repeat has moved on to row 2.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/ansi/AnswerFilter.h"

namespace tintlab {

// The form of terminfo's rep that the renderer sends: the glyph, then
// ESC [ count-1 b.
inline constexpr std::string_view kRepeatForm = "%p1%c\x1b[%p2%{1}%-%db";

// Whether to probe at all: terminfo has rep in that form, the glyphs are
// UTF-8 (the renderer repeats no others) and the width is known.
bool ShouldProbeRepeat(std::string_view terminfoRep, bool utf8Glyphs, int columns);

// The probe's bytes for a terminal of that width (at least 4 columns).
struct RepeatQuestion {
    std::array<char, 32> bytes{};
    std::size_t length = 0;
    std::string_view View() const { return {bytes.data(), length}; }
};
RepeatQuestion MakeRepeatQuestion(int columns);

// Picks the cursor position report out of what the terminal sends, as
// AnswerFilter says: one that puts the cursor where the probe can have left
// it (row 1 from its fourth column from the right, or row 2), so that a key
// of the same form (F3 with modifiers) is never taken.
class RepeatAnswerReader : public AnswerFilter {
public:
    // The longest report taken, in bytes (leading zeros make it longer).
    static constexpr std::size_t kMaxReport = 16;

    explicit RepeatAnswerReader(int columns) : AnswerFilter(kMaxReport), columns_(columns) {}
    // A report came and put the cursor where a terminal that repeats right does.
    bool Repeats() const { return repeats_; }
    bool Answered() const { return answered_; }

    // Public as well, for InputRouter, which holds the bytes for all readers at once.
    bool MayBecomeAnswer(std::string_view held) const override;
    bool TakeAnswer(const ControlSequence& sequence, std::string_view held) override;

private:
    int columns_;
    bool answered_ = false;
    bool repeats_ = false;
};

}  // namespace tintlab
