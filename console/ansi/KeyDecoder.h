// Turns the bytes that a terminal sends into the PC key model: one byte per
// character, 0 and a scan code for cursor, paging, editing and function keys.
//
// Plain bytes pass through (UTF-8 characters as their bytes), with Enter as
// 13 (CR, LF, and a CR LF pair once), Backspace as 8 (8 or 127); a NUL byte
// is dropped, since 0 starts an extended key. An Esc starts a sequence, read
// by EscapeParser: the key sequences of terminfo (Bind) and the usual xterm,
// VT220, rxvt, Linux console and PuTTY forms become extended keys, the
// application keypad's Enter and digits become characters, and every other
// complete sequence is swallowed whole: a modified key, Alt and a key,
// mouse reports (X10's ESC [ M and three bytes of any value, SGR's
// ESC [ < ... M), the terminal's answers (cursor position, device
// attributes, mode reports, focus, paste marks) and the strings OSC, DCS,
// APC, PM and SOS (ESC ] P _ ^ X, ended by BEL or ST, ESC \), of any
// length. Nothing of a sequence is ever delivered as characters.
//
// The 8-bit forms of these introducers (0x90, 0x9B, 0x9D, ...) are plain
// bytes: they are UTF-8 continuation bytes, and lead or letter bytes in
// other multi-byte and 8-bit encodings, and a terminal sends them only when
// told to, which this program never does.
//
// When the next byte does not come within the key wait, the console calls
// Timeout: a lone Esc is then the Esc key (27); an incomplete sequence, such
// as ESC [ alone (Alt-[) or a string without its end, is dropped. A
// terminal's answer arrives whole within milliseconds, so the wait also
// bounds a string: a key pressed after the wait is never taken into one.
// An Esc inside a string ends it and starts a sequence afresh, as
// terminals take it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/Console.h"
#include "console/ansi/EscapeParser.h"

namespace tintlab {

class KeyDecoder {
public:
    // The longest sequence that can be a key; longer ones are swallowed.
    static constexpr std::size_t kMaxSequence = 16;
    static constexpr std::size_t kMaxBindings = 32;
    // Key bytes held until taken; a key that finds no room is dropped, so
    // the console takes the keys before feeding this many more bytes.
    static constexpr std::size_t kQueueSize = 256;

    // A terminfo key string (kcuu1, khome, kf1, ...) for an extended key. It
    // takes precedence over the built-in forms. Sequences that do not start
    // with Esc, are longer than kMaxSequence or have scan code 0 are ignored:
    // a key sending a plain byte stays that byte (127 is Backspace).
    void Bind(std::string_view sequence, std::uint8_t scanCode);

    void Feed(std::uint8_t byte);
    // An Esc or an incomplete sequence awaits more bytes.
    bool Waiting() const { return length_ > 0; }
    // The key wait ran out: decides what the waiting bytes are.
    void Timeout();

    // A key byte, or a delivered mouse report, waits.
    bool HasKey() const { return queued_ > 0; }
    // The next key-model byte; only when HasKey(). Mouse reports in front
    // of it are dropped.
    std::uint8_t Next();

    // Mouse reports, of the SGR and of the X10 form, are swallowed as any
    // other sequence unless asked for: then each one is queued in order with
    // the keys, and NextIsMouse says when one is next (NextMouse takes it).
    // The X10 form is what terminals without the SGR form (Eterm) send.
    void DeliverMouse(bool deliver) { deliverMouse_ = deliver; }
    bool NextIsMouse() const { return queued_ > 0 && isMouse_[head_]; }
    ControlSequence NextMouse();

    // The last sequence that was swallowed, as far as it was understood.
    const ControlSequence& LastSwallowed() const { return swallowed_; }

private:
    using Outcome = EscapeParser::Outcome;

    struct Key {
        std::uint8_t code = 0;
        bool extended = false;
    };
    struct Binding {
        std::array<char, kMaxSequence> bytes{};
        std::uint8_t length = 0;
        std::uint8_t scanCode = 0;
    };

    void Plain(std::uint8_t byte);
    void Continue(std::uint8_t byte);
    void Swallow();
    void Resolve(bool timedOut);
    void Emit(Key key);
    void Push(std::uint8_t byte);
    void QueueMouse(const ControlSequence& report);
    void Reset();

    std::array<Binding, kMaxBindings> bindings_{};
    std::size_t bindingCount_ = 0;

    // The sequence being read, from its Esc; empty when no sequence waits.
    std::array<char, kMaxSequence> sequence_{};
    std::size_t length_ = 0;
    EscapeParser parser_;
    Outcome outcome_ = Outcome::More;  // of the syntax, first settled at outcomeAt_ bytes
    std::size_t outcomeAt_ = 0;
    Key best_{};  // a key matched by a prefix of a longer entry
    std::size_t bestLength_ = 0;
    bool lastWasCr_ = false;
    ControlSequence swallowed_{};

    std::array<std::uint8_t, kQueueSize> queue_{};
    std::size_t head_ = 0;
    std::size_t queued_ = 0;

    // Delivered mouse reports: a mark in the key queue for each, in order,
    // and the reports themselves here.
    static constexpr std::size_t kMouseQueueSize = 16;
    bool deliverMouse_ = false;
    std::array<bool, kQueueSize> isMouse_{};
    std::array<ControlSequence, kMouseQueueSize> mouse_{};
    std::size_t mouseHead_ = 0;
    std::size_t mouseQueued_ = 0;
};

}  // namespace tintlab
