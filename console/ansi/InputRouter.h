// What the terminal sends, routed: the answers to the questions asked of it
// taken out, the rest decoded into keys and pointer events. Plain code on
// bytes and times, with no terminal behind it: the console reads, polls and
// tells the time, and hands both here.
//
// While answers are awaited, every byte goes through one filter that holds
// what may still become an answer to any question open (AnswerFilter): the
// colour question, who the terminal is and the cursor positions
// (ColourAnswerReader), and the repeat probe (RepeatAnswerReader), whose
// report is taken only once the position asked before it has come, since
// both have one form. A partial answer is held across reads until the
// answers' deadline (kColourAnswerWait and kLateAnswerWait from the last
// question), however the link splits it; after the repeat probe's deadline
// its report is still taken, but only whole within one read, so that a lone
// Esc never waits.
//
// The lone-Esc rule: an Esc held as the start of an answer whose next byte
// came later than the key wait, and that then proved no answer, was the Esc
// key, as the decoder would have taken it without the filter.
//
// The questions end with the primary device attributes, which terminals
// answer last (the fence): the colour answers are complete when a fence has
// come for every question. A terminal that never answered them at all (Eterm)
// is asked for a position alone, and that wait ends with the position.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/Console.h"
#include "console/ansi/AnswerFilter.h"
#include "console/ansi/ColourQuery.h"
#include "console/ansi/KeyDecoder.h"
#include "console/ansi/RepeatProbe.h"

namespace tintlab {

class InputRouter {
public:
    using Clock = std::chrono::steady_clock;
    using Time = Clock::time_point;

    InputRouter() : filter_(*this) {}
    InputRouter(const InputRouter&) = delete;
    InputRouter& operator=(const InputRouter&) = delete;

    // How long to wait after an Esc for the rest of a key's sequence.
    void SetKeyWait(int milliseconds) { keyWait_ = std::chrono::milliseconds(milliseconds); }
    void Bind(std::string_view sequence, std::uint8_t scanCode) { decoder_.Bind(sequence, scanCode); }
    // Mouse reports (SGR or X10) as pointer events, or swallowed.
    void DeliverMouse(bool deliver) { decoder_.DeliverMouse(deliver); }

    // Answers are awaited from now on, until the late wait ends: for a
    // request whose answer the next question's fence ends.
    void BeginAnswers(Time now);
    // A question ended by the device attributes was sent.
    void QuestionSent(Time now);
    // A cursor position report is to come with the answers awaited.
    void ExpectPosition() { colour_.ExpectPosition(); }
    // The cursor position alone was asked (no fence behind it): the wait
    // ends once it has come.
    void PositionAloneSent(Time now);
    // The repeat probe was sent to a terminal that many columns wide.
    void RepeatProbeSent(int columns, Time now);

    bool AnswersPending() const { return colourPending_; }
    // The repeat probe was sent and its report has not come.
    bool RepeatAwaited() const { return repeatAsked_; }
    const ColourAnswerReader& Answers() const { return colour_; }
    // The terminal answered the device attributes at least once.
    bool AttributesAnswered() const { return attributesAnswered_ || colour_.FenceCame(); }
    // The repeat probe's report came since the last call: whether the
    // terminal repeats right.
    bool TakeRepeatAnswer(bool& repeats);

    // Bytes read from the terminal at that time.
    void Feed(const unsigned char* bytes, std::size_t count, Time now);
    // How long the console may wait for input from now, in milliseconds;
    // -1 for as long as it takes.
    int WaitFor(Time now) const;
    // Nothing came until now: the key wait and the answers' deadline
    // decide what is held. True where the answers awaited ended here.
    bool Tick(Time now);

    // The next key or, where pointer events are wanted, the next such
    // event. Mouse reports that nobody acts on are dropped: those for the
    // reads of keys and lines (pointer false), and all while dropPointer.
    bool Next(bool pointer, bool dropPointer, InputEvent& event);

private:
    // The one filter for every answer open, asking the readers.
    class Filter : public AnswerFilter {
    public:
        explicit Filter(InputRouter& router) : AnswerFilter(kLongest), router_(router) {}

    protected:
        bool MayBecomeAnswer(std::string_view held) const override;
        bool TakeAnswer(const ControlSequence& sequence, std::string_view held) override;

    private:
        InputRouter& router_;
    };

    bool FilterOn() const { return colourPending_ || repeatAsked_; }
    // The repeat probe's report may be taken: the position asked before
    // the probe, of the same form, is not awaited.
    bool RepeatOpen() const { return repeatAsked_ && !(colourPending_ && colour_.PositionAwaited()); }
    // A partial answer is held across reads.
    bool HoldAcrossReads(Time now) const { return colourPending_ || (repeatAsked_ && now < repeatDeadline_); }
    void FeedByte(std::uint8_t byte, Time now);
    void ToDecoder(std::string_view bytes);
    void CheckComplete();
    void EndAnswers();

    KeyDecoder decoder_;
    Filter filter_;
    std::chrono::milliseconds keyWait_{50};
    // When the decoder last got bytes: its key wait runs from there.
    Time keyWaitFrom_{};
    // When the Esc that the filter holds came, and whether the byte after
    // it came later than the key wait.
    Time escapeHeldAt_{};
    bool escapeStoodAlone_ = false;

    ColourAnswerReader colour_;
    bool colourPending_ = false;
    bool fenceFree_ = false;      // the reader's first device attributes belong to no question yet
    bool positionAlone_ = false;  // the wait ends with the position
    bool attributesAnswered_ = false;
    Time answersDeadline_{};

    RepeatAnswerReader repeat_{0};
    bool repeatAsked_ = false;
    bool repeatCame_ = false;
    Time repeatDeadline_{};
};

}  // namespace tintlab
