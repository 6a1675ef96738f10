/*
 * Feeds terminal bytes to a KeyDecoder and checks the key codes that come out. Feed() takes one
 * byte, HasKey() and Next() empty the queue of finished keys, and Waiting() says that the bytes so
 * far could still become a longer sequence, which Timeout() then settles. Decode() plays the part
 * of the read loop, ending each burst with that timeout. One decoder runs through all rows of a
 * table, so what one row leaves behind can upset the next.
 */
#include "console/KeyDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tintlab {
namespace {

using namespace std::string_view_literals;

// An extended key comes out as two values, 0 and then a scan code: Up is 0, 72.
constexpr int kE = 0;  // the extended-key prefix, for readability in the tables

std::vector<int> Take(KeyDecoder& decoder) {
    std::vector<int> keys;
    while (decoder.HasKey()) keys.push_back(decoder.Next());
    return keys;
}

// Each burst arrives within the key wait; between bursts the wait runs out.
std::vector<int> Decode(KeyDecoder& decoder, const std::vector<std::string_view>& bursts) {
    std::vector<int> keys;
    for (std::string_view burst : bursts) {
        for (char c : burst) decoder.Feed(static_cast<std::uint8_t>(c));
        // Stands for the wait running out: a lone Esc becomes 27 here, and an unfinished "\x1b[2"
        // is thrown away.
        if (decoder.Waiting()) decoder.Timeout();
        for (int key : Take(decoder)) keys.push_back(key);
    }
    // A decoder still waiting here would take the first bytes of the next row as part of this one.
    EXPECT_FALSE(decoder.Waiting());
    return keys;
}

struct Case {
    const char* name;
    // Views, not copies: the sequences that some rows build with std::string live only until the
    // end of the Check() statement, so a Case must not be kept beyond it.
    std::vector<std::string_view> bursts;
    std::vector<int> keys;
};

void Check(KeyDecoder& decoder, const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(Decode(decoder, c.bursts), c.keys) << c.name;
}

TEST(KeyDecoder, PlainBytes) {
    KeyDecoder decoder;
    // A CR makes an LF directly after it silent, even in a later burst, so "\r\n", "\r", "\n"
    // gives two Enters and not three. The row with "a\0b" needs the sv suffix, or the view would
    // end at the NUL.
    Check(decoder, {
        {"characters", {"aZ9 "}, {'a', 'Z', '9', ' '}},
        {"CR and LF are Enter", {"\r", "a", "\n"}, {13, 'a', 13}},
        {"LF right after CR is the same Enter", {"\r\n", "\r", "\n"}, {13, 13}},
        {"LF LF and LF CR are two", {"\n\n\n\r"}, {13, 13, 13, 13}},
        {"CR CR is two", {"\r\r"}, {13, 13}},
        {"CR LF after other keys", {"a\r\nb"}, {'a', 13, 'b'}},
        {"Backspace as 127 or 8", {"\x7f\b"}, {8, 8}},
        {"Ctrl-C and Tab", {"\x03\t"}, {3, 9}},
        {"NUL would look like an extended key", {"a\0b"sv}, {'a', 'b'}},
        {"UTF-8 passes through", {"\xc3\xa9\xe2\x94\x80"}, {0xC3, 0xA9, 0xE2, 0x94, 0x80}},
    });
}

// A character right after Esc counts as an Alt combination and is dropped whole, UTF-8 included. A
// byte that cannot continue it is read afresh, so ESC 0xC3 x gives x. Split literals such as
// "\x1b" "ab" stop the hex escape from taking in the letters.
TEST(KeyDecoder, Escape) {
    KeyDecoder decoder;
    Check(decoder, {
        {"lone Esc", {"\x1b"}, {27}},
        {"Esc Esc", {"\x1b\x1b"}, {27, 27}},
        {"Esc then Up", {"\x1b\x1b[A"}, {27, kE, 72}},
        {"Esc, then a key after the wait", {"\x1b", "a"}, {27, 'a'}},
        {"Alt-letter", {"\x1b" "ab"}, {'b'}},
        {"Alt-Enter", {"\x1b\rx"}, {'x'}},
        {"Alt and a UTF-8 character", {"\x1b\xc3\xa9x"}, {'x'}},
        {"Alt and a broken UTF-8 character", {"\x1b\xc3x"}, {'x'}},
        {"ESC [ alone is dropped", {"\x1b[", "A"}, {'A'}},
        {"an incomplete sequence is dropped", {"\x1b[2", "4~"}, {'4', '~'}},
        {"ESC O alone is dropped", {"\x1bO", "B"}, {'B'}},
        {"a control byte ends a sequence", {"\x1b[1\r"}, {13}},
        {"an Esc restarts a sequence", {"\x1b[1\x1b[B"}, {kE, 80}},
    });
}

// F1 to F10 run from 59 to 68, but F11 and F12 are 133 and 134. The VT220 numbers skip 16 and 22:
// 15 is F5 (63) and 17 is F6 (64).
TEST(KeyDecoder, KnownSequences) {
    KeyDecoder decoder;
    Check(decoder, {
        {"cursor keys", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {kE, 72, kE, 80, kE, 77, kE, 75}},
        {"application cursor keys", {"\x1bOA\x1bOB\x1bOC\x1bOD"}, {kE, 72, kE, 80, kE, 77, kE, 75}},
        {"Home and End", {"\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~"},
         {kE, 71, kE, 79, kE, 71, kE, 79, kE, 71, kE, 79, kE, 71, kE, 79}},
        {"Insert, Delete, Page Up, Page Down", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, {kE, 82, kE, 83, kE, 73, kE, 81}},
        {"F1-F4 as PF1-PF4", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {kE, 59, kE, 60, kE, 61, kE, 62}},
        {"F1-F12 as VT220", {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"
                             "\x1b[23~\x1b[24~"},
         {kE, 59, kE, 60, kE, 61, kE, 62, kE, 63, kE, 64, kE, 65, kE, 66, kE, 67, kE, 68, kE, 133, kE, 134}},
        {"Linux console F1-F5", {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}, {kE, 59, kE, 60, kE, 61, kE, 62, kE, 63}},
        {"application keypad", {"\x1bOM\x1bOp\x1bOy\x1bOk"}, {13, '0', '9', '+'}},
    });
}

// Swallowing runs to the final byte, however long the sequence: 40 digits and the A vanish, and
// only the z is a key. Stopping at a length limit would type the rest as text.
TEST(KeyDecoder, UnknownSequencesAreSwallowed) {
    KeyDecoder decoder;
    Check(decoder, {
        {"modified keys among known ones", {"\x1b[1;5Ax\x1b[A\x1b[1;2Py\x1bO5Q\x1b[D"}, {'x', kE, 72, 'y', kE, 75}},
        {"other CSI and SS3 keys", {"\x1b[E\x1b[25~\x1b[200~\x1b[?1;2c\x1bOXz"}, {'z'}},
        {"rxvt shifted keys end in $", {"\x1b[2$a\x1b[23$"}, {'a'}},
        {"an unknown Linux console key", {"\x1b[[Zq"}, {'q'}},
        {"a sequence too long for any key", {"\x1b[" + std::string(40, '1') + "Az"}, {'z'}},
        {"too long, then broken", {"\x1b[" + std::string(40, '1') + "\r"}, {13}},
        {"too long, then timed out", {"\x1b[" + std::string(40, '1'), "z"}, {'z'}},
    });
}

TEST(KeyDecoder, WaitsThroughASequenceFedByteByByte) {
    struct Split {
        std::string_view sequence;
        std::vector<int> keys;
    };
    const Split splits[] = {
        {"\x1b[24~", {kE, 134}}, {"\x1bOA", {kE, 72}},    {"\x1b[[E", {kE, 63}},
        {"\x1b[1;5A", {}},       {"\x1b\xe2\x94\x80", {}}, {"\x1b" "a", {}},
    };
    KeyDecoder decoder;
    for (const Split& s : splits) {
        SCOPED_TRACE(testing::PrintToString(std::string(s.sequence.substr(1))));
        for (std::size_t i = 0; i + 1 < s.sequence.size(); ++i) {
            decoder.Feed(static_cast<std::uint8_t>(s.sequence[i]));
            EXPECT_TRUE(decoder.Waiting()) << "after byte " << i;
            EXPECT_FALSE(decoder.HasKey()) << "after byte " << i;
        }
        decoder.Feed(static_cast<std::uint8_t>(s.sequence.back()));
        EXPECT_FALSE(decoder.Waiting());
        EXPECT_EQ(Take(decoder), s.keys);
    }
}

TEST(KeyDecoder, BoundSequences) {
    KeyDecoder decoder;
    decoder.Bind("\x1b[L", kScanInsert);          // SCO console kich1, otherwise unknown
    decoder.Bind("\x1b" "A", kScanUp);             // VT52 kcuu1, otherwise Alt-A
    decoder.Bind("\x1b[7~", kScanEnd);             // takes precedence over rxvt's Home
    decoder.Bind("\x1b[7~", kScanPageUp);          // and can be bound again
    // Makes the whole F1 sequence the start of another, so F1 now has to wait: "\x1bOP" gives 59
    // only at the timeout or when a byte such as x does not fit, and that x then counts as a key
    // itself.
    decoder.Bind("\x1bOPQ", kScanF12);             // longer than the built-in F1
    decoder.Bind("\x7f", kScanDelete);             // not an escape sequence: ignored
    decoder.Bind("\x1b[3~", 0);                    // no key: ignored
    decoder.Bind("\x1b[" + std::string(20, '1') + "~", kScanF11);  // too long: ignored
    Check(decoder, {
        {"a sequence unknown to the built-in table", {"\x1b[L"}, {kE, 82}},
        {"ESC and one byte", {"\x1b" "A\x1b" "B"}, {kE, 72}},
        {"bound over built-in, rebound", {"\x1b[7~\x1b[8~"}, {kE, 73, kE, 79}},
        {"the longest match", {"\x1bOPQ"}, {kE, 134}},
        {"the shorter match when the wait runs out", {"\x1bOP"}, {kE, 59}},
        {"the shorter match, then the rest", {"\x1bOPx\x1bOP\x1b[B"}, {kE, 59, 'x', kE, 59, kE, 80}},
        {"ignored bindings", {"\x7f\x1b[3~"}, {8, kE, 83}},
    });
}

TEST(KeyDecoder, KeysThatFindNoRoomAreDroppedWhole) {
    KeyDecoder decoder;
    // Leaves one free place. Up needs two, for 0 and 72, so both are dropped, and the b still fits
    // into the last place.
    for (std::size_t i = 0; i + 1 < KeyDecoder::kQueueSize; ++i) decoder.Feed('a');
    for (char c : "\x1b[Ab"sv) decoder.Feed(static_cast<std::uint8_t>(c));
    const std::vector<int> keys = Take(decoder);
    ASSERT_EQ(keys.size(), KeyDecoder::kQueueSize);
    EXPECT_EQ(keys[KeyDecoder::kQueueSize - 2], 'a');
    EXPECT_EQ(keys.back(), 'b') << "half of the Up key was delivered";
    EXPECT_EQ(Decode(decoder, {"\x1b[B"}), (std::vector<int>{kE, 80}));
}

}  // namespace
}  // namespace tintlab
