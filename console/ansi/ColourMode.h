// How the terminal shows colours, and the escape sequence that shows one PC
// attribute byte on it.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/TargetProfile.h"
#include "console/OutputBuffer.h"

namespace tintlab {

// Eight is the Linux console's: a bright background is sent as blink, which
// it shows bright. EightSteady is every other terminal of 8 colours, where
// blink blinks: a bright background shows as its dark counterpart.
enum class ColourMode { Monochrome, Eight, EightSteady, Sixteen, Palette256, TrueColour };

// What the terminal answered when asked whether it shows direct colour:
// nothing (or it was not asked), yes, or an answer without it.
enum class ColourAnswer { None, DirectColour, NoDirectColour };

// What is known about the terminal's colours.
struct ColourFacts {
    std::string_view term;       // TERM
    std::string_view colorterm;  // COLORTERM
    // terminfo colors; -1 where the entry has no such number or no entry was found.
    int terminfoColours = -1;
    bool terminfoDirect = false;  // terminfo has RGB or Tc: direct colour
    ColourAnswer answer = ColourAnswer::None;
    // The colours were reported back as a 256-colour palette entry.
    bool paletteAnswered = false;
    // What is known of the terminal that identified itself (KnownTerminals).
    bool knownDirect = false;
    bool knownPalette = false;
    // The terminal that identified itself drops direct colours (GNU screen).
    bool knownDropsDirect = false;
};

// Decides from the facts: COLORTERM truecolor or 24bit, then terminfo's
// direct colour or a colour count of 2^24, then what the terminal said (its
// colour report, or what is known of a terminal that said who it is), then
// the colour count and the terminal's name. Where GNU screen stands between
// (TERM is one of its names, or it identified itself), neither COLORTERM,
// which screen hands on from the terminal it was started in, nor terminfo
// gives direct colour, which screen drops: only a terminal that said who it
// is and that it passes direct colour on (tmux, under screen's names) does.
// Every rule about particular terminals lives here, but for what
// KnownTerminals knows of each.
ColourMode DecideColourMode(const ColourFacts& facts);

// Whether to ask the terminal about direct colour: neither the environment
// nor terminfo decides it, the terminal would otherwise get 256, 16 or 8
// colours, and it is neither the Linux console nor GNU screen (which prints
// the question's strings on the real terminal).
bool ShouldAskForDirectColour(const ColourFacts& facts);

// What to ask the terminal as the editor starts: nothing, only who it is
// (GNU screen's names, where the answer tells screen from tmux), or the
// colour question with who it is.
enum class Question { None, Who, Colours };
Question QuestionFor(const ColourFacts& facts);

// The parts of an attribute byte as the display shows them: foreground and
// background as PC colours (0 black ... 15 white) and whether the text blinks.
struct AttributeColours {
    std::uint8_t foreground;
    std::uint8_t background;
    bool blink;
};
AttributeColours SplitAttribute(std::uint8_t attribute, Bit7 bit7);

// The entry of the xterm 256-colour palette (16..255) nearest to a PC colour.
std::uint8_t Xterm256Index(std::uint8_t pcColour);

// What the terminal draws the next characters with: the colours as the mode
// sends them (PC colour numbers; Eight keeps 0-7 and brightens by bold and
// blink, EightSteady by bold only) and the attributes. kOwnColour is the terminal's own colour, as a
// reset leaves it.
struct Pen {
    static constexpr std::int8_t kOwnColour = -1;
    std::int8_t foreground = kOwnColour;
    std::int8_t background = kOwnColour;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    friend bool operator==(const Pen&, const Pen&) = default;
};

// The pen that shows an attribute byte in the mode.
Pen PenFor(std::uint8_t attribute, ColourMode mode, Bit7 bit7);

// Whether a blank cell shows the pen's reverse video besides its background
// and blink (which some terminals show as a bright background): in
// Monochrome reverse video is the whole look of a cell.
constexpr bool BlankShowsReverse(ColourMode mode) { return mode == ColourMode::Monochrome; }

// Writes the SGR parameter that sets one colour in the mode's form
// ("38;2;170;0;0", "48;5;16", "91", "44") into out, which holds
// kColourParameterSize bytes; gives its length. Nothing for Monochrome,
// which sends no colours.
inline constexpr int kColourParameterSize = 20;
int ColourParameter(char* out, bool background, std::uint8_t pcColour, ColourMode mode);

// Where blink goes among the parameters of a sequence: among the attributes
// (the full screen's order) or last (the line-mode page's order).
enum class SgrOrder { BlinkWithAttributes, BlinkLast };

// The one encoder of SGR sequences: what changes the terminal's pen from one
// to another, in the colour mode's form, counted or appended.
class SgrEncoder {
public:
    explicit SgrEncoder(ColourMode mode = ColourMode::Sixteen);
    // The sequence that changes the pen from `from` to `to`; with fromReset,
    // ESC [ 0 first and `from` taken as what a reset leaves. Appended where
    // out is given. Gives its length in bytes, 0 where nothing changes.
    int Change(const Pen& from, const Pen& to, bool fromReset, SgrOrder order, OutputBuffer* out) const;

private:
    struct Parameter {
        char text[kColourParameterSize];
        std::uint8_t length;
    };
    ColourMode mode_;
    Parameter foregrounds_[16];
    Parameter backgrounds_[16];
};

// Appends one SGR sequence, ESC [ 0 ; ... m, that resets and then sets the
// attribute's foreground and background explicitly (its pen, PenFor), so
// that no colour is left to the terminal's own theme; blink comes last.
//
// Eight: bright foregrounds are bold (1); a bright background is blink (5),
// which the Linux console shows as a bright background. EightSteady: bold
// as well, and a bright background is sent as its dark counterpart. Blink
// from bit 7 of the DOS profile is 5 in every mode. Monochrome shows reverse
// video (7) when the background is brighter than the foreground, bold for a
// bright foreground otherwise.
void AppendSgr(OutputBuffer& out, std::uint8_t attribute, ColourMode mode, Bit7 bit7);

}  // namespace tintlab
