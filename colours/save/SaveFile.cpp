// What every system's saving shares: the bytes of the saved file, and
// telling a file that TintLab wrote from any other, since only the other
// kind is worth a copy before it is replaced.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "colours/save/SaveFile.h"

namespace tintlab {

TintLabFile ComposeTintLabFile(const char* statement) {
    TintLabFile file;
    const int length = std::snprintf(file.bytes, sizeof file.bytes, "%s\r\n%s\r\n", kSavedFileComment, statement);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof file.bytes)
        file.length = static_cast<std::size_t>(length);
    return file;
}

bool IsTintLabFile(const char* bytes, std::size_t length) {
    const std::string_view text(bytes, length);
    const std::string_view comment(kSavedFileComment);
    constexpr std::string_view kKeyword = "\r\nColors";
    if (text.substr(0, comment.size()) != comment || text.substr(comment.size(), kKeyword.size()) != kKeyword) {
        return false;
    }
    std::size_t at = comment.size() + kKeyword.size();
    int numbers = 0;
    while (at < length && text[at] == ' ') {
        const std::size_t first = ++at;
        std::uint64_t value = 0;
        while (at < length && text[at] >= '0' && text[at] <= '9') {
            if (at - first == 10) return false;
            value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
            ++at;
        }
        const std::size_t digits = at - first;
        if (digits == 0 || (digits > 1 && text[first] == '0') || value > 4294967295u) return false;
        ++numbers;
    }
    return (numbers == 8 || numbers == 10 || numbers == 12) && text.substr(at) == "\r\n";
}

}  // namespace tintlab
