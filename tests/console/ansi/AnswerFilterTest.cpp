#include "console/ansi/AnswerFilter.h"

#include <gtest/gtest.h>

#include <string>

#include "console/ansi/ColourQuery.h"
#include "console/ansi/RepeatProbe.h"

namespace tintlab {
namespace {

// An answer exactly as long as a reader takes is taken; one byte longer, the
// same answer passes on whole and in order, never more at once than the
// filter holds. Each reader at its own limit, as the filter's buffers end
// there.
TEST(AnswerFilter, AnAnswerOneByteLongerThanTheLongestPassesOnWhole) {
    // ESC P > | text ESC \ (the colour reader's version) and ESC [ 0..01 ; 80 R
    // (the repeat probe's report, with leading zeros), of a given length.
    const auto version = [](std::size_t length) { return "\x1bP>|" + std::string(length - 6, 'v') + "\x1b\\"; };
    const auto report = [](std::size_t length) { return "\x1b[" + std::string(length - 7, '0') + "1;80R"; };
    struct Case {
        std::string bytes;
        bool taken;
    };
    const std::size_t colourLongest = ColourAnswerReader::kMaxAnswer;
    const std::size_t repeatLongest = RepeatAnswerReader::kMaxReport;
    ASSERT_EQ(colourLongest, AnswerFilter::kLongest);
    for (const bool colour : {true, false}) {
        const std::size_t longest = colour ? colourLongest : repeatLongest;
        const auto make = colour ? version : report;
        const Case cases[] = {
            {make(longest - 1), true},
            {make(longest), true},
            {make(longest + 1), false},
            {make(longest + 2), false},
        };
        for (const Case& c : cases) {
            ColourAnswerReader colours;
            RepeatAnswerReader repeat(80);
            AnswerFilter& reader = colour ? static_cast<AnswerFilter&>(colours) : repeat;
            std::string passed;
            for (const char b : c.bytes) {
                const std::string_view out = reader.Feed(static_cast<std::uint8_t>(b));
                EXPECT_LE(out.size(), longest) << c.bytes.size();
                passed += out;
            }
            passed += reader.Finish();
            const std::string where = (colour ? "colours, " : "repeat, ") + std::to_string(c.bytes.size());
            EXPECT_EQ(passed, c.taken ? "" : c.bytes) << where;
            if (colour) {
                EXPECT_EQ(colours.Answers().version[0] != '\0', c.taken) << where;
            } else {
                EXPECT_EQ(repeat.Answered(), c.taken) << where;
            }
        }
    }
}

}  // namespace
}  // namespace tintlab
