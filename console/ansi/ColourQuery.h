// The question that finds out whether the terminal shows direct colour, and
// the reader that picks the terminal's answers out of what it sends.
//
// The question, sent once as the editor starts, before anything is drawn:
//   ESC [ 38;2;1;2;3 m        a direct colour, for the terminal to report back
//   ESC P $ q m ESC \         DECRQSS: report the current colours (SGR)
//   ESC [ 0 m                 the colours reset again
//   ESC P + q 524742 ESC \    XTGETTCAP: the terminal's capability "RGB"
//   ESC [ > c                 secondary device attributes: the terminal's kind
//   ESC [ > q                 XTVERSION: the terminal's name and version
//   ESC [ c                   primary device attributes, which every terminal answers
// GNU screen prints the strings of the two DCS requests on the real terminal
// instead of passing them on, so it is asked only who it is (kWhoQuestion).
// Before the alternate screen, and again after leaving it, a cursor position
// report (ESC [ 6 n, with the attributes behind it) tells whether the
// terminal really switched back (ExpectPosition).
// The answers that the reader takes:
//   ESC P n $ r ... m ESC \   the colours; direct colour where they hold
//                             38;2;1;2;3 (or 38:2::1:2:3, 38:2:1:2:3, 38:2:0:1:2:3)
//   ESC P 1 + r 524742 [= value] ESC \   the terminal has RGB (but not
//                             with a value of "0", hexadecimal 30)
//   ESC P 0 + r ... ESC \     it has not
//   ESC [ > a ; b ; c c       the secondary device attributes
//   ESC P > | text ESC \      the name and version
//   ESC [ row ; column R      the cursor position, where one was asked for
//   ESC [ ? ... c             the device attributes
// Terminals answer in order, so the device attributes come last: no answer
// of that question follows them. The reader waits for as many of them as
// questions were sent (ExpectFence); until then, it takes the answers out
// of the input as AnswerFilter says.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/ansi/AnswerFilter.h"
#include "console/ansi/ColourMode.h"

namespace tintlab {

inline constexpr std::string_view kColourQuestion =
    "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m\x1bP+q524742\x1b\\\x1b[>c\x1b[>q\x1b[c";
// Who the terminal is, without the colour requests.
inline constexpr std::string_view kWhoQuestion = "\x1b[>c\x1b[>q\x1b[c";
// Where the cursor is: alone in front of another question, or with the
// attributes behind it.
inline constexpr std::string_view kPositionRequest = "\x1b[6n";
inline constexpr std::string_view kPositionQuestion = "\x1b[6n\x1b[c";

// How long the first frame waits for the answers, in milliseconds; a
// terminal that answers sooner ends the wait sooner.
inline constexpr int kColourAnswerWait = 100;
// How long answers are still awaited after that, in milliseconds: the editor
// is drawn meanwhile and painted again in the colours that a late answer
// allows. Terminals measured answer within 220 ms of their window opening,
// and a link's round trip rarely takes longer than a second.
inline constexpr int kLateAnswerWait = 1500;

// What the terminal said about itself.
struct TerminalAnswers {
    static constexpr std::size_t kMaxVersion = 48;
    // The secondary device attributes (kind, version, option), -1 for none.
    int secondary[3] = {-1, -1, -1};
    // The XTVERSION text, such as "tmux 3.3a"; empty where none came.
    char version[kMaxVersion + 1] = {};
    // The colours were reported as an entry of the 256-colour palette (38;5;n).
    bool palette = false;
    // The cursor position reported (1-based), 0 where none came.
    int row = 0;
    int column = 0;
};

class ColourAnswerReader : public AnswerFilter {
public:
    // The longest answer read, in bytes; a longer one is none of these and
    // passes on.
    static constexpr std::size_t kMaxAnswer = kLongest;

    ColourAnswerReader() : AnswerFilter(kMaxAnswer) {}

    // The device attributes have come for every question: no further
    // answer will.
    bool Complete() const { return fences_ == 0; }
    // Device attributes came for at least one question.
    bool FenceCame() const { return fenceCame_; }
    ColourAnswer Answer() const;
    const TerminalAnswers& Answers() const { return answers_; }

    // One more question was sent, ended by the device attributes.
    void ExpectFence() { ++fences_; }
    // Whether a cursor position report is still to come.
    bool PositionAwaited() const { return positionAsked_; }
    // A cursor position report is to come; the old one is forgotten.
    void ExpectPosition() {
        positionAsked_ = true;
        answers_.row = 0;
        answers_.column = 0;
    }

    // Public as well, for InputRouter, which holds the bytes for all readers at once.
    bool MayBecomeAnswer(std::string_view held) const override;
    bool TakeAnswer(const ControlSequence& sequence, std::string_view held) override;

private:
    void TakeReport(std::string_view report);

    bool answered_ = false;
    bool direct_ = false;
    int fences_ = 1;
    bool fenceCame_ = false;
    bool positionAsked_ = false;
    TerminalAnswers answers_;
};

}  // namespace tintlab
