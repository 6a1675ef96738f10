#include "console/SmallWindow.h"

namespace tintlab {

int WrapWords(std::string_view text, int width, TextLine* lines, int capacity) {
    if (width <= 0) return 0;
    const auto room = static_cast<std::size_t>(width);
    const std::size_t end = text.size();
    int count = 0;
    std::size_t at = 0;
    while (count < capacity) {
        while (at < end && text[at] == ' ') ++at;
        if (at == end) break;
        // Whole words while they fit.
        std::size_t lineEnd = at;
        std::size_t next = at;
        while (next < end) {
            std::size_t wordEnd = next;
            while (wordEnd < end && text[wordEnd] != ' ') ++wordEnd;
            if (wordEnd - at > room) break;
            lineEnd = wordEnd;
            next = wordEnd;
            while (next < end && text[next] == ' ') ++next;
        }
        if (lineEnd == at) lineEnd = at + room;  // one word longer than the line
        lines[count++] = {at, lineEnd - at};
        at = lineEnd;
    }
    return count;
}

}  // namespace tintlab
