#include "app/Usage.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "base/CompileFault.h"
#include "colours/ColourSet.h"
#include "console/Console.h"
#include "generated/Version.h"

namespace tintlab {

namespace {

// A line of the usage text, put together while compiling.
struct ComposedLine {
    std::array<char, 81> chars{};
    std::size_t size = 0;

    constexpr const char* c_str() const { return chars.data(); }

    friend constexpr ComposedLine operator+(ComposedLine line, std::string_view text) {
        for (const char c : text) {
            if (line.size + 1 == line.chars.size()) TINTLAB_COMPILE_FAULT("usage line too long");
            line.chars[line.size++] = c;
        }
        return line;
    }
    friend constexpr ComposedLine operator+(ComposedLine line, const ComposedLine& more) {
        return line + std::string_view(more.chars.data(), more.size);
    }
};

// The keywords of slots first to last (1-12), between single blanks.
constexpr ComposedLine Keywords(unsigned first, unsigned last) {
    ComposedLine line;
    for (unsigned k = first; k <= last; ++k) line = line + (k == first ? "" : " ") + kKeywords[k - 1];
    return line;
}

// The line padded with blanks to width cells.
constexpr ComposedLine Padded(ComposedLine line, std::size_t width) {
    while (line.size < width) line = line + " ";
    return line;
}

constexpr unsigned k260 = ValueCount(LayoutVariant::Bt260);
constexpr unsigned kXeR1 = ValueCount(LayoutVariant::XeR1);
constexpr unsigned kXeR5 = ValueCount(LayoutVariant::XeR5);

// The colour numbers by their keywords, each release's slots in one more
// pair of brackets; and the first few keywords for the column of meanings.
constexpr ComposedLine kNumbersForm =
    ComposedLine{} + "  TINTLAB [" + Keywords(1, k260) + " [" + Keywords(k260 + 1, kXeR1);
constexpr ComposedLine kNumbersFormEnd = ComposedLine{} + "           [" + Keywords(kXeR1 + 1, kXeR5) + "]]]";
constexpr ComposedLine kNumbersMeaning =
    Padded(Keywords(1, 4) + "...", 28) + "Colours as specified in Binkley.Cfg";

struct UsageLine {
    const char* text;
    int breaks;  // line breaks behind the text; two leave an empty line
};

constexpr std::array<UsageLine, 9> kUsage{{
    {"Colour configuration program for BinkleyTerm 2.60, version " TINTLAB_VERSION, 1},
    {"Copyright (C) 2026 the TintLab authors", 2},
    {kNumbersForm.c_str(), 1},
    {kNumbersFormEnd.c_str(), 1},
    {"  TINTLAB [[drive:][path]binkley.cfg|/XE1|/XE5]", 2},
    {kNumbersMeaning.c_str(), 1},
    {"[drive:][path]binkley.cfg   File to read configuration from", 1},
    {"/XE1                        Define colours for the XE-R1 version", 1},
    {"/XE5                        Define colours for the XE-R5 version", 0},
}};

}  // namespace

void WriteUsage(Console& console) {
    const char* const lineBreak = console.Profile().lineBreak;
    for (const UsageLine& line : kUsage) {
        console.WriteText(line.text);
        for (int i = 0; i < line.breaks; ++i) console.WriteText(lineBreak);
    }
}

}  // namespace tintlab
