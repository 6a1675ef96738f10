// A fixed buffer for the bytes of one terminal update, sent with one write.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace tintlab {

class OutputBuffer {
public:
    // Large enough for a whole 80x25 repaint with a colour change in every cell.
    static constexpr std::size_t kCapacity = 128 * 1024;

    // What does not fit is dropped, and Overflowed says so.
    void Append(std::string_view bytes) {
        std::size_t n = bytes.size();
        if (n > kCapacity - size_) {
            n = kCapacity - size_;
            overflowed_ = true;
        }
        if (n > 0) std::memcpy(bytes_.data() + size_, bytes.data(), n);
        size_ += n;
    }
    // Up to four bytes, read as four (the source holds at least four).
    void AppendShort(const char* bytes, std::size_t n) {
        if (kCapacity - size_ >= 4) {
            std::memcpy(bytes_.data() + size_, bytes, 4);
            size_ += n;
        } else {
            Append(std::string_view(bytes, n));
        }
    }
    void Append(char c) {
        if (size_ < kCapacity)
            bytes_[size_++] = c;
        else
            overflowed_ = true;
    }
    void AppendNumber(unsigned n) {
        char digits[10];
        std::size_t start = sizeof digits;
        do {
            digits[--start] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
        Append(std::string_view(digits + start, sizeof digits - start));
    }

    std::string_view View() const { return {bytes_.data(), size_}; }
    std::size_t Size() const { return size_; }
    bool Overflowed() const { return overflowed_; }
    // Drops what was appended after the first size bytes.
    void Truncate(std::size_t size) {
        if (size < size_) size_ = size;
    }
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
