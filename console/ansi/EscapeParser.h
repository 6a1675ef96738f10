// The syntax of what a terminal sends after an Esc, one byte at a time: the
// one parser of escape sequences, for the keys and for the answers to the
// questions asked of the terminal alike.
//
//   ESC [ prefix parameters intermediates final   CSI (ESC [ [ x: the Linux
//                                                 console's function keys;
//                                                 ESC [ M and three bytes of
//                                                 any value: an X10 mouse report)
//   ESC O parameters intermediates final           SS3
//   ESC ] P _ ^ X ... BEL or ST (ESC \)            OSC, DCS, APC, PM, SOS, of
//                                                 any length
//   ESC and a UTF-8 character, ESC and any other byte   Alt and a key
//
// The parser keeps the numbers of the parameters, not the bytes: whoever
// needs the text of a sequence keeps its bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tintlab {

// What a complete sequence is, as far as anything in the program asks.
enum class SequenceKind : std::uint8_t {
    Other,             // a key, Alt and a key, or any other sequence
    MouseSgr,          // ESC [ < b ; c ; r M (pressed) or m (released)
    MouseX10,          // ESC [ M b c r, each byte less 32 (a release as button 3)
    CursorPosition,    // ESC [ r ; c R or ESC [ ? r ; c R (also what xterm sends for a modified F3)
    DeviceAttributes,  // ESC [ ? ... c or ESC [ > ... c
    Dcs,               // ESC P ... BEL or ST
};

struct ControlSequence {
    static constexpr std::size_t kMaxParameters = 4;

    SequenceKind kind = SequenceKind::Other;
    char prefix = 0;         // '<', '=', '>' or '?' before the parameters
    char intermediate = 0;   // the last byte from ' ' to '/' before the final byte
    char final = 0;          // the final byte of ESC [ and ESC O sequences
    std::uint8_t count = 0;  // parameters given; only the first kMaxParameters are kept
    // Decimal numbers (at most 65535; an empty one is 0). A string keeps the
    // number that begins it (OSC 11 ; ... gives 11).
    std::array<std::uint16_t, kMaxParameters> parameters{};
};

class EscapeParser {
public:
    // More: the sequence goes on. Complete: the byte ends it. Broken: the
    // byte is not part of it (the sequence ends before it). Restart: an Esc
    // in a string ended the string, and that Esc with this byte begins
    // another sequence.
    enum class Outcome : std::uint8_t { More, Complete, Broken, Restart };

    // A sequence begins: its Esc has come.
    void Start() { *this = {}; }
    // The next byte after the Esc; once the outcome is other than More, the
    // sequence is over and the parser awaits Start.
    Outcome Step(std::uint8_t byte);
    // The sequence as far as it got, classified (after Complete: whole).
    ControlSequence Sequence() const;

private:
    enum class Syntax : std::uint8_t { Esc, CsiStart, Csi, CsiBracket, Ss3, AltUtf8, MouseX10, String, StringEsc };

    Outcome StepCsi(std::uint8_t byte);
    void TakeDigit(std::uint8_t byte);
    void EndParameter();

    Syntax syntax_ = Syntax::Esc;
    std::uint8_t bytesLeft_ = 0;  // of an Alt-character or an X10 mouse report; 1 at a string's start
    ControlSequence parsed_{};    // the sequence as far as its syntax has got
    bool inParameter_ = false;    // a parameter has begun and is not yet stored
};

}  // namespace tintlab
