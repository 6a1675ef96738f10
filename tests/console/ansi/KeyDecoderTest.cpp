/*
 * Feeds terminal byte strings to a KeyDecoder and compares the key codes that come out, along with
 * what the decoder records about sequences it swallows. In the table tests, Check hands each case
 * to Decode, which feeds a burst, lets the wait run out if the decoder is still waiting, and
 * drains the queue through Take. The cases of a table share one decoder, so they also show that
 * nothing left by one case leaks into the next. Extended keys appear as two numbers, 0 and then a
 * scan code. The remaining tests drive Feed directly to look at waiting, classification, a full
 * queue and mouse reports.
 */
#include "console/ansi/KeyDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tintlab {
namespace {

using namespace std::string_view_literals;

constexpr int kE = 0;  // the extended-key prefix, for readability in the tables

// Empties the queue, so keys of one burst are never counted with those of a later one. An extended
// key adds two entries to the result.
std::vector<int> Take(KeyDecoder& decoder) {
    std::vector<int> keys;
    while (decoder.HasKey()) keys.push_back(decoder.Next());
    return keys;
}

// Each burst arrives within the key wait; between bursts the wait runs out.
std::vector<int> Decode(KeyDecoder& decoder, const std::vector<std::string_view>& bursts) {
    std::vector<int> keys;
    for (std::string_view burst : bursts) {
        // Plain char may be signed, so the cast keeps bytes from 0x80 up positive: \xc3 is fed as
        // 195, not -61.
        for (char c : burst) decoder.Feed(static_cast<std::uint8_t>(c));
        // Stands in for the clock: no test really waits. A burst of a lone ESC leaves the decoder
        // waiting, and Timeout then settles it as key 27. When nothing is pending, Timeout is not
        // called.
        if (decoder.Waiting()) decoder.Timeout();
        for (int key : Take(decoder)) keys.push_back(key);
    }
    // Whatever was pending must be settled by now, or the next case on the same decoder would
    // begin in the middle of a sequence.
    EXPECT_FALSE(decoder.Waiting());
    return keys;
}

struct Case {
    const char* name;
    // Views own no bytes. Cases built from std::string temporaries work because those live until
    // the whole Check call has ended. Literals with a NUL inside need the sv suffix, as a view
    // made from a plain pointer would stop at the NUL.
    std::vector<std::string_view> bursts;
    std::vector<int> keys;
};

// Runs the cases in order on the caller's decoder, so its bindings and remembered state carry over
// from case to case. A failure prints the case's name.
void Check(KeyDecoder& decoder, const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(Decode(decoder, c.bursts), c.keys) << c.name;
}

// An LF is dropped only when the byte just before it was a CR, even if that CR came in an earlier
// burst: CR LF, CR, LF gives two Enters, while LF LF LF CR gives four. NUL must vanish because a 0
// among the keys announces an extended key.
TEST(KeyDecoder, PlainBytes) {
    KeyDecoder decoder;
    // clang-format off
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
    // clang-format on
}

// Burst limits decide the meaning here: ESC and "a" in separate bursts are two keys, but in one
// burst they are Alt-a, which is swallowed. Alt takes a whole UTF-8 character with it; in ESC C3 x
// the x cannot continue the character, so it comes out as a key. Literals such as "\x1b" "ab" are
// split because a and b would otherwise be read as further hex digits of the escape.
TEST(KeyDecoder, Escape) {
    KeyDecoder decoder;
    // clang-format off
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
    // clang-format on
}

// Different terminals' sequences for one key must give the same codes: ESC [ A and ESC O A are
// both 0, 72. The function key codes run from 59 for F1 to 68 for F10, then jump to 133 and 134
// for F11 and F12. Keypad keys give the plain character without the 0 prefix.
TEST(KeyDecoder, KnownSequences) {
    KeyDecoder decoder;
    // clang-format off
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
    // clang-format on
}

// Each case ends in or contains ordinary keys, which show exactly where swallowing stops. An
// overlong sequence must still be consumed up to its final byte, or its remaining digits would
// turn up as typed characters; a CR breaks it off and is itself delivered as 13.
TEST(KeyDecoder, UnknownSequencesAreSwallowed) {
    KeyDecoder decoder;
    // clang-format off
    Check(decoder, {
        {"modified keys among known ones", {"\x1b[1;5Ax\x1b[A\x1b[1;2Py\x1bO5Q\x1b[D"}, {'x', kE, 72, 'y', kE, 75}},
        {"other CSI and SS3 keys", {"\x1b[E\x1b[25~\x1b[200~\x1b[?1;2c\x1bOXz"}, {'z'}},
        {"rxvt shifted keys end in $", {"\x1b[2$a\x1b[23$"}, {'a'}},
        {"an unknown Linux console key", {"\x1b[[Zq"}, {'q'}},
        {"a sequence too long for any key", {"\x1b[" + std::string(40, '1') + "Az"}, {'z'}},
        {"too long, then broken", {"\x1b[" + std::string(40, '1') + "\r"}, {13}},
        {"too long, then timed out", {"\x1b[" + std::string(40, '1'), "z"}, {'z'}},
    });
    // clang-format on
}

// After ESC [ M the next three bytes belong to the report whatever they are, so H, P and Q or even
// ESC and NUL give no keys. Inside a string, an ESC followed by a backslash ends it, while an ESC
// followed by [ drops the string and starts a new sequence, so title ESC [ A still yields Up. If
// the wait runs out inside a string, the following bytes are ordinary keys again.
TEST(KeyDecoder, MouseReportsAnswersAndStringsAreSwallowedWhole) {
    // Kept in a variable because several cases are built from it. Its first 5000 bytes lack the
    // closing BEL and so serve as an unfinished string.
    const std::string longString = "\x1b]52;c;" + std::string(100000, 'A') + "\a";
    KeyDecoder decoder;
    // clang-format off
    Check(decoder, {
        {"X10 mouse, bytes that would be keys", {"\x1b[MHPQz"}, {'z'}},
        {"X10 mouse with Esc, NUL and DEL as its bytes", {"\x1b[M\x1b\0\x7fz"sv}, {'z'}},
        {"SGR mouse press and release", {"\x1b[<0;12;5M\x1b[<0;12;5mz"}, {'z'}},
        {"cursor position report", {"\x1b[12;40Rz"}, {'z'}},
        {"device attributes", {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c\x1b[>41;354;0cz"}, {'z'}},
        {"mode reports, DEC and ANSI", {"\x1b[?2004;2$y\x1b[4;1$yz"}, {'z'}},
        {"focus in and out", {"\x1b[I\x1b[Oz"}, {'z'}},
        {"paste marks around pasted text", {"\x1b[200~ab\x1b[201~z"}, {'a', 'b', 'z'}},
        {"OSC ended by BEL", {"\x1b]11;rgb:0000/0000/0000\az"}, {'z'}},
        {"OSC ended by ST", {"\x1b]10;rgb:ffff/ffff/ffff\x1b\\z"}, {'z'}},
        {"DCS, APC, PM and SOS", {"\x1bP1$r0m\x1b\\\x1b_Gi=1;OK\x1b\\\x1b^pm\x1b\\\x1bXsos\az"}, {'z'}},
        {"controls inside a string are its text", {"\x1b]0;a\r\x03\tb\x9b\x1b\\z"}, {'z'}},
        {"a string of 100000 bytes", {longString + "z"}, {'z'}},
        {"an Esc ends a string and starts afresh", {"\x1b]0;title\x1b[Az"}, {kE, 72, 'z'}},
        {"a string cut short is dropped at the wait", {"\x1b]0;tit", "z"}, {'z'}},
        {"a long string cut short too", {longString.substr(0, 5000), "z"}, {'z'}},
        {"a string cut at the Esc of its ST", {"\x1bPq\x1b", "z"}, {'z'}},
        {"Esc after a dropped string is the Esc key", {"\x1b]0;t", "\x1b"}, {27}},
        {"Alt and ] P _ ^ X", {"\x1b]", "a\x1bP", "b\x1b_", "c\x1b^", "d\x1bX", "e"}, {'a', 'b', 'c', 'd', 'e'}},
        {"rxvt's shifted key still ends in $", {"\x1b[3$z"}, {'z'}},
        {"8-bit introducers are plain bytes", {"\x9b" "A\x9d"}, {0x9B, 'A', 0x9D}},
    });
    // clang-format on
}

// What the decoder understood of a swallowed sequence, fed whole and byte by byte.
TEST(KeyDecoder, SwallowedSequencesAreClassifiedWithTheirParameters) {
    using K = SequenceKind;
    struct Classified {
        std::string_view bytes;
        SequenceKind kind;
        // 0 means the sequence has no such part; strings like OSC and DCS are expected with a
        // final of 0.
        char prefix, intermediate, final;
        std::vector<int> parameters;  // all that are given; the first four are kept
    };
    // X10 parameters are the three bytes less 32, wrapping within 8 bits: space, ! and " give 0,
    // 1, 2, while 1F gives 255 and 00 gives 224. Decimal parameters stop at 65535, so 70000
    // becomes 65535. An omitted first number counts as 0, as in ESC [ ; 5 H.
    const Classified cases[] = {
        {"\x1b[M !\"", K::MouseX10, 0, 0, 'M', {0, 1, 2}},
        {"\x1b[M\x1f\xff\x00"sv, K::MouseX10, 0, 0, 'M', {255, 223, 224}},
        {"\x1b[<0;12;5M", K::MouseSgr, '<', 0, 'M', {0, 12, 5}},
        {"\x1b[<2;300;70000m", K::MouseSgr, '<', 0, 'm', {2, 300, 65535}},
        {"\x1b[12;40R", K::CursorPosition, 0, 0, 'R', {12, 40}},
        {"\x1b[?64;1;2;6;9;15;22c", K::DeviceAttributes, '?', 0, 'c', {64, 1, 2, 6, 9, 15, 22}},
        {"\x1b[>41;354;0c", K::DeviceAttributes, '>', 0, 'c', {41, 354, 0}},
        {"\x1b[?2004;2$y", K::Other, '?', '$', 'y', {2004, 2}},
        {"\x1b[4;1$y", K::Other, 0, '$', 'y', {4, 1}},
        {"\x1b[I", K::Other, 0, 0, 'I', {}},
        {"\x1b[O", K::Other, 0, 0, 'O', {}},
        {"\x1b[200~", K::Other, 0, 0, '~', {200}},
        {"\x1b[201~", K::Other, 0, 0, '~', {201}},
        {"\x1b]11;rgb:1a1a/2b2b/3c3c\a", K::Other, 0, 0, 0, {11}},
        {"\x1b]0;12\x1b\\", K::Other, 0, 0, 0, {0}},
        {"\x1bP1$r0m\x1b\\", K::Dcs, 0, 0, 0, {1}},
        {"\x1b_Gi=1\x1b\\", K::Other, 0, 0, 0, {}},
        {"\x1b^x\x1b\\", K::Other, 0, 0, 0, {}},
        {"\x1bX7\a", K::Other, 0, 0, 0, {7}},
        {"\x1b[1;5A", K::Other, 0, 0, 'A', {1, 5}},
        {"\x1b[;5H", K::Other, 0, 0, 'H', {0, 5}},
        {"\x1b[3$", K::Other, 0, 0, '$', {3}},
        {"\x1bO5Q", K::Other, 0, 0, 'Q', {5}},
    };
    for (const Classified& c : cases) {
        for (const bool byteByByte : {false, true}) {
            SCOPED_TRACE(testing::PrintToString(std::string(c.bytes.substr(1))) +
                         (byteByByte ? " byte by byte" : ""));
            KeyDecoder decoder;
            // Something swallowed before must not show through.
            for (const char b : "\x1b[?99;98;97;96x"sv) decoder.Feed(static_cast<std::uint8_t>(b));
            for (const char b : c.bytes) {
                decoder.Feed(static_cast<std::uint8_t>(b));
                if (byteByByte) {
                    EXPECT_FALSE(decoder.HasKey());
                }
            }
            // Timeout is not called in this test, so the last byte alone must have completed the
            // sequence.
            EXPECT_FALSE(decoder.Waiting());
            EXPECT_FALSE(decoder.HasKey());
            const ControlSequence& s = decoder.LastSwallowed();
            EXPECT_EQ(s.kind, c.kind);
            EXPECT_EQ(s.prefix, c.prefix);
            EXPECT_EQ(s.intermediate, c.intermediate);
            EXPECT_EQ(s.final, c.final);
            // The count covers parameters beyond those stored: the device attributes case with
            // seven numbers expects 7, though the loop below compares only the first
            // kMaxParameters of them.
            EXPECT_EQ(s.count, c.parameters.size());
            for (std::size_t i = 0; i < c.parameters.size() && i < ControlSequence::kMaxParameters; ++i) {
                EXPECT_EQ(s.parameters[i], c.parameters[i]) << "parameter " << i;
            }
        }
    }
}

// Every byte but the last must leave the decoder waiting with no key ready, and the last must
// settle it without a Timeout. In ESC [ M ESC [ A the inner ESC [ A is the mouse report's three
// bytes, so no Up key may appear.
TEST(KeyDecoder, WaitsThroughASequenceFedByteByByte) {
    struct Split {
        std::string_view sequence;
        std::vector<int> keys;
    };
    // clang-format off
    const Split splits[] = {
        {"\x1b[24~", {kE, 134}}, {"\x1bOA", {kE, 72}},    {"\x1b[[E", {kE, 63}},
        {"\x1b[1;5A", {}},       {"\x1b\xe2\x94\x80", {}}, {"\x1b" "a", {}},
        {"\x1b[M\x1b[A", {}},   {"\x1b[<0;1;2m", {}},     {"\x1b[?1;2$y", {}},
        {"\x1b]11;rgb:0/0/0\x1b\\", {}}, {"\x1bP1$r0m\a", {}},
    };
    // clang-format on
    KeyDecoder decoder;
    for (const Split& s : splits) {
        SCOPED_TRACE(testing::PrintToString(std::string(s.sequence.substr(1))));
        // Stops one byte short; the final byte is fed after the loop, where the opposite is
        // expected.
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

// Bindings win over the built-in table, and the longest match wins among them all. With ESC O P Q
// bound, ESC O P could still grow, so F1 is held until the next byte or the end of the wait
// decides: ESC O P x gives 0, 59 and then x. An ignored binding leaves the built-in meaning, so 7F
// still gives 8.
TEST(KeyDecoder, BoundSequences) {
    KeyDecoder decoder;
    decoder.Bind("\x1b[L", kScanInsert);  // SCO console kich1, otherwise unknown
    decoder.Bind(
        "\x1b"
        "A",
        kScanUp);                                                  // VT52 kcuu1, otherwise Alt-A
    decoder.Bind("\x1b[7~", kScanEnd);                             // takes precedence over rxvt's Home
    decoder.Bind("\x1b[7~", kScanPageUp);                          // and can be bound again
    decoder.Bind("\x1bOPQ", kScanF12);                             // longer than the built-in F1
    decoder.Bind("\x7f", kScanDelete);                             // not an escape sequence: ignored
    decoder.Bind("\x1b[3~", 0);                                    // no key: ignored
    decoder.Bind("\x1b[" + std::string(20, '1') + "~", kScanF11);  // too long: ignored
    // clang-format off
    Check(decoder, {
        {"a sequence unknown to the built-in table", {"\x1b[L"}, {kE, 82}},
        {"ESC and one byte", {"\x1b" "A\x1b" "B"}, {kE, 72}},
        {"bound over built-in, rebound", {"\x1b[7~\x1b[8~"}, {kE, 73, kE, 79}},
        {"the longest match", {"\x1bOPQ"}, {kE, 134}},
        {"the shorter match when the wait runs out", {"\x1bOP"}, {kE, 59}},
        {"the shorter match, then the rest", {"\x1bOPx\x1bOP\x1b[B"}, {kE, 59, 'x', kE, 59, kE, 80}},
        {"ignored bindings", {"\x7f\x1b[3~"}, {8, kE, 83}},
    });
    // clang-format on
}

TEST(KeyDecoder, KeysThatFindNoRoomAreDroppedWhole) {
    KeyDecoder decoder;
    // Feeds kQueueSize - 1 letters, leaving room for one entry. Up needs two, 0 and 72, so it must
    // be dropped whole, and the b after it takes the last place.
    for (std::size_t i = 0; i + 1 < KeyDecoder::kQueueSize; ++i) decoder.Feed('a');
    for (char c : "\x1b[Ab"sv) decoder.Feed(static_cast<std::uint8_t>(c));
    const std::vector<int> keys = Take(decoder);
    // Ends the test on a mismatch, since the indexing below relies on this size.
    ASSERT_EQ(keys.size(), KeyDecoder::kQueueSize);
    EXPECT_EQ(keys[KeyDecoder::kQueueSize - 2], 'a');
    EXPECT_EQ(keys.back(), 'b') << "half of the Up key was delivered";
    // Once drained, the queue takes an extended key again, both halves in order.
    EXPECT_EQ(Decode(decoder, {"\x1b[B"}), (std::vector<int>{kE, 80}));
}

// Asked for, mouse reports of both forms come in order with the keys: a key
// read passes over them, and without the request they are swallowed as before.
TEST(KeyDecoder, MouseReportsAreDeliveredInOrderWithTheKeysWhenAskedFor) {
    // Four keys with four reports between them: SGR press and release, one X10 report and another
    // SGR press.
    const std::string_view input = "a\x1b[<0;3;4Mb\x1b[<64;10;200m\x1b[M !!c\x1b[<0;1;1Md"sv;
    auto feed = [&](KeyDecoder& decoder) {
        for (char c : input) decoder.Feed(static_cast<std::uint8_t>(c));
    };
    KeyDecoder decoder;
    decoder.DeliverMouse(true);
    feed(decoder);
    std::string got;
    while (decoder.HasKey()) {
        // Has to be asked before each read, because Next would discard a report standing in front
        // of the key.
        if (!decoder.NextIsMouse()) {
            got += static_cast<char>(decoder.Next());
            continue;
        }
        const ControlSequence report = decoder.NextMouse();
        // Marks X10 reports in the text, so the two forms can be told apart even where their
        // numbers are the same, as with the last two.
        got += report.kind == SequenceKind::MouseX10 ? "x10" : report.kind == SequenceKind::MouseSgr ? "" : "?";
        got += "<" + std::to_string(report.parameters[0]) + "," + std::to_string(report.parameters[1]) + "," +
               std::to_string(report.parameters[2]) + report.final + ">";
    }
    EXPECT_EQ(got, "a<0,3,4M>b<64,10,200m>x10<0,1,1M>c<0,1,1M>d");

    // A key read drops the reports in front of the key.
    decoder.DeliverMouse(true);
    feed(decoder);
    EXPECT_EQ(Take(decoder), (std::vector<int>{'a', 'b', 'c', 'd'}));
    KeyDecoder plain;
    feed(plain);
    EXPECT_FALSE(plain.NextIsMouse());
    EXPECT_EQ(Take(plain), (std::vector<int>{'a', 'b', 'c', 'd'}));

    // Reports beyond the room held are dropped; the keys after them come.
    KeyDecoder full;
    full.DeliverMouse(true);
    // Nothing is read meanwhile, so the reports pile up. The test does not fix how many are held,
    // only that it is at least one and fewer than 40.
    for (int i = 0; i < 40; ++i) {
        for (char c : "\x1b[<0;1;1M"sv) full.Feed(static_cast<std::uint8_t>(c));
    }
    full.Feed('x');
    int reports = 0;
    // Stops at the first entry that is not a report, which leaves x for Take.
    while (full.NextIsMouse()) {
        full.NextMouse();
        ++reports;
    }
    EXPECT_GE(reports, 1);
    EXPECT_LT(reports, 40);
    EXPECT_EQ(Take(full), std::vector<int>{'x'});
}

}  // namespace
}  // namespace tintlab
