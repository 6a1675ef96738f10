/*
 * Builds the new content of a configuration file in memory, leaving reading and writing to the
 * caller. SpliceStatement walks the text before the first Ctrl-Z line by line and stops at the
 * first line that IsStatementLine accepts. It then reports an identical line or a differing count
 * without any content, or copies the file around that line. If the walk finds nothing, the
 * statement goes behind the text and before the Ctrl-Z.
 */
#include "apply/Splice.h"

#include "colours/ConfigFile.h"
#include "colours/Statement.h"

namespace tintlab {

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr std::string_view kCrLf = "\r\n";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The line end of the line that ends with the line feed at lf.
std::string_view EndingAt(std::string_view text, std::size_t lf) {
    return lf > 0 && text[lf - 1] == '\r' ? kCrLf : std::string_view("\n");
}

}  // namespace

unsigned CountStatementNumbers(std::string_view line) {
    std::size_t at = 0;
    const auto skipSpace = [&] {
        while (at < line.size() && IsScanSpace(line[at])) ++at;
    };
    skipSpace();
    // The keyword, up to the first whitespace; a NUL ends the line for the reader.
    while (at < line.size() && line[at] != '\0' && !IsScanSpace(line[at])) ++at;
    unsigned count = 0;
    // Each round passes at least one digit or returns, so the loop ends. "Colors 1 +2 3x 4" gives
    // 3, because the x stops the count.
    for (;;) {
        skipSpace();
        std::size_t digits = at;
        if (digits < line.size() && (line[digits] == '+' || line[digits] == '-')) ++digits;
        if (digits >= line.size() || !IsDigit(line[digits])) return count;
        while (digits < line.size() && IsDigit(line[digits])) ++digits;
        at = digits;
        ++count;
    }
}

Splice SpliceStatement(std::string_view file, std::string_view statement, bool force) {
    Splice splice;
    splice.newCount = CountStatementNumbers(statement);
    // Where there is no Ctrl-Z, find gives npos, the largest size_t, so the minimum is the size of
    // the whole file.
    const std::size_t textEnd = std::min(file.find(kCtrlZ), file.size());
    const std::string_view text = file.substr(0, textEnd);

    std::size_t start = 0;
    std::size_t line = 1;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
        // The line without its line end.
        std::size_t end = next;
        // For "ab\r\n" read from 0, lf is 3 and end becomes 2.
        if (lf != std::string_view::npos) end = lf - (EndingAt(text, lf) == kCrLf && lf > start ? 1 : 0);
        const std::string_view content = text.substr(start, end - start);
        const std::size_t firstPart = std::min(content.size(), static_cast<std::size_t>(kConfigPartLength));
        if (IsStatementLine(content.data(), firstPart)) {
            std::size_t blanks = 0;
            while (blanks < content.size() && IsScanSpace(content[blanks])) ++blanks;
            splice.line = line;
            splice.oldLine = std::string(content.substr(blanks));
            splice.oldCount = CountStatementNumbers(content);
            // The comparison is exact: a keyword in another case or a trailing blank already makes
            // the line differ.
            if (splice.oldLine == statement) {
                splice.outcome = SpliceOutcome::Unchanged;
                return splice;
            }
            if (splice.oldCount != splice.newCount && !force) {
                splice.outcome = SpliceOutcome::CountDiffers;
                return splice;
            }
            splice.outcome = SpliceOutcome::Replaced;
            splice.content.reserve(file.size() + statement.size());
            // For "  COLORS 1 2" at the start of the file, blanks is 2 and end is 12. The two
            // blanks stay, and everything from offset 12 on is copied from file, not text, so a
            // Ctrl-Z and what follows it are kept.
            splice.content.append(file.substr(0, start + blanks));
            splice.content.append(statement);
            splice.content.append(file.substr(end));
            return splice;
        }
        start = next;
        ++line;
    }

    // No Colors line: the statement becomes the text's last line.
    const std::size_t lastLf = text.rfind('\n');
    const std::string_view ending = lastLf == std::string_view::npos ? kCrLf : EndingAt(text, lastLf);
    const bool open = !text.empty() && text.back() != '\n';
    splice.outcome = SpliceOutcome::Added;
    // The walk leaves line one past the last line, even if that one has no line end: "a\nb" gives
    // 3, an empty text 1.
    splice.line = line;
    splice.content.reserve(file.size() + statement.size() + 4);
    splice.content.append(text);
    if (open) splice.content.append(ending);
    splice.content.append(statement);
    splice.content.append(ending);
    splice.content.append(file.substr(textEnd));
    return splice;
}

}  // namespace tintlab
