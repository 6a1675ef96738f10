// A fixed buffer for the bytes of one terminal update, sent with one write.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <string_view>

namespace tintlab {

class OutputBuffer {
public:
    // Large enough for a whole 80x25 repaint with a colour change in every cell.
    static constexpr std::size_t kCapacity = 128 * 1024;

    void Append(std::string_view bytes) {
        for (char c : bytes) Append(c);
    }
    void Append(char c) {
        if (size_ < kCapacity) bytes_[size_++] = c;
        else overflowed_ = true;
    }
    void AppendNumber(unsigned n) {
        char digits[12];
        const int len = std::snprintf(digits, sizeof digits, "%u", n);
        Append(std::string_view(digits, static_cast<std::size_t>(len)));
    }

    std::string_view View() const { return {bytes_.data(), size_}; }
    std::size_t Size() const { return size_; }
    bool Overflowed() const { return overflowed_; }
    void Clear() {
        size_ = 0;
        overflowed_ = false;
    }

private:
    std::array<char, kCapacity> bytes_{};
    std::size_t size_ = 0;
    bool overflowed_ = false;
};

}  // namespace tintlab
