#include "console/ansi/ColourMode.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "base/VgaPalette.h"

namespace tintlab {
namespace {

struct Rgb {
    int r, g, b;
};

// A VGA colour, by PC colour number.
constexpr Rgb Vga(std::size_t pcColour) {
    // No range check: callers mask the colour to four bits or count from 0 to 15.
    const VgaColour c = kVgaPalette[pcColour];
    return {c.red, c.green, c.blue};
}

// PC colour order (blue is bit 0, red bit 2) to ANSI order (red bit 0, blue bit 2).
constexpr std::array<int, 8> kPcToAnsi{0, 4, 2, 6, 1, 5, 3, 7};

// The fixed part of the xterm 256-colour palette: a 6x6x6 cube, then 24 greys.
constexpr Rgb XtermColour(int index) {
    // Takes 16 to 255 only; a lower index would make the cube offset negative. Entry 130 has
    // offset 114, so its steps are 3, 1 and 0: 175, 95, 0.
    if (index >= 232) {
        const int level = 8 + 10 * (index - 232);
        return {level, level, level};
    }
    constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    const int cube = index - 16;
    return {kLevels[cube / 36], kLevels[cube / 6 % 6], kLevels[cube % 6]};
}

// Squared, since only the order of distances matters; the largest, 3 * 255 * 255, fits an int.
constexpr int Distance(Rgb a, Rgb b) {
    return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

constexpr std::uint8_t Nearest256(Rgb colour) {
    int best = 16;
    for (int i = 17; i < 256; ++i) {
        // Strictly nearer, so the lowest index wins a tie.
        if (Distance(XtermColour(i), colour) < Distance(XtermColour(best), colour)) best = i;
    }
    return static_cast<std::uint8_t>(best);
}

constexpr std::array<std::uint8_t, 16> kNearest256 = [] {
    std::array<std::uint8_t, 16> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = Nearest256(Vga(i));
    return table;
}();

static_assert(kNearest256[0] == 16 && kNearest256[15] == 231, "black and white are cube corners");
static_assert(kNearest256[6] == 130, "brown AA5500 is AF5F00");
// Entry 248 is 8 + 10 * 16 = 168 in each channel, entry 240 is 88.
static_assert(kNearest256[7] == 248 && kNearest256[8] == 240, "the greys come from the grey ramp");

// Perceived brightness, for the monochrome choice between normal and reverse.
constexpr int Luminance(std::uint8_t pcColour) {
    const Rgb c = Vga(pcColour);
    // The weights add up to 1000 and the sum is left undivided, so comparisons lose nothing to
    // rounding: a red of 170 gives 50830, a blue of 170 only 19380.
    return 299 * c.r + 587 * c.g + 114 * c.b;
}

// Drops the bright bit, which callers express by another base or by bold: colours 4 and 12 both
// give 1.
unsigned Ansi(std::uint8_t pcColour) { return static_cast<unsigned>(kPcToAnsi[pcColour & 7u]); }
bool Bright(std::uint8_t pcColour) { return pcColour >= 8; }

}  // namespace

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool IsScreen(const ColourFacts& facts) { return StartsWith(facts.term, "screen"); }

// GNU screen between the program and the terminal: by its names, or by its
// answer under another name.
bool ThroughScreen(const ColourFacts& facts) { return IsScreen(facts) || facts.knownDropsDirect; }

// The mode from everything but the terminal's answer (and whether screen
// said who it is).
ColourMode ModeWithoutAnswer(const ColourFacts& f) {
    if (f.term.empty() || f.term == "dumb") return ColourMode::Monochrome;
    // COLORTERM, or terminfo: the *-direct entries have RGB and a colour
    // count of 2^24.
    const bool direct =
        f.colorterm == "truecolor" || f.colorterm == "24bit" || f.terminfoDirect || f.terminfoColours >= 16777216;
    if (direct && !ThroughScreen(f)) return ColourMode::TrueColour;
    if (f.terminfoColours >= 256) return ColourMode::Palette256;
    if (f.terminfoColours >= 16) return ColourMode::Sixteen;
    // xterm has had the bright colours 90-97 and 100-107 since XFree86, though
    // its terminfo entries count 8; xterm-color is the same xterm.
    if (f.term == "xterm" || f.term == "xterm-color") return ColourMode::Sixteen;
    // The Linux console has 8 colours and brightens by bold and blink; it has
    // them even where no terminfo entry is found.
    if (f.term == "linux") return ColourMode::Eight;
    if (f.terminfoColours >= 8) return StartsWith(f.term, "linux") ? ColourMode::Eight : ColourMode::EightSteady;
    return ColourMode::Monochrome;
}

// Where an answer may give more colours than TERM and terminfo do.
bool AnswerMayDecide(const ColourFacts& facts) {
    const ColourMode mode = ModeWithoutAnswer(facts);
    // TrueColour cannot be raised, and Monochrome is never overruled by an answer.
    const bool below =
        mode == ColourMode::Palette256 || mode == ColourMode::Sixteen || mode == ColourMode::EightSteady;
    return below && !StartsWith(facts.term, "linux");
}

}  // namespace

bool ShouldAskForDirectColour(const ColourFacts& facts) { return AnswerMayDecide(facts) && !IsScreen(facts); }

Question QuestionFor(const ColourFacts& facts) {
    if (ShouldAskForDirectColour(facts)) return Question::Colours;
    // Unlike the colour question, this one is sent even where the mode is already TrueColour.
    return IsScreen(facts) && ModeWithoutAnswer(facts) != ColourMode::Monochrome ? Question::Who : Question::None;
}

ColourMode DecideColourMode(const ColourFacts& facts) {
    const ColourMode mode = ModeWithoutAnswer(facts);
    if (!AnswerMayDecide(facts)) return mode;
    // Under screen's names the colours were not asked for; where screen
    // answered under another name, the colour report came from the terminal
    // behind it, which screen printed the question on.
    const bool asked = !ThroughScreen(facts);
    if (facts.knownDirect || (asked && facts.answer == ColourAnswer::DirectColour)) return ColourMode::TrueColour;
    if (mode != ColourMode::Palette256 && (facts.knownPalette || (asked && facts.paletteAnswered)))
        return ColourMode::Palette256;
    return mode;
}

// 0x9E gives foreground 14 on background 1, blinking, with Bit7::Blink; otherwise foreground 14 on
// background 9, steady.
AttributeColours SplitAttribute(std::uint8_t attribute, Bit7 bit7) {
    const auto foreground = static_cast<std::uint8_t>(attribute & 0x0Fu);
    if (bit7 == Bit7::Blink) {
        return {foreground, static_cast<std::uint8_t>((attribute >> 4) & 0x07u), (attribute & 0x80u) != 0};
    }
    return {foreground, static_cast<std::uint8_t>(attribute >> 4), false};
}

std::uint8_t Xterm256Index(std::uint8_t pcColour) { return kNearest256[pcColour & 0x0Fu]; }

Pen PenFor(std::uint8_t attribute, ColourMode mode, Bit7 bit7) {
    const AttributeColours c = SplitAttribute(attribute, bit7);
    Pen pen;
    pen.blink = c.blink;
    switch (mode) {
    case ColourMode::TrueColour:
    case ColourMode::Palette256:
    case ColourMode::Sixteen:
        pen.foreground = static_cast<std::int8_t>(c.foreground);
        pen.background = static_cast<std::int8_t>(c.background);
        break;
    case ColourMode::Eight:
        pen.foreground = static_cast<std::int8_t>(c.foreground & 7u);
        pen.background = static_cast<std::int8_t>(c.background & 7u);
        pen.bold = Bright(c.foreground);
        // At most one of the two holds: when bit 7 means blink, the background is no higher than
        // 7. The pen no longer tells which it was.
        pen.blink = c.blink || Bright(c.background);
        break;
    case ColourMode::EightSteady:
        pen.foreground = static_cast<std::int8_t>(c.foreground & 7u);
        pen.background = static_cast<std::int8_t>(c.background & 7u);
        pen.bold = Bright(c.foreground);
        break;
    case ColourMode::Monochrome:
        // The colours stay kOwnColour here. Equal brightness is not reversed, so text on its own
        // colour shows as normal video.
        pen.reverse = Luminance(c.background) > Luminance(c.foreground);
        pen.bold = !pen.reverse && Bright(c.foreground);
        break;
    }
    return pen;
}

int ColourParameter(char* out, bool background, std::uint8_t pcColour, ColourMode mode) {
    const auto colour = static_cast<std::uint8_t>(pcColour & 0x0Fu);
    const unsigned selector = background ? 48u : 38u;
    switch (mode) {
    case ColourMode::TrueColour: {
        const Rgb c = Vga(colour);
        // The longest form, "48;2;255;255;255", takes 16 characters and the terminator, within
        // kColourParameterSize.
        return std::snprintf(out, kColourParameterSize, "%u;2;%d;%d;%d", selector, c.r, c.g, c.b);
    }
    case ColourMode::Palette256:
        return std::snprintf(out, kColourParameterSize, "%u;5;%u", selector, unsigned{Xterm256Index(colour)});
    case ColourMode::Sixteen: {
        // Foreground 12 gives 90 + 1 = 91, background 1 gives 40 + 4 = 44.
        const unsigned base = Bright(colour) ? (background ? 100u : 90u) : (background ? 40u : 30u);
        return std::snprintf(out, kColourParameterSize, "%u", base + Ansi(colour));
    }
    case ColourMode::Eight:
    case ColourMode::EightSteady:
        // The bright bit is lost here; PenFor has already turned it into bold or blink where the
        // mode does so.
        return std::snprintf(out, kColourParameterSize, "%u", (background ? 40u : 30u) + Ansi(colour));
    case ColourMode::Monochrome: break;
    }
    out[0] = '\0';
    return 0;
}

namespace {

// One SGR sequence, counted or appended parameter by parameter.
struct SgrBuilder {
    // Null to count only; the length comes out the same either way.
    OutputBuffer* out;
    int length = 0;
    int count = 0;
    void Add(const char* text, int size) {
        if (out != nullptr) {
            out->Append(count == 0 ? std::string_view("\x1b[") : std::string_view(";"));
            out->Append(std::string_view(text, static_cast<std::size_t>(size)));
        }
        // The first parameter is preceded by the two bytes of ESC [, later ones by a single ';'.
        // "0" and "1" come to 3 + 2, and Finish adds the 'm': 6 bytes.
        length += size + (count == 0 ? 2 : 1);
        ++count;
    }
    void Add(const char* text) { Add(text, static_cast<int>(std::strlen(text))); }
    int Finish() {
        // Without parameters nothing may be sent, as a bare ESC [ m is itself a reset.
        if (count == 0) return 0;
        if (out != nullptr) out->Append('m');
        return length + 1;
    }
};

}  // namespace

// Formats all 32 colour parameters once, so that Change only copies text. In Monochrome they are
// all empty.
SgrEncoder::SgrEncoder(ColourMode mode) : mode_(mode) {
    for (std::size_t c = 0; c < 16; ++c) {
        Parameter& fg = foregrounds_[c];
        Parameter& bg = backgrounds_[c];
        fg.length = static_cast<std::uint8_t>(ColourParameter(fg.text, false, static_cast<std::uint8_t>(c), mode));
        bg.length = static_cast<std::uint8_t>(ColourParameter(bg.text, true, static_cast<std::uint8_t>(c), mode));
    }
}

int SgrEncoder::Change(const Pen& from, const Pen& to, bool fromReset, SgrOrder order, OutputBuffer* out) const {
    SgrBuilder sgr{out};
    // After a reset the differences are taken from a default pen, so attributes that are off need
    // no parameter.
    const Pen start = fromReset ? Pen{} : from;
    const bool colours = mode_ != ColourMode::Monochrome;
    const bool blinkLast = order == SgrOrder::BlinkLast;
    if (fromReset) sgr.Add("0", 1);
    if (start.bold != to.bold) sgr.Add(to.bold ? "1" : "22");
    if (!blinkLast && start.blink != to.blink) sgr.Add(to.blink ? "5" : "25");
    if (start.reverse != to.reverse) sgr.Add(to.reverse ? "7" : "27");
    const auto colour = [&](std::int8_t was, std::int8_t now, const Parameter* table, const char* own) {
        if (!colours || was == now) return;
        // Must come before the table lookup, since kOwnColour is -1 and no valid index.
        if (now == Pen::kOwnColour) {
            sgr.Add(own, 2);
        } else {
            const Parameter& p = table[static_cast<std::size_t>(now)];
            sgr.Add(p.text, p.length);
        }
    };
    colour(start.foreground, to.foreground, foregrounds_, "39");
    colour(start.background, to.background, backgrounds_, "49");
    if (blinkLast && start.blink != to.blink) sgr.Add(to.blink ? "5" : "25");
    return sgr.Finish();
}

// Builds a whole encoder for one sequence; code that sends many should keep an SgrEncoder.
// Attribute 0x1E in Sixteen gives ESC [ 0;93;44 m.
void AppendSgr(OutputBuffer& out, std::uint8_t attribute, ColourMode mode, Bit7 bit7) {
    SgrEncoder(mode).Change(Pen{}, PenFor(attribute, mode, bit7), true, SgrOrder::BlinkLast, &out);
}

}  // namespace tintlab
