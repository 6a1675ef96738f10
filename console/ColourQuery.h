// The question that finds out whether the terminal shows direct colour, and
// the reader that picks the terminal's answers out of what it sends.
//
// The question, sent once as the editor starts, before anything is drawn:
//   ESC [ 38;2;1;2;3 m        a direct colour, for the terminal to report back
//   ESC P $ q m ESC \         DECRQSS: report the current colours (SGR)
//   ESC [ 0 m                 the colours reset again
//   ESC P + q 524742 ESC \    XTGETTCAP: the terminal's capability "RGB"
//   ESC [ c                   primary device attributes, which every terminal answers
// The answers that the reader takes:
//   ESC P n $ r ... m ESC \   the colours; direct colour where they hold
//                             38;2;1;2;3 (or 38:2::1:2:3, 38:2:1:2:3, 38:2:0:1:2:3)
//   ESC P 1 + r 524742 [= value] ESC \   the terminal has RGB (but not
//                             with a value of "0", hexadecimal 30)
//   ESC P 0 + r ... ESC \     it has not
//   ESC [ ? ... c             the device attributes
// Terminals answer in order, so the device attributes come last: no answer
// follows them. Every other byte passes on unchanged, in order: keys that the
// user typed while the terminal was being asked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/ColourMode.h"

namespace tintlab {

inline constexpr std::string_view kColourQuestion =
    "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m\x1bP+q524742\x1b\\\x1b[c";

// How long to wait for the answers, in milliseconds; a terminal that answers
// sooner ends the wait sooner.
inline constexpr int kColourAnswerWait = 100;

class ColourAnswerReader {
public:
    // The longest answer read; a longer one is none of these and passes on.
    static constexpr std::size_t kMaxAnswer = 96;

    // Takes one byte from the terminal and gives back the bytes that turned
    // out to be no answer, in the order they came. The view holds until the
    // next call.
    std::string_view Feed(std::uint8_t byte);
    // The wait is over: gives back the bytes held as the start of an answer,
    // for the key decoder, which swallows the rest of a late answer.
    std::string_view Finish();

    // The device attributes have come: no further answer will.
    bool Complete() const { return complete_; }
    ColourAnswer Answer() const;

private:
    enum class State : std::uint8_t {
        Ground,
        Escape,      // ESC
        CsiStart,    // ESC [
        Attributes,  // ESC [ ? ...
        DcsStart,    // ESC P
        DcsStatus,   // ESC P digits
        DcsKind,     // ESC P n $ or ESC P n +
        DcsBody,     // ESC P n $ r ...
        DcsEscape,   // ... ESC, the start of ST
    };

    bool Step(std::uint8_t byte);
    bool Hold(std::uint8_t byte);
    void Release(std::size_t count);
    void Emit(std::uint8_t byte);
    void TakeReport();

    std::array<char, kMaxAnswer> held_{};
    std::size_t heldLength_ = 0;
    std::array<char, kMaxAnswer + 1> released_{};
    std::size_t releasedLength_ = 0;
    State state_ = State::Ground;
    bool answered_ = false;
    bool direct_ = false;
    bool complete_ = false;
};

}  // namespace tintlab
