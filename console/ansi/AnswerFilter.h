// Takes a terminal's answers to a question out of what it sends, and passes
// every other byte on unchanged, in order: keys that the user typed while
// the terminal was being asked.
//
// An Esc may begin an answer. Its sequence is read by the escape parser and
// its bytes are held for as long as the reader of the answers says that
// they may still become one (MayBecomeAnswer), however long the terminal
// takes: a slow link splits an answer anywhere, and no part of an answer may
// ever be taken as a key. A whole sequence that is an answer (TakeAnswer) is
// taken. Otherwise the held bytes pass on, and the byte that showed them to
// be no answer is taken afresh, since it may begin one itself (an Esc that
// ends a string, too).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/ansi/EscapeParser.h"

namespace tintlab {

class AnswerFilter {
public:
    // The longest answer that any reader takes, in bytes.
    static constexpr std::size_t kLongest = 97;

    // longest: the longest answer that this reader takes (at most
    // kLongest); a sequence that cannot end within it is none.
    explicit AnswerFilter(std::size_t longest) : longest_(longest < kLongest ? longest : kLongest) {}
    AnswerFilter(const AnswerFilter&) = default;
    AnswerFilter& operator=(const AnswerFilter&) = default;
    virtual ~AnswerFilter() = default;

    // Takes one byte from the terminal and gives back the bytes that turned
    // out to be no answer, in the order they came. The view holds until the
    // next call.
    std::string_view Feed(std::uint8_t byte);
    // The wait is over: gives back the bytes held as the start of an answer.
    std::string_view Finish();

    // Bytes are held as what may be the start of an answer; HoldsEscapeOnly
    // where that is a lone Esc, which may also be the Esc key.
    bool Holding() const { return heldLength_ > 0; }
    bool HoldsEscapeOnly() const { return heldLength_ == 1; }

protected:
    // Whether the held bytes (an Esc and what followed it, a sequence not
    // yet complete) may still become an answer.
    virtual bool MayBecomeAnswer(std::string_view held) const = 0;
    // A complete sequence, as parsed and as held: whether it is an answer,
    // which is then taken.
    virtual bool TakeAnswer(const ControlSequence& sequence, std::string_view held) = 0;

private:
    bool Take(std::uint8_t byte);
    void Release(std::size_t count);

    std::array<char, kLongest> held_{};
    std::size_t heldLength_ = 0;
    std::size_t longest_;
    std::array<char, kLongest> released_{};
    std::size_t releasedLength_ = 0;
    EscapeParser parser_;
};

}  // namespace tintlab
