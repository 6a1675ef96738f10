#include "console/ansi/AnswerFilter.h"

namespace tintlab {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

}  // namespace

std::string_view AnswerFilter::Feed(std::uint8_t byte) {
    releasedLength_ = 0;
    if (!Take(byte)) released_[releasedLength_++] = static_cast<char>(byte);
    return {released_.data(), releasedLength_};
}

std::string_view AnswerFilter::Finish() {
    releasedLength_ = 0;
    Release(heldLength_);
    return {released_.data(), releasedLength_};
}

// Holds the byte, takes it with an answer or releases it with the bytes
// before it (true); false where it is to pass on by itself, after what was
// released.
bool AnswerFilter::Take(std::uint8_t byte) {
    if (heldLength_ == 0) {
        if (byte != kEsc) return false;
        parser_.Start();
        held_[heldLength_++] = static_cast<char>(kEsc);
        return true;
    }
    held_[heldLength_++] = static_cast<char>(byte);
    const std::string_view held(held_.data(), heldLength_);
    switch (parser_.Step(byte)) {
    case EscapeParser::Outcome::More:
        // Room for the byte that would end it, too.
        if (heldLength_ < longest_ && MayBecomeAnswer(held)) return true;
        break;
    case EscapeParser::Outcome::Complete:
        if (TakeAnswer(parser_.Sequence(), held)) {
            heldLength_ = 0;
            return true;
        }
        // The byte ends a sequence that is no answer: it goes with it.
        Release(heldLength_);
        return true;
    case EscapeParser::Outcome::Broken: break;
    case EscapeParser::Outcome::Restart:
        // The Esc that ended the string begins what comes next.
        Release(heldLength_ - 2);
        held_[0] = static_cast<char>(kEsc);
        heldLength_ = 1;
        parser_.Start();
        return Take(byte);
    }
    Release(heldLength_ - 1);
    return Take(byte);
}

void AnswerFilter::Release(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) released_[releasedLength_++] = held_[i];
    heldLength_ = 0;
}

}  // namespace tintlab
