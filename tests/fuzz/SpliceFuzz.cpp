// SpliceStatement on an arbitrary configuration file: no fault, and only
// the statement line changes. Every other line stays byte for byte; the
// replaced line keeps its leading blanks and its line end; an added line
// comes behind the text (before a Ctrl-Z) in one of the file's line ends;
// and putting the same statement in again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "apply/Splice.h"
#include "colours/Statement.h"

namespace {

// The file's pieces between line feeds, each with its line feed.
std::vector<std::string_view> Pieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
        pieces.push_back(text.substr(start, next - start));
        start = next;
    }
    return pieces;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

// Whether the reader takes the piece (up to a Ctrl-Z) as a statement line.
bool IsStatement(std::string_view piece) {
    std::string_view content = piece.substr(0, piece.find('\x1A'));
    if (!content.empty() && content.back() == '\n') content.remove_suffix(1);
    if (!content.empty() && content.back() == '\r' && piece.size() > content.size()) content.remove_suffix(1);
    return tintlab::IsStatementLine(content.data(), std::min<std::size_t>(content.size(), 99));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tintlab;
    // The first byte picks the statement's length (and whether to force).
    if (size == 0) return 0;
    static constexpr const char* kStatements[] = {
        "Colors 31 27 26 30 23 29 63 79",
        "Colors 1 2 3 4 5 6 7 8 9 10",
        "Colors 4294967295 0 0 0 0 0 0 0 0 0 0 7",
    };
    const std::string_view statement = kStatements[data[0] % 3];
    const bool force = (data[0] & 0x80) != 0;
    const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
    const Splice splice = SpliceStatement(file, statement, force);

    const std::size_t textEnd = std::min(file.find('\x1A'), file.size());
    const std::vector<std::string_view> old = Pieces(file);
    const std::vector<std::string_view> text = Pieces(file.substr(0, textEnd));
    // No piece of the text before the statement line is a statement.
    const std::size_t before = splice.outcome == SpliceOutcome::Added ? text.size() : splice.line - 1;
    Check(before <= text.size());
    for (std::size_t k = 0; k < before; ++k) Check(!IsStatement(text[k]));

    switch (splice.outcome) {
    case SpliceOutcome::Replaced: {
        Check(IsStatement(text[before]));
        const std::vector<std::string_view> now = Pieces(splice.content);
        Check(now.size() == old.size());
        for (std::size_t k = 0; k < old.size(); ++k) {
            if (k == before) continue;
            Check(now[k] == old[k]);
        }
        // Blanks, the statement, then what followed the old line: its line
        // end, or a Ctrl-Z and the rest of that piece.
        const std::string_view was = old[before];
        const std::string_view is = now[before];
        std::size_t blanks = 0;
        while (blanks < was.size() && IsScanSpace(was[blanks])) ++blanks;
        Check(is.substr(0, blanks) == was.substr(0, blanks));
        Check(is.substr(blanks, statement.size()) == statement);
        const std::string_view after = is.substr(blanks + statement.size());
        Check(after.empty() || after == "\n" || after == "\r\n" || after[0] == '\x1A');
        Check(was.size() >= after.size() && was.substr(was.size() - after.size()) == after);
        Check(splice.oldCount == splice.newCount || force);
        break;
    }
    case SpliceOutcome::Added: {
        const std::string_view head = file.substr(0, textEnd);
        const std::string_view content = splice.content;
        Check(content.substr(0, head.size()) == head);
        Check(content.substr(content.size() - (file.size() - textEnd)) == file.substr(textEnd));
        std::string_view added = content.substr(head.size(), content.size() - file.size());
        const bool open = !head.empty() && head.back() != '\n';
        const std::string_view ending = added.substr(
            added.size() - (added.back() == '\n' && added.size() > 1 && added[added.size() - 2] == '\r' ? 2 : 1));
        Check(ending == "\n" || ending == "\r\n");
        if (open) {
            Check(added.substr(0, ending.size()) == ending);
            added.remove_prefix(ending.size());
        }
        Check(added.substr(0, added.size() - ending.size()) == statement);
        Check(splice.line == text.size() + 1);
        break;
    }
    case SpliceOutcome::Unchanged:
        Check(IsStatement(text[before]));
        Check(splice.oldLine == statement);
        Check(splice.content.empty());
        return 0;
    case SpliceOutcome::CountDiffers:
        Check(IsStatement(text[before]));
        Check(!force && splice.oldCount != splice.newCount);
        Check(splice.content.empty());
        return 0;
    }
    // Once in, the statement stays where it is.
    const Splice again = SpliceStatement(splice.content, statement, false);
    Check(again.outcome == SpliceOutcome::Unchanged && again.line == splice.line);
    return 0;
}
