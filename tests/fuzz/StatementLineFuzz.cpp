// ReadStatementLine on arbitrary bytes: no fault, it takes the line exactly
// where its first word (as "%s" scans it) is the keyword in any case, and so
// does IsStatementLine (by which the file reader passes over lines
// uncopied); a declined line leaves the set alone, an accepted one gives a
// variant that the writer knows, and the writer's text reads back as the
// same set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "colours/Statement.h"

namespace {

// The first word the plain way: after the whitespace of the C scanning
// routines, up to the next whitespace or the end.
bool FirstWordIsKeyword(const char* line) {
    while (*line != '\0' && std::strchr(" \t\n\v\f\r", *line) != nullptr) ++line;
    std::size_t length = 0;
    while (line[length] != '\0' && std::strchr(" \t\n\v\f\r", line[length]) == nullptr) ++length;
    return length == 6 && tintlab::EqualIgnoringCase(std::string(line, length).c_str(), "Colors");
}

bool SameSet(const tintlab::ColourSet& a, const tintlab::ColourSet& b) {
    return a.slots == b.slots && a.variant == b.variant;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tintlab;
    std::vector<char> line(data, data + size);
    line.push_back('\0');

    ColourSet set = kBuiltInColours;
    set.variant = LayoutVariant::XeR1;
    const ColourSet before = set;
    const bool accepted = ReadStatementLine(line.data(), set);
    if (accepted != FirstWordIsKeyword(line.data()) || accepted != IsStatementLine(line.data(), size))
        std::abort();
    if (!accepted) {
        if (!SameSet(set, before)) std::abort();
        return 0;
    }
    if (set.variant != LayoutVariant::Bt260 && set.variant != LayoutVariant::XeR1 &&
        set.variant != LayoutVariant::XeR5) {
        std::abort();
    }

    const StatementText statement = FormatStatement(set);
    if (std::memchr(statement.text, '\0', sizeof statement.text) == nullptr) std::abort();
    ColourSet again = kBuiltInColours;
    if (!ReadStatementLine(statement.text, again)) std::abort();
    if (again.variant != set.variant) std::abort();
    for (unsigned i = 0; i < ValueCount(set.variant); ++i) {
        if (again.slots[i] != set.slots[i]) std::abort();
    }
    return 0;
}
