// Feeds arbitrary terminal input to the readers of the terminal's answers
// (the colour question's and the repeat probe's) and checks what the
// console relies on: nothing is invented or reordered (what passes on is the
// input less what was taken), bytes are taken only as an answer, and where
// none was taken everything passes on.
//
// The first input byte is the "the wait ends" marker: wherever it occurs
// later, Finish is called instead of that byte arriving. Its low bits also
// say whether a cursor position was asked for (1) and whether a second
// question awaits its device attributes (2).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/ansi/ColourQuery.h"
#include "console/ansi/RepeatProbe.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The input as the reader got it, and what it passed on.
struct Passage {
    std::string input;
    std::string passed;
};

// Feeds the input through the reader and checks that what passed on is the
// input with some stretches left out, in order.
Passage Feed(tintlab::AnswerFilter& reader, const std::uint8_t* data, std::size_t size) {
    const std::uint8_t marker = data[0];
    Passage p;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == marker) {
            p.passed += reader.Finish();
            continue;
        }
        p.input += static_cast<char>(data[i]);
        const std::string_view out = reader.Feed(data[i]);
        Check(out.size() <= tintlab::AnswerFilter::kLongest);
        p.passed += out;
    }
    p.passed += reader.Finish();
    std::size_t at = 0;
    for (const char c : p.passed) {
        while (at < p.input.size() && p.input[at] != c) ++at;
        Check(at < p.input.size());
        ++at;
    }
    return p;
}

void CheckColourAnswers(const std::uint8_t* data, std::size_t size) {
    tintlab::ColourAnswerReader reader;
    if ((data[0] & 1) != 0) reader.ExpectPosition();
    if ((data[0] & 2) != 0) reader.ExpectFence();
    const Passage p = Feed(reader, data, size);
    const bool taken = p.passed.size() < p.input.size();
    Check(taken == (reader.Answer() != tintlab::ColourAnswer::None));
    Check(!reader.Complete() || taken);
    if (p.input.find('\x1b') == std::string::npos) Check(p.passed == p.input);
    const tintlab::TerminalAnswers& answers = reader.Answers();
    Check(std::memchr(answers.version, '\0', sizeof answers.version) != nullptr);
    Check((answers.row > 0) == (answers.column > 0));
}

void CheckRepeatAnswer(const std::uint8_t* data, std::size_t size) {
    tintlab::RepeatAnswerReader reader(80);
    const Passage p = Feed(reader, data, size);
    if (!reader.Answered()) Check(p.passed == p.input);
    if (reader.Answered()) Check(p.input.find('R') != std::string::npos);
    Check(!reader.Repeats() || reader.Answered());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    CheckColourAnswers(data, size);
    CheckRepeatAnswer(data, size);
    return 0;
}
