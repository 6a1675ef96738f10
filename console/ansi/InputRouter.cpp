/*
 * Bytes read from the terminal go in through Feed, and keys and pointer events come out of Next.
 * While a question is open, or the filter still holds something, each byte passes the filter,
 * which either keeps it, uses it up in an answer or releases it to the decoder. The colour wait
 * and the repeat probe have flags and deadlines of their own but share that one filter. WaitFor
 * gives the time until Tick has something to decide.
 */
#include "console/ansi/InputRouter.h"

#include "console/ansi/MouseReport.h"

namespace tintlab {

namespace {

int MillisecondsLeft(InputRouter::Time until, InputRouter::Time now) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    // A time already past gives 0, since WaitFor keeps negative numbers for no limit.
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

bool InputRouter::Filter::MayBecomeAnswer(std::string_view held) const {
    if (router_.colourPending_ && router_.colour_.MayBecomeAnswer(held)) return true;
    // Strictly below the limit, because a held text of full length can still be taken but not
    // grow.
    return router_.RepeatOpen() && held.size() < RepeatAnswerReader::kMaxReport &&
           router_.repeat_.MayBecomeAnswer(held);
}

bool InputRouter::Filter::TakeAnswer(const ControlSequence& sequence, std::string_view held) {
    if (router_.RepeatOpen() && held.size() <= RepeatAnswerReader::kMaxReport &&
        router_.repeat_.TakeAnswer(sequence, held)) {
        router_.repeatAsked_ = false;
        router_.repeatCame_ = true;
        return true;
    }
    return router_.colourPending_ && router_.colour_.TakeAnswer(sequence, held);
}

void InputRouter::BeginAnswers(Time now) {
    if (!colourPending_) {
        // Must be read before the reader is replaced, which forgets whether a fence came.
        attributesAnswered_ = AttributesAnswered();
        colour_ = ColourAnswerReader();
        colourPending_ = true;
        fenceFree_ = true;
        positionAlone_ = false;
    }
    answersDeadline_ = now + std::chrono::milliseconds(kColourAnswerWait + kLateAnswerWait);
}

void InputRouter::QuestionSent(Time now) {
    BeginAnswers(now);
    // The first question of a wait uses the fence a new reader already counts on; each later one
    // adds its own. Three questions in one wait make two calls here.
    if (!fenceFree_) colour_.ExpectFence();
    fenceFree_ = false;
}

void InputRouter::PositionAloneSent(Time now) {
    BeginAnswers(now);
    fenceFree_ = false;
    positionAlone_ = true;
    colour_.ExpectPosition();
}

void InputRouter::RepeatProbeSent(int columns, Time now) {
    repeat_ = RepeatAnswerReader(columns);
    repeatAsked_ = true;
    repeatCame_ = false;
    repeatDeadline_ = now + std::chrono::milliseconds(kColourAnswerWait + kLateAnswerWait);
}

bool InputRouter::TakeRepeatAnswer(bool& repeats) {
    // One report gives true once; repeats is left alone otherwise.
    if (!repeatCame_) return false;
    repeatCame_ = false;
    repeats = repeat_.Repeats();
    return true;
}

void InputRouter::Feed(const unsigned char* bytes, std::size_t count, Time now) {
    for (std::size_t i = 0; i < count; ++i) FeedByte(bytes[i], now);
    // After the deadline a report is written whole: the start of one left
    // at the end of a read is a key (a lone Esc must not wait here).
    if (filter_.Holding() && !HoldAcrossReads(now)) ToDecoder(filter_.Finish());
    keyWaitFrom_ = now;
}

void InputRouter::FeedByte(std::uint8_t byte, Time now) {
    // A filter that still holds bytes gets the next one even with no question open, or that byte
    // would overtake them.
    if (!FilterOn() && !filter_.Holding()) {
        decoder_.Feed(byte);
        return;
    }
    const bool held = filter_.Holding();
    // Judged before the filter takes the byte, while the Esc is all it holds. With a key wait of
    // 50 ms, a byte 80 ms after the Esc marks it as alone, and the mark stays while more bytes are
    // held.
    if (filter_.HoldsEscapeOnly()) escapeStoodAlone_ = now - escapeHeldAt_ > keyWait_;
    const bool stoodAlone = held && escapeStoodAlone_;
    const std::string_view released = filter_.Feed(byte);
    // A new answer may begin with this byte.
    if (filter_.Holding() && (!held || !released.empty())) {
        escapeHeldAt_ = now;
        escapeStoodAlone_ = false;
    }
    std::size_t from = 0;
    if (stoodAlone && !released.empty()) {
        // No answer after all, and the Esc it began with came alone: the
        // Esc key, as the decoder would have taken it without the filter.
        decoder_.Feed(static_cast<std::uint8_t>(released[0]));
        // Ends the Esc here so that the bytes released after it are not joined to it.
        decoder_.Timeout();
        from = 1;
    }
    ToDecoder(released.substr(from));
    CheckComplete();
}

void InputRouter::ToDecoder(std::string_view bytes) {
    for (const char b : bytes) decoder_.Feed(static_cast<std::uint8_t>(b));
}

void InputRouter::CheckComplete() {
    if (!colourPending_) return;
    if (colour_.Complete() || (positionAlone_ && !colour_.PositionAwaited())) colourPending_ = false;
}

// The late wait is over: what the filter held was no answer after all.
void InputRouter::EndAnswers() {
    colourPending_ = false;
    ToDecoder(filter_.Finish());
}

int InputRouter::WaitFor(Time now) const {
    int timeout = decoder_.Waiting() ? MillisecondsLeft(keyWaitFrom_ + keyWait_, now) : -1;
    const auto earlier = [&](Time until) {
        const int left = MillisecondsLeft(until, now);
        if (timeout < 0 || left < timeout) timeout = left;
    };
    if (colourPending_) earlier(answersDeadline_);
    // Without a held byte this deadline has nothing to release, and during the colour wait the
    // answers' deadline governs.
    if (filter_.Holding() && repeatAsked_ && !colourPending_) earlier(repeatDeadline_);
    return timeout;
}

// At most one step is taken per call. Bytes released here start a new key wait, so an Esc among
// them becomes a key only at a later Tick.
bool InputRouter::Tick(Time now) {
    bool ended = false;
    if (colourPending_ && now >= answersDeadline_) {
        EndAnswers();
        ended = true;
        keyWaitFrom_ = now;
    } else if (filter_.Holding() && !HoldAcrossReads(now)) {
        ToDecoder(filter_.Finish());
        keyWaitFrom_ = now;
    } else if (decoder_.Waiting() && now >= keyWaitFrom_ + keyWait_) {
        decoder_.Timeout();
    }
    return ended;
}

bool InputRouter::Next(bool pointer, bool dropPointer, InputEvent& event) {
    while (decoder_.HasKey()) {
        if (!decoder_.NextIsMouse()) {
            event = {InputKind::Key, decoder_.Next()};
            return true;
        }
        // An unwanted or unreadable report is still taken out, so that the keys behind it are
        // reached.
        const ControlSequence report = decoder_.NextMouse();
        if (pointer && !dropPointer && ReadMouseReport(report, event)) return true;
    }
    return false;
}

}  // namespace tintlab
