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

// ESC [ row ; column R, held byte by byte until it is whole or turns out to
// be something else.
std::string_view RepeatAnswerReader::Feed(std::uint8_t byte) {
    releasedLength_ = 0;
    if (Take(byte)) return {};
    Release();
    // The byte may begin a report itself.
    if (!Take(byte)) released_[releasedLength_++] = static_cast<char>(byte);
    return {released_.data(), releasedLength_};
}

bool RepeatAnswerReader::Take(std::uint8_t byte) {
    const std::size_t at = heldLength_;
    // Longer than any report (leading zeros): none.
    if (at >= held_.size()) return false;
    if (at == 0) {
        if (byte != 0x1B) return false;
        row_ = column_ = 0;
        inColumn_ = false;
    } else if (at == 1) {
        if (byte != '[') return false;
    } else if (byte >= '0' && byte <= '9') {
        int& number = inColumn_ ? column_ : row_;
        if (number >= 10000) return false;
        number = number * 10 + (byte - '0');
    } else if (byte == ';') {
        if (inColumn_ || row_ == 0) return false;
        inColumn_ = true;
    } else if (byte == 'R' && column_ > 0 && ((row_ == 1 && column_ >= columns_ - 3) || row_ == 2)) {
        // Only where the probe can have left the cursor: ESC [ 1 ; 2 R is
        // also Shift-F3, and a key is never taken.
        answered_ = true;
        repeats_ = row_ == 1 && column_ == columns_;
        heldLength_ = 0;
        return true;
    } else {
        return false;
    }
    held_[heldLength_++] = static_cast<char>(byte);
    return true;
}

std::string_view RepeatAnswerReader::Finish() {
    releasedLength_ = 0;
    Release();
    return {released_.data(), releasedLength_};
}

void RepeatAnswerReader::Release() {
    for (std::size_t i = 0; i < heldLength_; ++i) released_[releasedLength_++] = held_[i];
    heldLength_ = 0;
}

}  // namespace tintlab
