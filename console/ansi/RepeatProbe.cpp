#include "console/ansi/RepeatProbe.h"

#include <cstdio>

namespace tintlab {

bool ShouldProbeRepeat(std::string_view terminfoRep, bool utf8Glyphs, int columns) {
    return terminfoRep == kRepeatForm && utf8Glyphs && columns >= 4;
}

RepeatQuestion MakeRepeatQuestion(int columns) {
    RepeatQuestion q;
    const int n =
        std::snprintf(q.bytes.data(), q.bytes.size(), "\x1b[1;%dH\xE2\x94\x80\x1b[2bx\x1b[6n", columns - 3);
    q.length = n > 0 && static_cast<std::size_t>(n) < q.bytes.size() ? static_cast<std::size_t>(n) : 0;
    return q;
}

namespace {

// The row and column of ESC [ row ; column R as far as it has come (the
// parameters after ESC [); false where it cannot be a report: another
// byte, a row of 0, a number past 99999.
bool ReadPosition(std::string_view parameters, int& row, int& column) {
    row = column = 0;
    bool inColumn = false;
    for (const char c : parameters) {
        if (c >= '0' && c <= '9') {
            int& number = inColumn ? column : row;
            if (number >= 10000) return false;
            number = number * 10 + (c - '0');
        } else if (c == ';' && !inColumn && row != 0) {
            inColumn = true;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

bool RepeatAnswerReader::MayBecomeAnswer(std::string_view held) const {
    int row = 0;
    int column = 0;
    return held.size() < 2 || (held[1] == '[' && ReadPosition(held.substr(2), row, column));
}

bool RepeatAnswerReader::TakeAnswer(const ControlSequence& sequence, std::string_view held) {
    int row = 0;
    int column = 0;
    if (sequence.kind != SequenceKind::CursorPosition || sequence.prefix != 0 ||
        !ReadPosition(held.substr(2, held.size() - 3), row, column)) {
        return false;
    }
    // Only where the probe can have left the cursor: ESC [ 1 ; 2 R is
    // also Shift-F3, and a key is never taken.
    if (column <= 0 || !((row == 1 && column >= columns_ - 3) || row == 2)) return false;
    answered_ = true;
    repeats_ = row == 1 && column == columns_;
    return true;
}

}  // namespace tintlab
