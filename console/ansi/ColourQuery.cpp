#include "console/ansi/ColourQuery.h"

namespace tintlab {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

bool IsDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// One parameter of a colour report: a number or nothing, and the separator
// before it (';' between parameters, ':' between the parts of one).
struct Token {
    int value;  // -1: empty
    char separator;
};
constexpr std::size_t kMaxTokens = ColourAnswerReader::kMaxAnswer;

// Whether a DECRQSS colour report ("0;38:2::1:2:3m") holds the direct colour
// of the question, in any of the forms terminals use.
bool ColoursAreDirect(std::string_view body) {
    if (body.empty() || body.back() != 'm') return false;
    body.remove_suffix(1);
    Token tokens[kMaxTokens]{};
    std::size_t count = 0;
    Token current{-1, ';'};
    for (std::size_t i = 0; i <= body.size(); ++i) {
        const char c = i < body.size() ? body[i] : ';';
        if (c >= '0' && c <= '9') {
            const int digit = c - '0';
            current.value = current.value < 0 ? digit : current.value < 10000 ? current.value * 10 + digit : 10000;
        } else if (c == ';' || c == ':') {
            if (count == kMaxTokens) return false;
            tokens[count++] = current;
            current = Token{-1, c};
        } else {
            return false;
        }
    }
    const auto is = [&](std::size_t i, int value, char separator) {
        return i < count && tokens[i].value == value && tokens[i].separator == separator;
    };
    // 1, 2 and 3 from token i on; in the colon form they end the parameter.
    const auto rgb = [&](std::size_t i, char separator) {
        const bool ends = separator == ';' || i + 3 >= count || tokens[i + 3].separator != ':';
        return is(i, 1, separator) && is(i + 1, 2, separator) && is(i + 2, 3, separator) && ends;
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (tokens[i].value != 38 || tokens[i].separator == ':') continue;
        // 38;2;1;2;3
        if (is(i + 1, 2, ';') && rgb(i + 2, ';')) return true;
        // 38:2:1:2:3, and with the colour space: 38:2::1:2:3, 38:2:0:1:2:3
        if (is(i + 1, 2, ':')) {
            if (rgb(i + 2, ':')) return true;
            if ((is(i + 2, -1, ':') || is(i + 2, 0, ':')) && rgb(i + 3, ':')) return true;
        }
    }
    return false;
}

// Whether an XTGETTCAP report of a known capability ("524742" or
// "524742=382F382F38", the name and value in hexadecimal) names RGB with a
// value other than "0".
bool CapabilityIsDirect(std::string_view body) {
    const std::size_t equals = body.find('=');
    if (body.substr(0, equals) != "524742") return false;
    return equals == std::string_view::npos || body.substr(equals + 1) != "30";
}

// Whether a DECRQSS colour report sets the foreground as an entry of the
// 256-colour palette (38;5;16, as a terminal that maps the direct colour of
// the question to its palette reports it).
bool ColoursAreFromPalette(std::string_view body) {
    for (const std::string_view form : {std::string_view("38;5;"), std::string_view("38:5:")}) {
        for (std::size_t at = body.find(form); at != std::string_view::npos; at = body.find(form, at + 1)) {
            const bool starts = at == 0 || body[at - 1] == ';';
            const std::size_t next = at + form.size();
            if (starts && next < body.size() && IsDigit(static_cast<std::uint8_t>(body[next]))) return true;
        }
    }
    return false;
}

}  // namespace

std::string_view ColourAnswerReader::Feed(std::uint8_t byte) {
    releasedLength_ = 0;
    if (Step(byte)) return {released_.data(), releasedLength_};
    // The byte ends what looked like an answer: what was held are keys.
    if (state_ == State::DcsEscape) {
        // An Esc inside the report starts something new, an answer or a key.
        Release(heldLength_ - 1);
        held_[0] = static_cast<char>(kEsc);
        heldLength_ = 1;
        state_ = State::Escape;
        if (Step(byte)) return {released_.data(), releasedLength_};
    }
    Release(heldLength_);
    state_ = State::Ground;
    if (!Step(byte)) Emit(byte);
    return {released_.data(), releasedLength_};
}

std::string_view ColourAnswerReader::Finish() {
    releasedLength_ = 0;
    Release(heldLength_);
    state_ = State::Ground;
    return {released_.data(), releasedLength_};
}

ColourAnswer ColourAnswerReader::Answer() const {
    if (direct_) return ColourAnswer::DirectColour;
    return answered_ ? ColourAnswer::NoDirectColour : ColourAnswer::None;
}

// Follows the syntax of the answers; false where the byte fits none.
bool ColourAnswerReader::Step(std::uint8_t byte) {
    const auto go = [&](State next) {
        if (!Hold(byte)) return false;
        state_ = next;
        return true;
    };
    switch (state_) {
    case State::Ground: return byte == kEsc && go(State::Escape);
    case State::Escape:
        if (byte == '[') return go(State::CsiStart);
        return byte == 'P' && go(State::DcsStart);
    case State::CsiStart:
        if (byte == '?') return go(State::Attributes);
        if (byte == '>') return go(State::Secondary);
        return positionAsked_ && IsDigit(byte) && go(State::Position);
    case State::Attributes:
        if (byte == 'c') {
            answered_ = true;
            if (fences_ > 0) --fences_;
            heldLength_ = 0;
            state_ = State::Ground;
            return true;
        }
        return (IsDigit(byte) || byte == ';') && go(State::Attributes);
    case State::Secondary:
        if (byte == 'c') {
            TakeNumbers(answers_.secondary, 3);
            answered_ = true;
            heldLength_ = 0;
            state_ = State::Ground;
            return true;
        }
        return (IsDigit(byte) || byte == ';') && go(State::Secondary);
    case State::Position:
        if (byte == 'R') {
            int position[2] = {0, 0};
            if (!TakeNumbers(position, 2) || position[0] <= 0 || position[1] <= 0) return false;
            answers_.row = position[0];
            answers_.column = position[1];
            positionAsked_ = false;
            answered_ = true;
            heldLength_ = 0;
            state_ = State::Ground;
            return true;
        }
        return (IsDigit(byte) || byte == ';') && go(State::Position);
    case State::DcsVersion: return byte == '|' && go(State::DcsBody);
    case State::DcsStart:
        if (byte == '>') return go(State::DcsVersion);
        [[fallthrough]];
    case State::DcsStatus:
        if (IsDigit(byte)) return go(State::DcsStatus);
        return (byte == '$' || byte == '+') && go(State::DcsKind);
    case State::DcsKind: return byte == 'r' && go(State::DcsBody);
    case State::DcsBody:
        if (byte == kEsc) return go(State::DcsEscape);
        return byte >= 0x20 && byte < 0x7F && go(State::DcsBody);
    case State::DcsEscape:
        if (byte != '\\') return false;
        TakeReport();
        heldLength_ = 0;
        state_ = State::Ground;
        return true;
    }
    return false;
}

bool ColourAnswerReader::Hold(std::uint8_t byte) {
    if (heldLength_ == held_.size()) return false;
    held_[heldLength_++] = static_cast<char>(byte);
    return true;
}

void ColourAnswerReader::Release(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Emit(static_cast<std::uint8_t>(held_[i]));
    heldLength_ = 0;
}

void ColourAnswerReader::Emit(std::uint8_t byte) { released_[releasedLength_++] = static_cast<char>(byte); }

// A whole DCS report is held: ESC P, the status digits, $ or +, r, the
// report, and the Esc of ST.
void ColourAnswerReader::TakeReport() {
    std::string_view report(held_.data() + 2, heldLength_ - 3);
    std::size_t digits = 0;
    while (IsDigit(static_cast<std::uint8_t>(report[digits]))) ++digits;
    const std::string_view status = report.substr(0, digits);
    const char kind = report[digits];
    const std::string_view body = report.substr(digits + 2);
    answered_ = true;
    if (kind == '>') {
        const std::size_t length =
            body.size() < TerminalAnswers::kMaxVersion ? body.size() : TerminalAnswers::kMaxVersion;
        body.copy(answers_.version, length);
        answers_.version[length] = '\0';
        return;
    }
    if (kind == '$' && ColoursAreFromPalette(body)) answers_.palette = true;
    if (kind == '$' ? ColoursAreDirect(body) : status == "1" && CapabilityIsDirect(body)) direct_ = true;
}

// The numbers of a held CSI answer (ESC [, a prefix or none, digits and ';',
// the final byte not yet held): as many as fit, -1 for an empty one; false
// where there are more than count.
bool ColourAnswerReader::TakeNumbers(int* numbers, std::size_t count) const {
    std::size_t at = 2;
    if (at < heldLength_ && !IsDigit(static_cast<std::uint8_t>(held_[at])) && held_[at] != ';') ++at;
    std::size_t index = 0;
    int value = -1;
    for (; at <= heldLength_; ++at) {
        const char c = at < heldLength_ ? held_[at] : ';';
        if (c == ';') {
            if (index == count) return false;
            numbers[index++] = value;
            value = -1;
        } else {
            const int digit = c - '0';
            value = value < 0 ? digit : value < 10000000 ? value * 10 + digit : value;
        }
    }
    return true;
}

}  // namespace tintlab
