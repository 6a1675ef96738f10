// Putting a Colors statement into a configuration file, every other byte
// of the file kept: the first Colors line replaced, or the statement added
// at the end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tintlab {

enum class SpliceOutcome {
    Replaced,      // the first Colors line now holds the statement
    Added,         // the file had no Colors line: the statement is its new last line
    Unchanged,     // the first Colors line is the statement already
    CountDiffers,  // that line has another count of numbers, and no force
};

struct Splice {
    SpliceOutcome outcome = SpliceOutcome::Unchanged;
    std::size_t line = 0;  // the statement's line, counted from 1
    // The Colors line as it was: after its leading blanks, without its
    // line end (Replaced, Unchanged, CountDiffers).
    std::string oldLine;
    unsigned oldCount = 0;  // the numbers on that line
    unsigned newCount = 0;  // the numbers of the statement
    std::string content;    // the whole new file (Replaced, Added)
};

// The file's text ends at its first Ctrl-Z, as the configuration reader
// reads it; the bytes from there on stay behind the text. A line ends at a
// line feed, with the carriage return before it where there is one (a lone
// carriage return is part of the line). The first line whose first part
// (its first 99 characters) the reader takes as a statement, the keyword
// in any case behind any blanks, is replaced: its leading blanks and its
// own line end stay, the rest of it becomes the statement. With no such
// line the statement is added behind the text, ending in the text's last
// line end (CR LF where it has none), behind a line end of that kind where
// the text's last line has none. Where the line's count of numbers, read
// as the reader reads them, differs from the statement's, the file is
// left alone unless force is given.
Splice SpliceStatement(std::string_view file, std::string_view statement, bool force);

// The count of numbers after the keyword of a statement line, read as
// the configuration reader reads them: each behind whitespace, an optional
// sign and digits, up to the first item that is not a number.
unsigned CountStatementNumbers(std::string_view line);

}  // namespace tintlab
