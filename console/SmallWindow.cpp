/*
 * Formats the two messages about a window's size and breaks text into lines. WrapWords copies
 * nothing: its lines are offsets into the caller's text, and text beyond the given capacity is
 * left out.
 */
#include "console/SmallWindow.h"

#include <cstdio>

namespace tintlab {

void SmallWindowProblem(const char* program, int columns, int rows, char* message, std::size_t size) {
    std::snprintf(message, size, "%s: the colour editor needs a window of at least 80x25; this one is %dx%d",
                  program, columns, rows);
}

void SizeNotice(int columns, int rows, char* message, std::size_t size) {
    std::snprintf(message, size,
                  "TintLab needs a window of at least 80x25; this one is %dx%d. Please make it larger.", columns,
                  rows);
}

int WrapWords(std::string_view text, int width, TextLine* lines, int capacity) {
    if (width <= 0) return 0;
    const auto room = static_cast<std::size_t>(width);
    const std::size_t end = text.size();
    int count = 0;
    std::size_t at = 0;
    while (count < capacity) {
        while (at < end && text[at] == ' ') ++at;
        // Blanks at the end of the text add no empty line.
        if (at == end) break;
        // Whole words while they fit.
        std::size_t lineEnd = at;
        std::size_t next = at;
        while (next < end) {
            std::size_t wordEnd = next;
            while (wordEnd < end && text[wordEnd] != ' ') ++wordEnd;
            // With "ab cde" and width 4, "cde" would end at 6, so the line stays {0, 2} and the
            // next is {3, 3}.
            if (wordEnd - at > room) break;
            lineEnd = wordEnd;
            next = wordEnd;
            while (next < end && text[next] == ' ') ++next;
        }
        // The first word alone exceeded room, so this cut stays inside the text.
        if (lineEnd == at) lineEnd = at + room;  // one word longer than the line
        lines[count++] = {at, lineEnd - at};
        at = lineEnd;
    }
    return count;
}

}  // namespace tintlab
