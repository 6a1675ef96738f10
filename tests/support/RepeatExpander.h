// A terminal that repeats correctly, for emulators that do not: turns each
// REP (ESC [ n b) into n more copies of the glyph written just before it.
// A repeat that does not follow a glyph at once is counted as a misuse (a
// terminal would repeat whatever it saw last) and repeats nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tintlab::test {

class RepeatExpander {
public:
    std::string Feed(std::string_view bytes) {
        std::string out;
        for (const char c : bytes) Step(static_cast<std::uint8_t>(c), out);
        return out;
    }
    int Misuses() const { return misuses_; }
    int Repeats() const { return repeats_; }

private:
    void Step(std::uint8_t byte, std::string& out) {
        if (!sequence_.empty()) {
            sequence_ += static_cast<char>(byte);
            if (sequence_.size() == 2 && byte != '[') {
                Pass(out);
            } else if (sequence_.size() > 2 && byte >= 0x40 && byte <= 0x7E) {
                if (byte == 'b' && IsCount(sequence_.substr(2, sequence_.size() - 3))) {
                    Expand(out);
                } else {
                    Pass(out);
                }
            }
            return;
        }
        if (byte == 0x1B) {
            sequence_ = "\x1b";
            return;
        }
        if (byte >= 0x80 && byte < 0xC0 && !glyph_.empty() && glyphOpen_) {
            glyph_ += static_cast<char>(byte);
            out += static_cast<char>(byte);
            return;
        }
        out += static_cast<char>(byte);
        if (byte < 0x20 || byte == 0x7F) {
            glyph_.clear();
            return;
        }
        glyph_.assign(1, static_cast<char>(byte));
        glyphOpen_ = byte >= 0xC0;
    }
    static bool IsCount(std::string_view text) {
        for (const char c : text) {
            if (c < '0' || c > '9') return false;
        }
        return true;
    }
    void Expand(std::string& out) {
        const std::string digits = sequence_.substr(2, sequence_.size() - 3);
        const int count = digits.empty() ? 1 : std::stoi(digits);
        sequence_.clear();
        if (glyph_.empty()) {
            ++misuses_;
            return;
        }
        ++repeats_;
        for (int i = 0; i < count; ++i) out += glyph_;
        glyph_.clear();
    }
    void Pass(std::string& out) {
        out += sequence_;
        sequence_.clear();
        glyph_.clear();
    }

    std::string sequence_;  // an escape sequence begun
    std::string glyph_;     // the glyph just written; empty after anything else
    bool glyphOpen_ = false;
    int misuses_ = 0;
    int repeats_ = 0;
};

}  // namespace tintlab::test
