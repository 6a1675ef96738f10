// A window too small for the 80x25 screen, as every console that can be
// resized meets it: the test, and the notice broken into the window's width.
#pragma once

#include <cstddef>
#include <string_view>

namespace tintlab {

// Whether the size fits the 80x25 screen.
constexpr bool LargeEnough(int columns, int rows) { return columns >= 80 && rows >= 25; }

// Why the editor does not start in a window of that size, after the
// program's name, for standard error.
void SmallWindowProblem(const char* program, int columns, int rows, char* message, std::size_t size);

// What the window shows in place of the editor while it is too small.
void SizeNotice(int columns, int rows, char* message, std::size_t size);

// One line of a text broken into lines: where it starts and how long it is.
struct TextLine {
    std::size_t start = 0;
    std::size_t length = 0;
};

// Breaks a text of words and blanks into lines of at most width characters,
// between words; a word longer than a line is cut. The blanks at a break
// are dropped. Gives the count of lines, at most capacity.
int WrapWords(std::string_view text, int width, TextLine* lines, int capacity);

}  // namespace tintlab
