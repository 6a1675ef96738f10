// Turns the bytes that a terminal sends into the PC key model: one byte per
// character, 0 and a scan code for cursor, paging, editing and function keys.
//
// Plain bytes pass through (UTF-8 characters as their bytes), with Enter as
// 13 (CR, LF, and a CR LF pair once), Backspace as 8 (8 or 127); a NUL byte
// is dropped, since 0 starts an extended key. An Esc starts a sequence: the
// key sequences of terminfo (Bind) and the usual xterm, VT220, rxvt, Linux
// console and PuTTY forms become extended keys, the application keypad's
// Enter and digits become characters, and every other complete sequence (a
// modified key, Alt and a key) is swallowed. Nothing of a sequence is ever
// delivered as characters.
//
// When the next byte does not come within the key wait, the console calls
// Timeout: a lone Esc is then the Esc key (27); an incomplete sequence, such
// as ESC [ alone (Alt-[), is dropped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/Console.h"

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

    bool HasKey() const { return queued_ > 0; }
    // The next key-model byte; only when HasKey().
    std::uint8_t Next();

private:
    // How far the syntax of an escape sequence has got.
    enum class Syntax : std::uint8_t { Esc, CsiStart, Csi, CsiBracket, Ss3, AltUtf8 };
    enum class Outcome : std::uint8_t { More, Complete, Broken };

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
    Outcome Step(std::uint8_t byte);
    void Resolve(bool timedOut);
    void Emit(Key key);
    void Push(std::uint8_t byte);
    void Reset();

    std::array<Binding, kMaxBindings> bindings_{};
    std::size_t bindingCount_ = 0;

    // The sequence being read, from its Esc; empty when no sequence waits.
    std::array<char, kMaxSequence> sequence_{};
    std::size_t length_ = 0;
    Syntax syntax_ = Syntax::Esc;
    std::uint8_t utf8Left_ = 0;          // continuation bytes of an Alt-character
    Outcome outcome_ = Outcome::More;    // of the syntax, first settled at outcomeAt_ bytes
    std::size_t outcomeAt_ = 0;
    Key best_{};                         // a key matched by a prefix of a longer entry
    std::size_t bestLength_ = 0;
    bool lastWasCr_ = false;

    std::array<std::uint8_t, kQueueSize> queue_{};
    std::size_t head_ = 0;
    std::size_t queued_ = 0;
};

}  // namespace tintlab
