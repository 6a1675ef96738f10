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

// The numbers of a CSI answer's parameters (digits and ';', the prefix and
// the final byte left off): as many as fit, -1 for an empty one; false
// where there are more than count.
bool TakeNumbers(std::string_view parameters, int* numbers, std::size_t count) {
    std::size_t index = 0;
    int value = -1;
    for (std::size_t at = 0; at <= parameters.size(); ++at) {
        const char c = at < parameters.size() ? parameters[at] : ';';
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

// Whether what follows ESC [ may become an answer: the device attributes
// (? or >) or, where one was asked for, a cursor position, then digits and
// ';' alone.
bool MayBeCsiAnswer(std::string_view rest, bool positionAsked) {
    if (rest.empty()) return true;
    const auto first = static_cast<std::uint8_t>(rest[0]);
    if (first != '?' && first != '>' && !(positionAsked && IsDigit(first))) return false;
    for (const char c : rest.substr(1)) {
        if (!IsDigit(static_cast<std::uint8_t>(c)) && c != ';') return false;
    }
    return true;
}

// Whether what follows ESC P may become a report: '>' and '|' (the
// version), or status digits, '$' or '+', and 'r'; then printable text, and
// the Esc of ST last.
bool MayBeDcsAnswer(std::string_view rest) {
    std::size_t at = 0;
    while (at < rest.size() && IsDigit(static_cast<std::uint8_t>(rest[at]))) ++at;
    // The next byte, where it has come, is one of the options.
    const auto expect = [&](std::string_view options) {
        if (at == rest.size()) return true;
        if (options.find(rest[at]) == std::string_view::npos) return false;
        ++at;
        return true;
    };
    if (!rest.empty() && rest[0] == '>') {
        at = 1;
        if (!expect("|")) return false;
    } else if (!expect("$+") || !expect("r")) {
        return false;
    }
    for (; at < rest.size(); ++at) {
        const auto c = static_cast<std::uint8_t>(rest[at]);
        if (c == kEsc) return at + 1 == rest.size();
        if (c < 0x20 || c >= 0x7F) return false;
    }
    return true;
}

}  // namespace

ColourAnswer ColourAnswerReader::Answer() const {
    if (direct_) return ColourAnswer::DirectColour;
    return answered_ ? ColourAnswer::NoDirectColour : ColourAnswer::None;
}

bool ColourAnswerReader::MayBecomeAnswer(std::string_view held) const {
    if (held.size() < 2) return true;
    if (held[1] == '[') return MayBeCsiAnswer(held.substr(2), positionAsked_);
    return held[1] == 'P' && MayBeDcsAnswer(held.substr(2));
}

bool ColourAnswerReader::TakeAnswer(const ControlSequence& sequence, std::string_view held) {
    // ESC [, a prefix or none, the parameters, the final byte.
    const auto parameters = [&] {
        const std::size_t from = sequence.prefix != 0 ? 3 : 2;
        return held.substr(from, held.size() - 1 - from);
    };
    switch (sequence.kind) {
    case SequenceKind::DeviceAttributes:
        if (sequence.prefix == '?') {
            if (fences_ > 0) --fences_;
            fenceCame_ = true;
        } else {
            TakeNumbers(parameters(), answers_.secondary, 3);
        }
        answered_ = true;
        return true;
    case SequenceKind::CursorPosition: {
        int position[2] = {0, 0};
        if (sequence.prefix != 0 || !TakeNumbers(parameters(), position, 2) || position[0] <= 0 ||
            position[1] <= 0) {
            return false;
        }
        answers_.row = position[0];
        answers_.column = position[1];
        positionAsked_ = false;
        answered_ = true;
        return true;
    }
    case SequenceKind::Dcs:
        // Ended by ST: ESC P, the report, ESC \.
        if (held[held.size() - 2] != static_cast<char>(kEsc)) return false;
        TakeReport(held.substr(2, held.size() - 4));
        return true;
    default: return false;
    }
}

// A whole DCS report: the status digits, $ or + and r (or > and |), and
// the report.
void ColourAnswerReader::TakeReport(std::string_view report) {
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

}  // namespace tintlab
