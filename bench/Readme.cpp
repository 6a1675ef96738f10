// The guide's figures come from the benchmark: each block between
// "<!-- figures: NAME -->" and "<!-- end of figures -->" is written from a
// run, so that no figure there is typed by hand. The byte figures of
// TintLab's own frames are exact and the same on every machine; a test
// counts them again and fails where the page's differ.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/Bench.h"

namespace tintlab::bench {
namespace {

// Offsets into the figure arrays, whose first half is without REP and second half with it, in the
// same order of depths. kDepthNames must keep that order and have kWith names, or the table's head
// and rows no longer match.
constexpr std::size_t kWithout = 0;                       // true colour, 256, 16
constexpr std::size_t kWith = FrameFigures::kDepths / 2;  // the same with REP
constexpr const char* kDepthNames[] = {"true colour", "256 colours", "16 colours"};

// The result is cut at 63 characters. A format with one conversion ignores b, and whole numbers
// are passed as doubles with %.0f.
std::string Format(const char* format, double a, double b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Gives the cells of one row after its label, one for each depth: 1.5 and 1.25 with "%.2f / %.2f"
// become " 1.50 / 1.25 |". The label must end with its own bar. As value is a plain function
// pointer, the lambdas passed in cannot capture anything.
std::string Pairs(const FrameFigures& f, const char* format, double (*value)(const FrameFigures&, std::size_t)) {
    std::string row;
    // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) on a
    // short literal added in front of a temporary string.
    for (std::size_t d = 0; d < kWith; ++d) {
        row += ' ';
        row += Format(format, value(f, d + kWithout), value(f, d + kWith));
        row += " |";
    }
    return row;
}

// The first column, for the row labels, has no name; the colon in the rule aligns the figures to
// the right.
std::string TableHead() {
    std::string head = "| |";
    std::string rule = "|---|";
    for (const char* name : kDepthNames) {
        head += std::string(" ") + name + " |";
        rule += "---:|";
    }
    return head + "\n" + rule + "\n";
}

// TintLab's bytes against the optimum, REP's saving and the Windows
// console's cells: exact.
std::string FramesBlock(const FrameFigures& f) {
    // CheckReadmeFigures compares this text byte for byte with the page, so a change of wording or
    // of decimals here also needs the page written again.
    std::string block = TableHead();
    block += "| colour-step bytes (all 120 steps), without / with REP |" +
             Pairs(f, "%.0f / %.0f",
                   [](const FrameFigures& x, std::size_t d) { return static_cast<double>(x.colourBytes[d]); }) +
             "\n";
    block += "| fewer bytes on colour steps with REP |";
    for (std::size_t d = 0; d < kWith; ++d) {
        // Compares the same depth in both halves: 900 bytes with REP against 1000 without gives
        // 10.0%. The figure turns negative where REP costs bytes.
        const double saved =
            100.0 * (1.0 - static_cast<double>(f.colourBytes[d + kWith]) / static_cast<double>(f.colourBytes[d]));
        block += ' ';
        block += Format("%.1f%%", saved);
        block += " |";
    }
    block += "\n";
    block +=
        "| first frames of the three layouts, without / with REP |" +
        Pairs(f, "%.0f / %.0f",
              [](const FrameFigures& x, std::size_t d) { return static_cast<double>(x.firstFrameBytes[d]); }) +
        "\n";
    block += "| largest TintLab / optimum, any step, without / with REP |" +
             Pairs(f, "%.3f / %.3f", [](const FrameFigures& x, std::size_t d) { return x.largestToOptimum[d]; }) +
             "\n";
    block += "| TintLab / optimum, all steps, without / with REP |" +
             Pairs(f, "%.4f / %.4f", [](const FrameFigures& x, std::size_t d) { return x.totalToOptimum[d]; }) +
             "\n";
    block += "| steps over 1.05 × the optimum (of 150), without / with REP |" +
             Pairs(f, "%.0f / %.0f",
                   [](const FrameFigures& x, std::size_t d) { return static_cast<double>(x.overOptimum[d]); }) +
             "\n";
    // The newline in front leaves an empty line after the last row, which ends the Markdown table
    // so that the sentence becomes a paragraph.
    block += "\nOn the Windows console the same " + std::to_string(f.windowsSteps) + " updates write at most " +
             Format("%.2f", f.windowsLargest) + " times the cells that changed (" +
             std::to_string(f.windowsCells) + " cells for " + std::to_string(f.windowsChanged) + "), in at most " +
             std::to_string(f.windowsMostRectangles) +
             " rectangles; the bounding rectangle of each update would have been up to " +
             Format("%.2f", f.windowsBoundingLargest) + " times (" + std::to_string(f.windowsBoundingCells) +
             " cells).\n";
    return block;
}

// Against curses, which depends on the ncurses installed.
std::string CursesBlock(const FrameFigures& f) {
    // Kept apart from the frames block because these ratios can change with the library; neither
    // check below compares them.
    std::string block = TableHead();
    block += "| steps over curses' bytes (of 150), without / with REP |" +
             Pairs(f, "%.0f / %.0f",
                   [](const FrameFigures& x, std::size_t d) { return static_cast<double>(x.overCurses[d]); }) +
             "\n";
    block += "| largest TintLab / curses, without / with REP |" +
             Pairs(f, "%.2f / %.2f", [](const FrameFigures& x, std::size_t d) { return x.largestToCurses[d]; }) +
             "\n";
    block +=
        "| median TintLab / curses on colour steps, without / with REP |" +
        Pairs(f, "%.2f / %.2f", [](const FrameFigures& x, std::size_t d) { return x.medianColourToCurses[d]; }) +
        "\n";
    block += "\nThe first frame in true colour takes";
    const char* layouts[] = {"2.60", "XE-R1", "XE-R5"};
    for (std::size_t i = 0; i < f.firstToCurses256.size() && i < 3; ++i) {
        // The last figure gets "and", the ones between a comma, so three read as 0.90 (2.60), 0.91
        // (XE-R1) and 0.92 (XE-R5). The limit of 3 in the loop keeps the index inside layouts.
        block += std::string(i == 0                               ? " "
                             : i + 1 == f.firstToCurses256.size() ? " and "
                                                                  : ", ") +
                 Format("%.2f", f.firstToCurses256[i]) + " (" + layouts[i] + ")";
    }
    block += " of curses' first frame at 256 colours.\n";
    return block;
}

// A negative value stands for a figure that was not taken. The unit is part of the format, so it
// disappears along with the number.
std::string Or(double value, const char* format, const char* missing = "not measured") {
    return value < 0 ? std::string(missing) : Format(format, value);
}

// Times, memory and instructions of this run.
std::string MeasuredBlock(const Measured& m) {
    std::string block;
    // Memory is converted from KB to MB before Or sees it; a negative value stays negative through
    // the division and still reads as not measured.
    block +=
        "**Start-up** (the real program in an 80x25 pseudo-terminal): the first frame of tintlab-os2 "
        "arrives " +
        Or(m.os2FirstFrameMs, "%.1f ms") + " after the fork (the median), against " +
        Or(m.cursesFirstFrameMs, "%.1f ms") +
        " for the benchmark's curses program (`tintlab_curses`) drawing the same screen; " +
        std::to_string(m.os2FrameBytes) +
        " bytes reach the terminal up to it, the terminal's set-up and the repeat probe included; peak "
        "resident memory (VmHWM) is " +
        Or(static_cast<double>(m.os2HwmKb) / 1024.0, "%.1f MB") +
        ". From exec to the first frame, tintlab-os2 takes " + Or(m.startupInstructions, "%.2f") +
        " of the curses program's instructions.\n\n";
    // The instruction counts are printed as whole numbers, so they test for a negative value
    // themselves instead of going through Or.
    block +=
        "**Instructions per key** (callgrind: 160 keys less none, every work area, true colour; the key "
        "read, the editor, `DrawPreview`, the status line and the renderer): a colour key at most " +
        (m.colourKeyInstructions < 0 ? std::string("not measured") : std::to_string(m.colourKeyInstructions)) +
        ", a paging key at most " +
        (m.pagingKeyInstructions < 0 ? std::string("not measured") : std::to_string(m.pagingKeyInstructions)) +
        ".\n\n";
    // The figures against wc are ratios of times, where 1.00 would mean just as long. They vary
    // from run to run and are not compared by the checks below.
    block +=
        "**Configuration reading** (from the page cache, beside `wc -l` on the same file in the same run): a "
        "file like a real Binkley.Cfg, with keyword lines (many starting with C), comments and blank lines and "
        "its `Colors` line last, takes " +
        Or(m.configToWc, "%.2f") + " times as long as `wc -l`, " + Or(m.configInstructionsPerByte, "%.2f") +
        " instructions per byte; a file of comment lines " + Or(m.commentsToWc, "%.2f") + " times, " +
        Or(m.commentsInstructionsPerByte, "%.2f") +
        " instructions per byte. Those two repeat a short cycle of lines, which the processor learns; on "
        "realistic lines in an order that does not repeat for megabytes (keywords, many of them near "
        "`Colors`, 15% comments, blank and indented lines, LF and CR LF), the reader takes " +
        Or(m.realisticToWc, "%.2f") + " times as long as `wc -l`, " + Or(m.realisticInstructionsPerByte, "%.2f") +
        " instructions per byte. Real files are tens of kilobytes.\n";
    return block;
}

// The DOS program's size, from its MZ header: the file's length, and the
// stack segment, which starts where the code ends. Empty where the file is
// not there or not such a program.
std::string DosBlock(const char* path) {
    std::string image;
    std::ifstream in(path, std::ios::binary);
    // The empty string is a signal to the callers: WriteFigures then leaves the page's block
    // alone, while CheckReadmeDosSize reports a failure.
    if (!in) return "";
    std::ostringstream all;
    all << in.rdbuf();
    image = all.str();
    // The length is tested first, so that the two letters and the header words read below, up to
    // offset 0x0F, lie inside the file.
    if (image.size() < 32 || image[0] != 'M' || image[1] != 'Z') return "";
    // Reads a 16-bit word with the low byte first: 34 12 gives 0x1234. Without the casts to
    // unsigned char, a byte from 0x80 up could turn negative and spoil the sum.
    const auto word = [&image](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(image[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(image[at + 1])) << 8;
    };
    // The MZ header gives its own size at offset 8 and the stack segment at 0x0E, both in units of
    // 16 bytes; the segment counts from the end of the header. A segment of 0x0200 therefore means
    // 8192 bytes of code.
    const std::size_t header = word(8) * 16u;
    const std::size_t code = word(0x0E) * 16u;
    // Leaves at least 16 bytes of data, so that neither the subtraction below nor data - 16 in the
    // text can wrap round below zero.
    if (image.size() < header + code + 16) return "";
    const std::size_t data = image.size() - header - code;
    const auto grouped = [](std::size_t n) {
        const std::string digits = std::to_string(n);
        std::string text;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            // Puts a comma where a multiple of three digits remains: 12345 becomes 12,345. The
            // test for i > 0 keeps 123456 from starting with one.
            if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
            text += digits[i];
        }
        return text;
    };
    // The first 16 bytes of the data segment are the runtime's own.
    // Appended piece by piece, as in Pairs.
    std::string block = "The file is ";
    block += grouped(image.size());
    block += " bytes (";
    block += grouped(code);
    block += " of code, ";
    block += grouped(data - 16);
    block += " of constants and data), and it asks DOS for about ";
    // Adding 512 rounds to the nearest KB: 20000 bytes of code give (20000 + 65536 + 512) / 1024 =
    // 84.
    block += std::to_string((code + 0x10000 + 512) / 1024);
    block += " KB of memory in all: the code and a whole 64 KB data segment, whose rest is the stack.\n";
    return block;
}

// The closing marker is the same for all blocks and has no name, so a block ends at the first one
// after its opening marker.
const std::string kEnd = "<!-- end of figures -->";
std::string Marker(const std::string& name) { return "<!-- figures: " + name + " -->"; }

// Binary mode keeps the line ends as they are, so that a page written back differs in its figures
// alone. If the file cannot be opened, text is left untouched.
bool ReadAll(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// The text between a block's markers; npos where it has none.
bool FindBlock(const std::string& text, const std::string& name, std::size_t& start, std::size_t& end) {
    // The marker must be followed directly by a line feed; a page with CR LF line ends does not
    // match.
    const std::size_t marker = text.find(Marker(name) + "\n");
    if (marker == std::string::npos) return false;
    // Start is the first character of the line after the marker: for the block dos, whose marker
    // has 21 characters, a marker at 100 gives 122. End is where the closing marker begins, so a
    // block's text must end with its own newline to keep that marker on a line of its own.
    start = marker + Marker(name).size() + 1;
    end = text.find(kEnd, start);
    return end != std::string::npos;
}

}  // namespace

bool WriteFigures(const char* const* paths, int count, const Measured& measured) {
    // The count must not exceed kMostFigureFiles, the size of both arrays. All pages are read and
    // changed in memory first, so a page that cannot be read or a block that is not found leaves
    // the files as they were.
    std::string texts[Options::kMostFigureFiles];
    bool changed[Options::kMostFigureFiles] = {};
    for (int i = 0; i < count; ++i) {
        if (!ReadAll(paths[i], texts[i])) {
            std::fprintf(stderr, "cannot read %s\n", paths[i]);
            return false;
        }
    }
    const std::pair<std::string, std::string> blocks[] = {{"frames", FramesBlock(measured.frames)},
                                                          {"curses", CursesBlock(measured.frames)},
                                                          {"measured", MeasuredBlock(measured)},
                                                          {"dos", DosBlock(measured.dosProgram)}};
    for (const auto& [name, block] : blocks) {
        // Only the dos block can be empty; the other three always contain their fixed text.
        if (block.empty()) {
            std::printf("\nno DOS program at %s: the block dos is left as it is\n", measured.dosProgram);
            continue;
        }
        // Each block in the first page that holds it.
        bool found = false;
        for (int i = 0; i < count && !found; ++i) {
            std::size_t start = 0;
            std::size_t end = 0;
            if (!FindBlock(texts[i], name, start, end)) continue;
            // The markers stay in place, so the next run finds the block again. A later block in
            // the same page is searched for in the text as already changed.
            texts[i].replace(start, end - start, block);
            changed[i] = found = true;
        }
        // A block without a place is an error rather than skipped, since its figures would
        // otherwise go stale unnoticed.
        if (!found) {
            std::fprintf(stderr, "no page given has the block %s ... %s\n", Marker(name).c_str(), kEnd.c_str());
            return false;
        }
    }
    for (int i = 0; i < count; ++i) {
        // Changed means that a block was put in, even if its text came out the same; pages that
        // hold none of the blocks are not rewritten.
        if (!changed[i]) continue;
        std::ofstream out(paths[i], std::ios::binary | std::ios::trunc);
        out << texts[i];
        // Closing before the test flushes the stream, so that a write which fails only then is
        // noticed too. Pages written before the failing one keep their new text.
        out.close();
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", paths[i]);
            return false;
        }
        std::printf("\nwrote the figures into %s\n", paths[i]);
    }
    return true;
}

// Returns 0 when the page matches and 1 otherwise; a page that cannot be read gets the same
// message as one without the block.
int CheckReadmeFigures(const char* path) {
    std::string text;
    std::size_t start = 0;
    std::size_t end = 0;
    if (!ReadAll(path, text) || !FindBlock(text, "frames", start, end)) {
        std::fprintf(stderr, "%s: no block %s ... %s\n", path, Marker("frames").c_str(), kEnd.c_str());
        return 1;
    }
    // Built by the function that also writes the page, so the comparison covers the wording as
    // well as the numbers and needs no parsing.
    const std::string counted = FramesBlock(BenchBytes(false));
    const std::string written = text.substr(start, end - start);
    if (counted == written) {
        std::printf("%s: the byte figures are as counted\n", path);
        return 0;
    }
    std::printf(
        "%s: the byte figures differ from a fresh count; run bash scripts/bench.sh --figures "
        "docs/performance.md --figures docs/dos.md\nwritten:\n%s\ncounted:\n%s",
        path, written.c_str(), counted.c_str());
    return 1;
}

}  // namespace tintlab::bench

namespace tintlab::bench {

// The same check for the dos block, except that the figures come from the program file itself and
// no benchmark is run.
int CheckReadmeDosSize(const char* path, const char* program) {
    std::string text;
    std::size_t start = 0;
    std::size_t end = 0;
    if (!ReadAll(path, text) || !FindBlock(text, "dos", start, end)) {
        std::fprintf(stderr, "%s: no block %s ... %s\n", path, Marker("dos").c_str(), kEnd.c_str());
        return 1;
    }
    const std::string counted = DosBlock(program);
    // A program that is not there, or not in the MZ format, is a failure here: without it there is
    // nothing to hold the page against.
    if (counted.empty()) {
        std::fprintf(stderr, "%s: no DOS program\n", program);
        return 1;
    }
    const std::string written = text.substr(start, end - start);
    if (counted == written) {
        std::printf("%s: the DOS program size is %s's\n", path, program);
        return 0;
    }
    // Prints both texts whole, so that the difference can be seen before the page is written
    // again.
    std::printf(
        "%s: the DOS program size is not %s's; run bash scripts/bench.sh --figures docs/performance.md "
        "--figures docs/dos.md\nwritten:\n%s\n"
        "the program:\n%s",
        path, program, written.c_str(), counted.c_str());
    return 1;
}

}  // namespace tintlab::bench
