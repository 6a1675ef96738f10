// Feeds arbitrary terminal input to the reader of the repeat probe's answer
// and checks what the console relies on: nothing is invented or reordered
// (what passes on is the input less what was taken), bytes are taken only as
// a cursor position report, and where none was taken everything passes on.
//
// The first input byte is the "the read ends" marker: wherever it occurs
// later, Finish is called instead of that byte arriving.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/ansi/RepeatProbe.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t marker = data[0];

    tintlab::RepeatAnswerReader reader(80);
    std::string input;
    std::string passed;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == marker) {
            passed += reader.Finish();
            continue;
        }
        input += static_cast<char>(data[i]);
        passed += reader.Feed(data[i]);
    }
    passed += reader.Finish();

    std::size_t at = 0;
    for (const char c : passed) {
        while (at < input.size() && input[at] != c) ++at;
        Check(at < input.size());
        ++at;
    }
    if (!reader.Answered()) Check(passed == input);
    if (reader.Answered()) Check(input.find('R') != std::string::npos);
    Check(!reader.Repeats() || reader.Answered());
    return 0;
}
