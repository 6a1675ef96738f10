#include "console/ansi/EscapeParser.h"

namespace tintlab {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

}  // namespace

EscapeParser::Outcome EscapeParser::Step(std::uint8_t byte) {
    switch (syntax_) {
    case Syntax::Esc:
        switch (byte) {
        case kEsc: return Outcome::Broken;  // the first Esc was the Esc key
        case '[': syntax_ = Syntax::CsiStart; return Outcome::More;
        case 'O': syntax_ = Syntax::Ss3; return Outcome::More;
        case 'P': parsed_.kind = SequenceKind::Dcs; break;
        case ']':
        case '_':
        case '^':
        case 'X': break;
        default:
            if (byte >= 0xC2 && byte <= 0xF4) {  // Alt and a UTF-8 character
                bytesLeft_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
                syntax_ = Syntax::AltUtf8;
                return Outcome::More;
            }
            return Outcome::Complete;  // Alt and a key
        }
        syntax_ = Syntax::String;
        bytesLeft_ = 1;  // at the start of the string
        return Outcome::More;
    case Syntax::CsiStart:
        if (byte == '[') {  // the Linux console's function keys, CSI [ A
            syntax_ = Syntax::CsiBracket;
            return Outcome::More;
        }
        if (byte == 'M') {  // an X10 mouse report: three bytes of any value follow
            bytesLeft_ = 3;
            syntax_ = Syntax::MouseX10;
            return Outcome::More;
        }
        syntax_ = Syntax::Csi;
        return StepCsi(byte);
    case Syntax::Csi: return StepCsi(byte);
    case Syntax::CsiBracket: return byte >= 0x20 && byte <= 0x7E ? Outcome::Complete : Outcome::Broken;
    case Syntax::Ss3:
        if (byte >= 0x30 && byte <= 0x3F) {
            TakeDigit(byte);
            return Outcome::More;
        }
        if (byte >= 0x20 && byte <= 0x2F) return Outcome::More;
        if (byte >= 0x40 && byte <= 0x7E) {
            EndParameter();
            parsed_.final = static_cast<char>(byte);
            return Outcome::Complete;
        }
        return Outcome::Broken;
    case Syntax::AltUtf8:
        if (byte < 0x80 || byte > 0xBF) return Outcome::Broken;
        return --bytesLeft_ == 0 ? Outcome::Complete : Outcome::More;
    case Syntax::MouseX10:
        // The button, column and row, each a byte of any value (less 32).
        if (parsed_.count < ControlSequence::kMaxParameters) {
            parsed_.parameters[parsed_.count] = static_cast<std::uint8_t>(byte - 32);
        }
        ++parsed_.count;
        return --bytesLeft_ == 0 ? Outcome::Complete : Outcome::More;
    case Syntax::String:
        if (byte == '\a') return Outcome::Complete;
        if (byte == kEsc) {
            syntax_ = Syntax::StringEsc;
            return Outcome::More;
        }
        // The number that begins the string, as OSC's does; the rest is skipped.
        if (bytesLeft_ != 0 && byte >= '0' && byte <= '9') {
            TakeDigit(byte);
        } else {
            EndParameter();
            bytesLeft_ = 0;
        }
        return Outcome::More;
    case Syntax::StringEsc:
        if (byte == '\\') return Outcome::Complete;
        return Outcome::Restart;
    }
    return Outcome::Broken;
}

// Parameters, intermediates and the final byte of ESC [ ... .
EscapeParser::Outcome EscapeParser::StepCsi(std::uint8_t byte) {
    if (byte >= 0x3C && byte <= 0x3F && parsed_.count == 0 && !inParameter_ && parsed_.prefix == 0) {
        parsed_.prefix = static_cast<char>(byte);
        return Outcome::More;
    }
    if (byte >= 0x30 && byte <= 0x3F) {
        TakeDigit(byte);
        return Outcome::More;
    }
    if (byte >= 0x20 && byte <= 0x2F) {
        EndParameter();
        // rxvt ends its shifted keys with '$' (ESC [ 2 $); in a mode report
        // (ESC [ 2 ; 1 $ y) it is an intermediate byte.
        if (byte == '$' && parsed_.prefix == 0 && parsed_.count <= 1 && parsed_.intermediate == 0) {
            parsed_.final = '$';
            return Outcome::Complete;
        }
        parsed_.intermediate = static_cast<char>(byte);
        return Outcome::More;
    }
    if (byte >= 0x40 && byte <= 0x7E) {
        EndParameter();
        parsed_.final = static_cast<char>(byte);
        return Outcome::Complete;
    }
    return Outcome::Broken;
}

// A parameter byte: a digit adds to the current parameter, ';' or ':' ends it.
void EscapeParser::TakeDigit(std::uint8_t byte) {
    if (byte == ';' || byte == ':') {
        // Ends the parameter, an empty one too, and begins the next.
        if (parsed_.count < 255) ++parsed_.count;
        inParameter_ = true;
        return;
    }
    if (byte < '0' || byte > '9') return;
    if (parsed_.count < ControlSequence::kMaxParameters) {
        std::uint16_t& value = parsed_.parameters[parsed_.count];
        const unsigned next = value * 10u + (byte - '0');
        value = static_cast<std::uint16_t>(next > 65535u ? 65535u : next);
    }
    inParameter_ = true;
}

void EscapeParser::EndParameter() {
    if (!inParameter_) return;
    inParameter_ = false;
    if (parsed_.count < 255) ++parsed_.count;
}

ControlSequence EscapeParser::Sequence() const {
    ControlSequence s = parsed_;
    if (inParameter_ && s.count < 255) ++s.count;  // the last parameter, not yet ended
    if (syntax_ == Syntax::MouseX10) {
        s.kind = SequenceKind::MouseX10;
        s.final = 'M';
    }
    if (syntax_ != Syntax::Csi) return s;
    const bool twoOrMore = s.count >= 2;
    if (s.prefix == '<' && (s.final == 'M' || s.final == 'm')) {
        s.kind = SequenceKind::MouseSgr;
    } else if (s.final == 'R' && (twoOrMore || s.prefix == '?')) {
        s.kind = SequenceKind::CursorPosition;
    } else if (s.final == 'c' && (s.prefix == '?' || s.prefix == '>')) {
        s.kind = SequenceKind::DeviceAttributes;
    }
    return s;
}

}  // namespace tintlab
