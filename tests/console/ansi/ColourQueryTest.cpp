/*
 * Checks how answers to the colour question are picked out of terminal input, which terminals they
 * identify, and what the question itself must hold. The main test ends the wait after every
 * possible number of bytes and compares what ColourAnswerReader took and gave back with an
 * expectation worked out from the pieces alone. Another reads the TerminalAnswers collected from
 * one long input; the table test fills the same struct by hand for IdentifyTerminal. The last test
 * uses no reader and looks only at the question strings.
 */
#include "console/ansi/ColourQuery.h"
#include "console/ansi/KnownTerminals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tintlab {
namespace {

// Shows control bytes readably in failure messages.
std::string Printable(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        // UTF-8 bytes pass unchanged: where char is signed, 0xC3 is negative and would count as
        // below 0x20 without the cast to unsigned char.
        if (c == '\x1b')
            text += "ESC ";
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            text += "\\x" + std::to_string(int{c}) + " ";
        else
            text += c;
    }
    return text;
}

// What is expected of a piece that came whole. Key bytes come back out; the other three are taken.
// Yes makes the answer DirectColour, No and Attributes make it NoDirectColour if there was none
// yet, and Attributes alone also completes the wait.
enum class Part { Key, No, Yes, Attributes };

struct Piece {
    Part part;
    const char* bytes;
};

// A stream from the terminal: answers of its own and keys typed between them.
struct Stream {
    const char* name;
    // In the order sent. Borders between answers matter, because each one is checked against the
    // cut; two Key pieces in a row mean the same as one joined piece.
    std::vector<Piece> pieces;
};

// Feeds the stream up to cut, where the wait ends, and the rest to the key
// decoder, as the console does: an answer that came whole before the cut is
// taken, and every other byte reaches the decoder in the order it came.
TEST(ColourAnswerReader, TakesWholeAnswersAndPassesEveryOtherByteWhereverTheWaitEnds) {
    // clang-format off
    const Stream streams[] = {
        {"colours with semicolons", {{Part::Yes, "\x1bP1$r0;38;2;1;2;3m\x1b\\"}, {Part::Attributes, "\x1b[?64;1;2;22c"}}},
        {"colours with colons and an empty colour space", {{Part::Yes, "\x1bP1$r0;38:2::1:2:3m\x1b\\"}}},
        {"colours with colons", {{Part::Yes, "\x1bP1$r38:2:1:2:3m\x1b\\"}}},
        {"colours with colour space 0", {{Part::Yes, "\x1bP1$r0;1;38:2:0:1:2:3;4m\x1b\\"}}},
        {"colours as the 256-colour palette", {{Part::No, "\x1bP1$r0;38;5;16m\x1b\\"}, {Part::Attributes, "\x1b[?1;2c"}}},
        {"other colours", {{Part::No, "\x1bP1$r0;1;2;3m\x1b\\"}, {Part::No, "\x1bP1$r48;2;1;2;3m\x1b\\"},
                           {Part::No, "\x1bP1$r38;2;1;2;4m\x1b\\"}, {Part::Yes, "\x1bP1$r38;2;1;2;3;4m\x1b\\"}}},
        {"colours in parts that do not belong together",
         {{Part::No, "\x1bP1$r38:2:1:2:3:4m\x1b\\"}, {Part::No, "\x1bP1$r38;2:1:2:3m\x1b\\"},
          {Part::No, "\x1bP1$r38:2;1;2;3m\x1b\\"}, {Part::No, "\x1bP1$r2:38;2;1;2;3m\x1b\\"}}},
        {"colours without the final m", {{Part::No, "\x1bP1$r0;38;2;1;2;3\x1b\\"}}},
        {"request not understood", {{Part::No, "\x1bP0$r\x1b\\"}, {Part::Attributes, "\x1b[?62;c"}}},
        {"RGB as a boolean", {{Part::No, "\x1bP0$r\x1b\\"}, {Part::Yes, "\x1bP1+r524742\x1b\\"}, {Part::Attributes, "\x1b[?1;2c"}}},
        {"RGB with a value", {{Part::Yes, "\x1bP1+r524742=382F382F38\x1b\\"}}},
        {"RGB of 0", {{Part::No, "\x1bP1+r524742=30\x1b\\"}}},
        {"no RGB", {{Part::No, "\x1bP0+r524742\x1b\\"}, {Part::No, "\x1bP0+r\x1b\\"}, {Part::No, "\x1bP1+r5463\x1b\\"}}},
        {"only the device attributes", {{Part::Attributes, "\x1b[?1;2c"}}},
        {"bare device attributes", {{Part::Attributes, "\x1b[?c"}}},
        {"keys between the answers",
         {{Part::Key, "\x1b[C"}, {Part::Yes, "\x1bP1$r0;38:2::1:2:3m\x1b\\"}, {Part::Key, "q\x1b"},
          {Part::No, "\x1bP1+r524742=30\x1b\\"}, {Part::Key, "\x1b\x1b[6~"}, {Part::Attributes, "\x1b[?6c"},
          {Part::Key, "\x1bOA\r"}}},
        {"a lone Esc key before the answers", {{Part::Key, "\x1b"}, {Part::No, "\x1bP0$r\x1b\\"}, {Part::Key, "\x1b"}}},
        {"Alt-P and Alt-[ are keys", {{Part::Key, "\x1bPx\x1bP1x\x1b[x\x1bP1$x"}, {Part::Attributes, "\x1b[?1c"}}},
        {"other replies pass on", {{Part::Key, "\x1b[?1;2$y\x1b[?1;2R\x1bP1#r\x1b\\"}, {Part::Attributes, "\x1b[?1c"}}},
        {"an answer cut short by an Esc",
         {{Part::Key, "\x1bP1$r0;38"}, {Part::Key, "\x1b[A"}, {Part::Key, "\x1bP1$r0"}, {Part::Yes, "\x1bP1+r524742\x1b\\"}}},
        {"an answer cut short by a control byte", {{Part::Key, "\x1bP1$r0;3\r8m\x1b\\"}, {Part::Key, "\x1b[?1;\x7f" "2c"}}},
        {"an answer too long to be one",
         {{Part::Key, "\x1bP1$r0;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;"
                      "1;1;1;1;1;1;1;38;2;1;2;3m\x1b\\"},
          {Part::Attributes, "\x1b[?1c"}}},
        {"a long answer that fits", {{Part::Yes, "\x1bP1$r0;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;"
                                                 "1;1;1;1;1;38:2::1:2:3m\x1b\\"}}},
        {"UTF-8 keys", {{Part::Key, "\xc3\xa4\x1b\xc3\xa4"}, {Part::Attributes, "\x1b[?1c"}}},
        {"who the terminal is", {{Part::No, "\x1b[>84;0;0c"}, {Part::No, "\x1bP>|tmux 3.3a\x1b\\"}, {Part::Attributes, "\x1b[?1;2c"}}},
        {"a cursor position that was not asked for", {{Part::Key, "\x1b[5;7R"}, {Part::Attributes, "\x1b[?6c"}}},
        {"no version without its bar", {{Part::Key, "\x1bP>x\x1b\\\x1b[>1;2x"}}},
    };
    // clang-format on
    for (const Stream& stream : streams) {
        std::string input;
        for (const Piece& piece : stream.pieces) input += piece.bytes;
        // Cut 0 feeds the reader nothing and cut equal to the size feeds it everything, so a
        // stream of 4 bytes is run 5 times, each with a new reader that remembers no earlier
        // answer.
        for (std::size_t cut = 0; cut <= input.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << stream.name << ", the wait ends after " << cut << " bytes");
            ColourAnswerReader reader;
            std::string decoded;
            for (std::size_t i = 0; i < cut; ++i) decoded += reader.Feed(static_cast<std::uint8_t>(input[i]));
            // Finish hands back the start of an answer still held when the wait ends. It must come
            // before the rest is appended: with ESC [ ? held and 1;2c to come, the other order
            // would jumble the sequence.
            decoded += reader.Finish();
            decoded += input.substr(cut);

            std::string expected;
            ColourAnswer answer = ColourAnswer::None;
            bool complete = false;
            std::size_t end = 0;
            for (const Piece& piece : stream.pieces) {
                end += std::string_view(piece.bytes).size();
                // An answer that ends exactly at the cut is whole. ESC [ ? c has its end at 4: at
                // cut 3 all 4 bytes are expected back, 3 from the reader and 1 never fed; at cut 4
                // it is taken.
                if (piece.part == Part::Key || end > cut) {
                    expected += piece.bytes;
                    continue;
                }
                // Yes wins over what came before, and a later No cannot undo it. With RGB as a
                // boolean, the refusal gives NoDirectColour, the capability turns it into
                // DirectColour, and the attributes leave it there.
                if (piece.part == Part::Yes)
                    answer = ColourAnswer::DirectColour;
                else if (answer == ColourAnswer::None)
                    answer = ColourAnswer::NoDirectColour;
                complete = complete || piece.part == Part::Attributes;
            }
            EXPECT_EQ(Printable(decoded), Printable(expected));
            EXPECT_EQ(reader.Answer(), answer);
            EXPECT_EQ(reader.Complete(), complete);
        }
    }
}

TEST(ColourAnswerReader, KeepsWhoTheTerminalIsWhereTheCursorIsAndWaitsForEveryQuestion) {
    ColourAnswerReader reader;
    // Both calls come before any input. Without ExpectPosition the first report would pass on as
    // keys, as the one not asked for does in the streams above; without ExpectFence the first
    // attributes would complete the reader.
    reader.ExpectPosition();
    reader.ExpectFence();
    std::string passed;
    // The attributes come ahead of the secondary attributes and the version, so the reader must go
    // on taking answers after the first attributes.
    const std::string input =
        "\x1b[12;40R\x1b[?1;2c\x1b[>65;7006;1c\x1bP>|VTE(7006) with a rather long name past its "
        "end\x1b\\x\x1b[3;4R";
    for (const char c : input) passed += reader.Feed(static_cast<std::uint8_t>(c));
    // One question's attributes came; the other's are still awaited, and a
    // second position report, not asked for, passes on.
    EXPECT_FALSE(reader.Complete());
    EXPECT_EQ(Printable(passed), Printable("x\x1b[3;4R"));
    const TerminalAnswers& answers = reader.Answers();
    EXPECT_EQ(answers.row, 12);
    EXPECT_EQ(answers.column, 40);
    EXPECT_EQ(answers.secondary[0], 65);
    EXPECT_EQ(answers.secondary[1], 7006);
    EXPECT_EQ(answers.secondary[2], 1);
    EXPECT_EQ(std::string(answers.version),
              std::string("VTE(7006) with a rather long name past its end").substr(0, 48));
    for (const char c : std::string_view("\x1b[?1;2c")) passed += reader.Feed(static_cast<std::uint8_t>(c));
    EXPECT_TRUE(reader.Complete());
}

// Several rows stand on either side of a limit: 3600 is VTE and 3599 is not, 1700 is alacritty and
// 1699 is not, 40900 is GNU screen and 40800 is not. Whoever moves a limit has to move its rows
// too.
TEST(KnownTerminals, OnlyAnswersInTheTableIdentifyATerminal) {
    struct Case {
        // With -1 in all three, only the version is left to go by: "tmux next-3.4" is identified,
        // "konsole" without a number is not.
        int secondary[3];
        // Can decide a trait as well as the name: both rows with 84;0;0 are tmux, but direct
        // colour is expected only with "tmux 3.3a".
        const char* version;
        const char* name;  // empty: not identified
        // This and the two traits below are false in every row that identifies no terminal.
        bool direct;
        bool holdsEscape;
        bool dropsDirect;
    };
    // clang-format off
    const Case cases[] = {
        {{84, 0, 0},      "tmux 3.3a",  "tmux",       true,  false, false},
        {{84, 0, 0},      "",           "tmux",       false, false, false},
        {{-1, -1, -1},    "tmux next-3.4", "tmux",    true,  false, false},
        {{83, 40900, 0},  "",           "GNU screen", false, true,  true},
        {{83, 40800, 0},  "",           "",           false, false, false},
        {{65, 7006, 1},   "",           "VTE",        true,  false, false},
        {{65, 3600, 1},   "",           "VTE",        true,  false, false},
        {{65, 3599, 1},   "",           "",           false, false, false},
        {{65, 379, 0},    "",           "",           false, false, false},  // xterm as a VT525
        // alacritty from 0.11 (1700) on, with its option 1.
        {{0, 1699, 1},    "",           "",           false, false, false},
        {{0, 1700, 1},    "",           "alacritty",  true,  false, false},
        {{0, 1701, 1},    "",           "alacritty",  true,  false, false},
        {{0, 1700, 0},    "",           "",           false, false, false},
        {{0, 379, 0},     "",           "",           false, false, false},  // xterm as a VT100
        {{41, 379, 0},    "XTerm(379)", "",           false, false, false},
        {{85, 95, 0},     "",           "",           false, false, false},  // urxvt, any version
        // konsole names itself; its attributes alone are those of others.
        {{1, 115, 0},     "Konsole 22.12.3", "konsole", true, false, false},
        {{1, 115, 0},     "",           "",           false, false, false},
        {{-1, -1, -1},    "konsole",    "",           false, false, false},
        {{0, 115, 0},     "",           "",           false, false, false},  // qterminal, cool-retro-term
        {{64, 0, 0},      "",           "",           false, false, false},  // zutty
        {{0, 136, 0},     "",           "",           false, false, false},  // pterm
        {{-1, -1, -1},    "",           "",           false, false, false},  // Eterm, st
    };
    // clang-format on
    for (const Case& c : cases) {
        // New for each row, because copy writes only the version's characters and no closing zero;
        // in a reused struct the tail of a longer version would stay behind a shorter one.
        TerminalAnswers answers;
        for (int i = 0; i < 3; ++i) answers.secondary[i] = c.secondary[i];
        std::string_view(c.version).copy(answers.version, TerminalAnswers::kMaxVersion);
        SCOPED_TRACE(testing::Message()
                     << c.secondary[0] << ";" << c.secondary[1] << ";" << c.secondary[2] << " " << c.version);
        const KnownTerminal known = IdentifyTerminal(answers);
        EXPECT_EQ(known.name, c.name);
        EXPECT_EQ(known.traits.directColour, c.direct);
        EXPECT_EQ(known.traits.holdsLoneEscape, c.holdsEscape);
        EXPECT_EQ(known.traits.dropsDirectColour, c.dropsDirect);
    }
}

TEST(ColourAnswerReader, TheQuestionAsksForColoursAndCapabilityBeforeTheAttributes) {
    // The device attributes come last, so that their answer ends the wait;
    // the colours are reset before anything is drawn.
    const std::string_view q = kColourQuestion;
    const auto colours = q.find("\x1bP$qm\x1b\\");
    const auto capability = q.find("\x1bP+q524742\x1b\\");
    // Asserted, not just expected: npos is the largest value, so if the colours request were
    // missing, the "less than" check below would pass for nothing.
    ASSERT_NE(colours, std::string_view::npos);
    ASSERT_NE(capability, std::string_view::npos);
    // The colour is set before it is asked about, since a terminal reports the colours in force
    // when the request arrives. The streams above count 1;2;3 as a Yes and 1;2;4 as a No.
    EXPECT_LT(q.find("\x1b[38;2;1;2;3m"), colours);
    EXPECT_GT(q.find("\x1b[0m"), colours);
    EXPECT_TRUE(q.ends_with("\x1b[c"));
    // Who it is, before the attributes; GNU screen is asked only that.
    EXPECT_LT(q.find("\x1b[>c\x1b[>q"), q.find("\x1b[c"));
    EXPECT_TRUE(q.ends_with(kWhoQuestion));
    // ESC P opens the requests for colours and capability, so neither may be in what GNU screen is
    // asked.
    EXPECT_EQ(kWhoQuestion.find("\x1bP"), std::string_view::npos);
}

}  // namespace
}  // namespace tintlab
