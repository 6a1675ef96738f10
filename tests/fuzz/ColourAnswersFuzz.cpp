// Feeds arbitrary terminal input to the reader of the colour answers and
// checks what the console relies on: nothing is invented or reordered (what
// passes on is the input less what was taken), bytes are taken only as an
// answer, and a stream without an Esc passes on whole.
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

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t marker = data[0];

    tintlab::ColourAnswerReader reader;
    if ((marker & 1) != 0) reader.ExpectPosition();
    if ((marker & 2) != 0) reader.ExpectFence();
    std::string input;
    std::string passed;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == marker) {
            passed += reader.Finish();
            continue;
        }
        input += static_cast<char>(data[i]);
        const std::string_view out = reader.Feed(data[i]);
        Check(out.size() <= tintlab::ColourAnswerReader::kMaxAnswer + 1);
        passed += out;
    }
    passed += reader.Finish();

    // What passed on is the input with some stretches left out, in order.
    std::size_t at = 0;
    for (const char c : passed) {
        while (at < input.size() && input[at] != c) ++at;
        Check(at < input.size());
        ++at;
    }
    const bool taken = passed.size() < input.size();
    Check(taken == (reader.Answer() != tintlab::ColourAnswer::None));
    Check(!reader.Complete() || taken);
    if (input.find('\x1b') == std::string::npos) Check(passed == input);
    const tintlab::TerminalAnswers& answers = reader.Answers();
    Check(std::memchr(answers.version, '\0', sizeof answers.version) != nullptr);
    Check((answers.row > 0) == (answers.column > 0));
    return 0;
}
