// SVG pictures of the screen in the VGA text-mode palette. Backgrounds are
// rectangles merged over runs of equal colour; the single-line box-drawing
// characters are drawn as strokes through the cell centres, so that frames
// join whatever font the viewer has; every other character is text, one
// <text> element per run of equal foreground, held to the cell grid by
// textLength.
#include <string>
#include <vector>

#include "base/Glyphs.h"
#include "picture/Picture.h"

namespace tintlab {

namespace {

constexpr int kColumns = Screen::kColumns;
constexpr int kRows = Screen::kRows;
// Cell size in picture units and the text that fills it.
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr int kFontSize = 16;
constexpr int kBaseline = 15;  // from the top of a cell
constexpr int kStrokeWidth = 2;

// A colour as SVG writes it: #RRGGBB.
std::string Rgb(std::uint32_t colour) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "#";
    for (int shift = 20; shift >= 0; shift -= 4) text += kDigits[(colour >> shift) & 0xFu];
    return text;
}

bool AnyBlinks(const Screen& screen) {
    for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
            if (screen.At(column, row).attr & 0x80) return true;
        }
    }
    return false;
}

// The arms of a single-line box-drawing character: which cell edges its
// lines reach from the centre.
enum Arm : unsigned { kLeft = 1, kRight = 2, kUp = 4, kDown = 8 };

unsigned Arms(std::uint8_t ch) {
    switch (ch) {
    case 0xB3: return kUp | kDown;                   // │
    case 0xB4: return kUp | kDown | kLeft;           // ┤
    case 0xBF: return kLeft | kDown;                 // ┐
    case 0xC0: return kRight | kUp;                  // └
    case 0xC1: return kLeft | kRight | kUp;          // ┴
    case 0xC2: return kLeft | kRight | kDown;        // ┬
    case 0xC3: return kUp | kDown | kRight;          // ├
    case 0xC4: return kLeft | kRight;                // ─
    case 0xC5: return kLeft | kRight | kUp | kDown;  // ┼
    case 0xD9: return kLeft | kUp;                   // ┘
    case 0xDA: return kRight | kDown;                // ┌
    default: return 0;
    }
}

int Foreground(const Cell& cell) { return CellForeground(cell.attr); }
bool IsBlank(const Cell& cell) { return Cp437ToUnicode(cell.ch) == U' ' || cell.ch == 0xFF; }
bool IsLine(const Cell& cell) { return Arms(cell.ch) != 0; }

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

// A half-unit coordinate: cell centres fall on .5 when the cell size is odd.
void AppendHalves(std::string& out, int halves) {
    AppendNumber(out, halves / 2);
    if (halves % 2 != 0) out += ".5";
}

void AppendEscaped(std::string& out, std::uint8_t ch) {
    const char32_t code = Cp437ToUnicode(ch);
    switch (code) {
    case U'&': out += "&amp;"; return;
    case U'<': out += "&lt;"; return;
    case U'>': out += "&gt;"; return;
    default: break;
    }
    char bytes[4];
    const int length = AppendUtf8(bytes, code);
    out.append(bytes, static_cast<std::size_t>(length));
}

// Background rectangles: runs of equal colour along a row, and a run that
// repeats on the rows below it grows downwards instead of being written again.
void AppendBackgrounds(std::string& out, const Screen& screen, Bit7 bit7) {
    const auto Background = [bit7](const Cell& cell) { return CellBackground(cell.attr, bit7); };
    struct Span {
        int first, last, colour, top, bottom;  // columns and rows, inclusive
    };
    std::vector<Span> open;
    std::vector<Span> done;
    for (int row = 1; row <= kRows; ++row) {
        std::vector<Span> next;
        int column = 1;
        while (column <= kColumns) {
            const int colour = Background(screen.At(column, row));
            int last = column;
            while (last < kColumns && Background(screen.At(last + 1, row)) == colour) ++last;
            Span span{column, last, colour, row, row};
            for (Span& above : open) {
                if (above.first == column && above.last == last && above.colour == colour &&
                    above.bottom == row - 1) {
                    span.top = above.top;
                    above.colour = -1;  // carried on in span
                }
            }
            next.push_back(span);
            column = last + 1;
        }
        for (const Span& span : open) {
            if (span.colour >= 0) done.push_back(span);
        }
        open = next;
    }
    done.insert(done.end(), open.begin(), open.end());

    out += "<g shape-rendering=\"crispEdges\">\n";
    for (const Span& span : done) {
        if (span.colour == 0) continue;  // the black ground below everything
        out += "<rect x=\"";
        AppendNumber(out, (span.first - 1) * kCellWidth);
        out += "\" y=\"";
        AppendNumber(out, (span.top - 1) * kCellHeight);
        out += "\" width=\"";
        AppendNumber(out, (span.last - span.first + 1) * kCellWidth);
        out += "\" height=\"";
        AppendNumber(out, (span.bottom - span.top + 1) * kCellHeight);
        out += "\" fill=\"";
        out += Rgb(kVgaColours[static_cast<std::size_t>(span.colour)]);
        out += "\"/>\n";
    }
    out += "</g>\n";
}

// The box-drawing strokes, one path per foreground colour. Each cell
// contributes half-lines from its centre to the edges its arms reach;
// touching half-lines of one colour become one segment.
void AppendLines(std::string& out, const Screen& screen) {
    std::array<std::string, 16> paths;
    // In half units, so that cell centres are whole numbers.
    const auto centreX = [](int column) { return (column - 1) * 2 * kCellWidth + kCellWidth; };
    const auto centreY = [](int row) { return (row - 1) * 2 * kCellHeight + kCellHeight; };

    for (int row = 1; row <= kRows; ++row) {
        int column = 1;
        while (column <= kColumns) {
            const Cell& cell = screen.At(column, row);
            const unsigned arms = Arms(cell.ch);
            if ((arms & (kLeft | kRight)) == 0) {
                ++column;
                continue;
            }
            const int colour = Foreground(cell);
            int start = (arms & kLeft) ? centreX(column) - kCellWidth : centreX(column);
            int last = column;
            // Carry on while this cell reaches right and the next one reaches back.
            while (last < kColumns && (Arms(screen.At(last, row).ch) & kRight) &&
                   (Arms(screen.At(last + 1, row).ch) & kLeft) && Foreground(screen.At(last + 1, row)) == colour) {
                ++last;
            }
            const unsigned lastArms = Arms(screen.At(last, row).ch);
            const int end = (lastArms & kRight) ? centreX(last) + kCellWidth : centreX(last);
            std::string& path = paths[static_cast<std::size_t>(colour)];
            path += "M";
            AppendHalves(path, start);
            path += " ";
            AppendHalves(path, centreY(row));
            path += "h";
            AppendHalves(path, end - start);
            column = last + 1;
        }
    }
    for (int column = 1; column <= kColumns; ++column) {
        int row = 1;
        while (row <= kRows) {
            const Cell& cell = screen.At(column, row);
            const unsigned arms = Arms(cell.ch);
            if ((arms & (kUp | kDown)) == 0) {
                ++row;
                continue;
            }
            const int colour = Foreground(cell);
            const int start = (arms & kUp) ? centreY(row) - kCellHeight : centreY(row);
            int last = row;
            while (last < kRows && (Arms(screen.At(column, last).ch) & kDown) &&
                   (Arms(screen.At(column, last + 1).ch) & kUp) &&
                   Foreground(screen.At(column, last + 1)) == colour) {
                ++last;
            }
            const unsigned lastArms = Arms(screen.At(column, last).ch);
            const int end = (lastArms & kDown) ? centreY(last) + kCellHeight : centreY(last);
            std::string& path = paths[static_cast<std::size_t>(colour)];
            path += "M";
            AppendHalves(path, centreX(column));
            path += " ";
            AppendHalves(path, start);
            path += "v";
            AppendHalves(path, end - start);
            row = last + 1;
        }
    }

    // Square caps fill the outer corner where a horizontal and a vertical
    // half-line meet in a cell's centre.
    out += "<g fill=\"none\" stroke-width=\"";
    AppendNumber(out, kStrokeWidth);
    out += "\" stroke-linecap=\"square\">\n";
    for (std::size_t colour = 0; colour < paths.size(); ++colour) {
        if (paths[colour].empty()) continue;
        out += "<path stroke=\"";
        out += Rgb(kVgaColours[colour]);
        out += "\" d=\"";
        out += paths[colour];
        out += "\"/>\n";
    }
    out += "</g>\n";
}

// The other characters, a <text> per run of one foreground colour along a
// row. Blanks belong to any run that they lie inside; runs never start or
// end with one and never hold a line character.
void AppendTexts(std::string& out, const Screen& screen) {
    out += "<g xml:space=\"preserve\">\n";
    for (int row = 1; row <= kRows; ++row) {
        int column = 1;
        while (column <= kColumns) {
            const Cell& cell = screen.At(column, row);
            if (IsBlank(cell) || IsLine(cell)) {
                ++column;
                continue;
            }
            const int colour = Foreground(cell);
            int last = column;
            int end = column;
            while (end < kColumns) {
                const Cell& next = screen.At(end + 1, row);
                if (IsLine(next)) break;
                if (!IsBlank(next) && Foreground(next) != colour) break;
                ++end;
                if (!IsBlank(next)) last = end;
            }
            out += "<text x=\"";
            AppendNumber(out, (column - 1) * kCellWidth);
            out += "\" y=\"";
            AppendNumber(out, (row - 1) * kCellHeight + kBaseline);
            out += "\" textLength=\"";
            AppendNumber(out, (last - column + 1) * kCellWidth);
            out += "\" lengthAdjust=\"spacing\" fill=\"";
            out += Rgb(kVgaColours[static_cast<std::size_t>(colour)]);
            out += "\">";
            for (int c = column; c <= last; ++c) AppendEscaped(out, screen.At(c, row).ch);
            out += "</text>\n";
            column = last + 1;
        }
    }
    out += "</g>\n";
}

}  // namespace

std::string SvgPicture(const Screen& screen, Bit7 bit7, std::string_view title) {
    const int width = kColumns * kCellWidth;
    const int height = kRows * kCellHeight;
    std::string out;
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    AppendNumber(out, width);
    out += "\" height=\"";
    AppendNumber(out, height);
    out += "\" viewBox=\"0 0 ";
    AppendNumber(out, width);
    out += " ";
    AppendNumber(out, height);
    out += "\" font-family=\"'DejaVu Sans Mono','Liberation Mono',Menlo,Consolas,monospace\" font-size=\"";
    AppendNumber(out, kFontSize);
    out += "\">\n<title>TintLab colour editor: ";
    for (const char c : title) AppendEscaped(out, static_cast<std::uint8_t>(c));
    if (bit7 == Bit7::Blink && AnyBlinks(screen)) out += " (blinking text shown steady)";
    out += "</title>\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n";
    AppendBackgrounds(out, screen, bit7);
    AppendLines(out, screen);
    AppendTexts(out, screen);
    out += "</svg>\n";
    return out;
}

}  // namespace tintlab
