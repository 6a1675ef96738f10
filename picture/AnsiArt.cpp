// ANSI art as the art viewers and BBS software read it: code page 437
// bytes, SGR colours, Ctrl-Z, and a SAUCE record that describes the picture.
#include <cstring>

#include "generated/Version.h"
#include "picture/Picture.h"

namespace tintlab {

namespace {

constexpr char kCsi[] = "\x1b[";
constexpr char kEndOfText = 0x1A;
constexpr std::size_t kCommentWidth = 64;
// The PC's colour order (blue is 1) against the ANSI order (red is 1).
constexpr std::array<char, 8> kAnsiColour{'0', '4', '2', '6', '1', '5', '3', '7'};

// Sets every part of the attribute from the viewer's reset: bold for a
// bright foreground, blink for bit 7 (iCE colour viewers show a bright
// background instead), then both colours.
void AppendAttribute(std::string& out, std::uint8_t attr) {
    out += kCsi;
    out += '0';
    if (attr & 0x08) out += ";1";
    if (attr & 0x80) out += ";5";
    out += ";3";
    out += kAnsiColour[attr & 0x07];
    out += ";4";
    out += kAnsiColour[(attr >> 4) & 0x07];
    out += 'm';
}

// A cell that looks like the viewer's own empty screen: a blank on black.
bool LooksEmpty(const Cell& cell) {
    return (cell.ch == ' ' || cell.ch == 0x00 || cell.ch == 0xFF) && (cell.attr & 0xF0) == 0;
}

// A fixed-width SAUCE field: the text, cut to the width, then the filler.
void AppendField(std::string& out, std::string_view text, std::size_t width, char filler) {
    text = text.substr(0, width);
    out += text;
    out.append(width - text.size(), filler);
}

void AppendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out += static_cast<char>((value >> (8 * k)) & 0xFFu);
}

}  // namespace

std::string AnsiArt(const Screen& screen, Bit7 bit7, std::string_view title, std::string_view comment,
                    const SauceDate& date) {
    std::string out;
    out += kCsi;
    out += "0m";
    int attr = -1;  // unknown: the first cell sets it
    for (int row = 1; row <= Screen::kRows; ++row) {
        int last = Screen::kColumns;
        while (last >= 1 && LooksEmpty(screen.At(last, row))) --last;
        for (int column = 1; column <= last; ++column) {
            const Cell& cell = screen.At(column, row);
            if (cell.attr != attr) {
                AppendAttribute(out, cell.attr);
                attr = cell.attr;
            }
            out += static_cast<char>(cell.ch == 0x00 ? ' ' : cell.ch);
        }
        // A full row has taken the viewer to the next one already; the last
        // row ends the picture without a line break, which would scroll it.
        if (last < Screen::kColumns && row < Screen::kRows) out += "\r\n";
    }
    out += kCsi;
    out += "0m";
    const std::size_t artSize = out.size();
    out += kEndOfText;

    // The comment block: lines of 64 characters, as many as the text needs.
    const std::size_t commentLines = (comment.size() + kCommentWidth - 1) / kCommentWidth;
    if (commentLines > 0) {
        out += "COMNT";
        for (std::size_t line = 0; line < commentLines; ++line) {
            AppendField(out, comment.substr(line * kCommentWidth), kCommentWidth, ' ');
        }
    }
    out += "SAUCE00";
    AppendField(out, title, 35, ' ');
    AppendField(out, "TintLab " TINTLAB_VERSION, 20, ' ');  // author: the tool that made it
    AppendField(out, "", 20, ' ');                          // group
    out.append(date.data(), date.size());
    AppendLittleEndian(out, static_cast<std::uint32_t>(artSize), 4);
    out += static_cast<char>(1);  // data type: character
    out += static_cast<char>(1);  // file type: ANSi
    AppendLittleEndian(out, Screen::kColumns, 2);
    AppendLittleEndian(out, Screen::kRows, 2);
    AppendLittleEndian(out, 0, 2);
    AppendLittleEndian(out, 0, 2);
    out += static_cast<char>(commentLines);
    out += static_cast<char>(bit7 == Bit7::BrightBackground ? 1 : 0);  // iCE colour: bit 7 is no blink
    AppendField(out, "IBM VGA", 22, '\0');
    return out;
}

}  // namespace tintlab
