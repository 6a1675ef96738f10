#include "console/ansi/KnownTerminals.h"

namespace tintlab {
namespace {

// One way a terminal answers. A row matches where its XTVERSION text begins
// with versionPrefix, or where the secondary device attributes have its
// kind, a version of at least fromVersion and, where given, its option.
struct Identification {
    std::string_view name;
    std::string_view versionPrefix;  // empty: not told by XTVERSION
    int kind;                        // -1: not told by the attributes
    int fromVersion;
    int option;  // -1: any
    TerminalTraits traits;
};

// What each terminal answered (Debian 12's packages; versions in the
// attributes as the terminal encodes them):
//   tmux 3.3a            ESC [ > 84;0;0 c   ESC P > | tmux 3.3a ST
//   GNU screen 4.9.0     ESC [ > 83;40900;0 c
//   VTE 0.70.6           ESC [ > 65;7006;1 c  (gnome-terminal, xfce4-terminal, lxterminal)
//   alacritty 0.11.0     ESC [ > 0;1700;1 c
//   konsole 22.12.3      ESC [ > 1;115;0 c    ESC P > | Konsole 22.12.3 ST
// tmux passes direct colours on where its outer terminal shows them and maps
// them to the palette entry nearest otherwise; it gives no version in the
// attributes, and answers XTVERSION only from 3.2 on, long after it learnt
// direct colour (2.2). GNU screen shows palette entries (converted to what
// the terminal it runs in has) but no direct colour, and holds a lone Esc
// while mouse reporting is on. VTE has shown direct colour since 0.36, and
// xterm, which can also report kind 65, gives option 0 and versions below
// 400. Others that were tried cannot be told apart from older versions of
// themselves that lacked direct colour (urxvt 9.30 answers 85;95;0 as every
// version does) or do not answer (st). konsole's attributes name no
// terminal (qterminal and cool-retro-term answer 0;115;0 alike), but it
// names itself by XTVERSION, which it learnt long after direct colour.
// clang-format off
constexpr Identification kIdentifications[] = {
    // name          XTVERSION   kind  from   option  direct palette holds Esc drops direct
    {"tmux",         "tmux ",    -1,   0,     -1,     {true,  true,  false,  false}},
    {"tmux",         "",         84,   0,     -1,     {false, true,  false,  false}},
    {"GNU screen",   "",         83,   40900, -1,     {false, true,  true,   true}},
    {"VTE",          "",         65,   3600,  1,      {true,  true,  false,  false}},
    {"alacritty",    "",         0,    1700,  1,      {true,  true,  false,  false}},
    {"konsole",      "Konsole ", -1,   0,     -1,     {true,  true,  false,  false}},
};
// clang-format on

bool Matches(const Identification& row, const TerminalAnswers& answers) {
    const std::string_view version(answers.version);
    if (!row.versionPrefix.empty()) return version.substr(0, row.versionPrefix.size()) == row.versionPrefix;
    return answers.secondary[0] == row.kind && answers.secondary[1] >= row.fromVersion &&
           (row.option < 0 || answers.secondary[2] == row.option);
}

}  // namespace

KnownTerminal IdentifyTerminal(const TerminalAnswers& answers) {
    for (const Identification& row : kIdentifications) {
        if (Matches(row, answers)) return {row.name, row.traits};
    }
    return {};
}

}  // namespace tintlab
