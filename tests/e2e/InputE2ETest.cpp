// What reaches the programs from the keyboard and the terminal besides
// keys, as a hostile or unusual terminal sends it: mouse reports, answers
// and strings; control keys; names in UTF-8; a full prompt; a window made
// narrower at the prompt. And the status line of a value above 255.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixtures.h"
#include "Programs.h"

namespace tintlab::e2e {
namespace {

// The byte DEL (0x7f), which the tests send as the Backspace key. It is a string so that it can be
// joined to names and repeated by Times; where one character is compared, kBackspace[0] is used.
const char kBackspace[] = "\x7f";

std::string Times(int count, const std::string& text) {
    std::string all;
    for (int i = 0; i < count; ++i) all += text;
    return all;
}

// Distinct characters, so that a name shows which ones were kept.
std::string Letters(int count) {
    // The pool has 62 different characters. substr stops at its end, so a larger count gives those
    // 62 and no repeats.
    const std::string pool = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return pool.substr(0, static_cast<std::size_t>(count));
}

// Takes off trailing blanks and leaves other white space alone, to match rows that RowText gives
// without their trailing blanks.
std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The first row that begins with the prompt, or 0.
int PromptRow(const PtySession& s) {
    // kPrompt ends in a blank, which a row with no name typed yet does not keep, so the trimmed
    // prompt is compared. A match at position 0 lets any name follow. The 25 characters compared
    // have to fit on one row, so a window narrower than that would never match.
    for (int row = 1; row <= 25; ++row) {
        if (s.RowText(row).rfind(Trimmed(kPrompt), 0) == 0) return row;
    }
    return 0;
}

// The three places where the program waits for input, in the order a run passes through them.
enum class Phase { Editor, Question, Prompt };

const char* Name(Phase phase) {
    switch (phase) {
    case Phase::Editor: return "editor";
    case Phase::Question: return "question";
    case Phase::Prompt: return "prompt";
    }
    return "";
}

// Waits for the first work area with value 112, so it fits a fresh session started with no colours
// or with 112 as the first one. The helpers return void because ASSERT_TRUE needs that; a failure
// there ends the helper, not the test that called it.
void ToEditor(PtySession& s) {
    ASSERT_TRUE(s.WaitForText("Current work area: Border colour (#112=$70)")) << s.ScreenText() << s.Stderr();
}

// Starts from a fresh session, as it goes through ToEditor. A test that has already changed the
// first colour sends Escape itself, because the wait for #112 would no longer match.
void ToQuestion(PtySession& s) {
    ToEditor(s);
    s.Press(EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
}

// The answer is a single key with no Enter after it. Waiting for the prompt's row keeps the name
// from being sent before the prompt is there.
void ToPrompt(PtySession& s) {
    ToQuestion(s);
    s.Send("y");
    ASSERT_TRUE(s.WaitUntil([&] { return PromptRow(s) != 0; })) << s.ScreenText();
}

// A session in a scratch directory, where the name typed is saved.
SessionOptions InDirectory(const Program& program, const TempDirectory& dir, std::vector<std::string> args = {},
                           std::vector<std::string> environment = {}) {
    // The session runs inside the directory, so a bare file name lands there and DirectoryEntries
    // can show what was saved. The tests declare the directory before the session, so it is
    // destroyed after it.
    SessionOptions options = Launch(program.path, std::move(args), std::move(environment));
    options.directory = dir.Path();
    return options;
}

class InputE2E : public ::testing::TestWithParam<Program> {};

// Terminal input that is no key: mouse reports (the X10 one's bytes would
// be Up, Down and Page Down, and the 'Q's of the long string Page Down),
// the terminal's answers and the strings OSC, DCS, APC, PM and SOS. The SGR
// click lands on the border, which in the editor selects the work area that
// is current already.
std::string NonKeyInput() {
    return std::string("\x1b[MHPQ\x1b[M#!!") + "\x1b[<0;1;1M\x1b[<0;1;1m" + "\x1b[12;40R" +
           "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c\x1b[>41;354;0c" + "\x1b[?2004;2$y\x1b[4;1$y" +
           "\x1b[I\x1b[O\x1b[200~\x1b[201~" + "\x1b]11;rgb:0000/0000/0000\a\x1b]10;rgb:ffff/ffff/ffff\x1b\\" +
           "\x1bP1$r0;1m\x1b\\\x1b_Gi=1;OK\x1b\\\x1b^privacy message\x1b\\\x1bXstring\x1b\\" + "\x1b]52;c;" +
           std::string(6000, 'Q') + "\a";
}

// In each phase a real key follows the input that is no key. Its effect shows two things: nothing
// before it was acted on, and the end of the last string did not swallow it too.
TEST_P(InputE2E, MouseReportsAnswersAndStringsChangeNothing) {
    for (const Phase phase : {Phase::Editor, Phase::Question, Phase::Prompt}) {
        SCOPED_TRACE(Name(phase));
        TempDirectory dir;
        // A long wait after Esc: a string is swallowed whole however the
        // machine's load spreads its bytes.
        PtySession s(InDirectory(GetParam(), dir, {}, {"ESCDELAY=2000"}));
        switch (phase) {
        // The braces give picture a scope of its own; without them the later case labels would
        // jump past its initialisation, which does not compile.
        case Phase::Editor: {
            ToEditor(s);
            s.Send(NonKeyInput());
            // Right adds one to the current colour, 112 to 113. Had a Page Down got through,
            // another work area would be on the status line.
            s.Press(EmulatorKey::Right);
            ASSERT_TRUE(s.WaitForText("(#113=$71)")) << s.ScreenText();
            EXPECT_EQ(s.RowText(25), "Current work area: Border colour (#113=$71)");
            const std::string picture = PictureDifferences(s, ReadLayout("bt260"));
            EXPECT_TRUE(picture.empty()) << picture;
            s.Press(EmulatorKey::Escape);
            ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
            s.Send("n");
            EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
            // The line breaks on both sides make this match a whole row, so a longer or shorter
            // list of colours fails.
            EXPECT_NE(s.ScreenText().find("\nColors 113 9 10 11 14 12 48 7\n"), std::string::npos)
                << s.ScreenText();
            EXPECT_TRUE(DirectoryEntries(dir.Path()).empty());
            break;
        }
        case Phase::Question:
            ToQuestion(s);
            s.Send(NonKeyInput());
            s.Send("y");
            ASSERT_TRUE(s.WaitUntil([&] { return PromptRow(s) != 0; })) << s.ScreenText();
            // The question stands three rows above the prompt, with the warning and an empty line
            // between. A lone y behind it shows that no other byte was echoed or taken as the
            // answer.
            EXPECT_EQ(s.RowText(PromptRow(s) - 3), std::string(kQuestion) + "y");
            s.Send("q.cfg\r");
            EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
            EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"q.cfg"});
            break;
        case Phase::Prompt:
            ToPrompt(s);
            s.Send("ab");
            // Sent in the middle of a name, so a byte let through would show between ab and cd,
            // and a letter lost to an unfinished string would be missing.
            s.Send(NonKeyInput());
            s.Send("cd\r");
            EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
            EXPECT_EQ(s.RowText(PromptRow(s)), std::string(kPrompt) + "abcd");
            EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"abcd"});
            break;
        }
    }
}

TEST_P(InputE2E, CtrlCCtrlZCtrlBackslashAndCtrlSAreOrdinaryKeys) {
    // Neither signals nor flow control: with Ctrl-S taken by the terminal,
    // its output would stop until Ctrl-Q, and the editor would seem frozen.
    for (const char* key : {"\x03", "\x1a", "\x1c", "\x13"}) {
        for (const Phase phase : {Phase::Editor, Phase::Question, Phase::Prompt}) {
            const std::string where = std::string(Name(phase)) + ", key " + std::to_string(key[0]);
            TempDirectory dir;
            PtySession s(InDirectory(GetParam(), dir));
            switch (phase) {
            case Phase::Editor:
                // Only the status line is written again; the next key still works.
                ToEditor(s);
                s.Send(key);
                s.Press(EmulatorKey::Right);
                ASSERT_TRUE(s.WaitForText("Border colour (#113=$71)")) << where << "\n" << s.ScreenText();
                s.Press(EmulatorKey::Escape);
                ASSERT_TRUE(s.WaitForText("[y/N]?")) << where;
                s.Send("n");
                EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << where;
                EXPECT_NE(s.ScreenText().find("\nColors 113 9 10 11 14 12 48 7\n"), std::string::npos) << where;
                break;
            case Phase::Question:
                // A no: the program ends normally, and nothing is written.
                ToQuestion(s);
                s.Send(key);
                EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << where;
                EXPECT_EQ(s.ScreenText().find("OVERWRITE"), std::string::npos) << where;
                break;
            case Phase::Prompt:
                // Not taken into the name.
                ToPrompt(s);
                s.Send(std::string("ab") + key + "cd\r");
                EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << where;
                EXPECT_EQ(s.RowText(PromptRow(s)), std::string(kPrompt) + "abcd") << where;
                break;
            }
            const std::vector<std::string> saved =
                phase == Phase::Prompt ? std::vector<std::string>{"abcd"} : std::vector<std::string>{};
            EXPECT_EQ(DirectoryEntries(dir.Path()), saved) << where;
            EXPECT_TRUE(ModesEqual(s.Modes(), s.ModesBefore())) << where;
        }
    }
}

TEST_P(InputE2E, StatusLineOfAValueAbove255StaysOnRow25) {
    const Program& p = GetParam();
    // The -1 is the fourth number and so belongs to the fourth work area, three Page Downs from
    // the first.
    PtySession s(Launch(p.path, {"112", "9", "10", "-1", "14", "12", "48", "7"}));
    ToEditor(s);
    for (int i = 0; i < 3; ++i) s.Press(EmulatorKey::PageDown);
    const std::string longest = std::string("Current work area: Pending Outbound Mail window (#") +
                                (p.os2 ? "4294967295=$FFFFFFFF)" : "65535=$FFFF)");
    ASSERT_TRUE(s.WaitForText(longest)) << s.ScreenText();
    EXPECT_EQ(s.RowText(25), longest);
    const LayoutFixture layout = ReadLayout("bt260");
    // Writing on the bottom row can scroll a terminal, which would move the picture in rows 1-24
    // up.
    std::string picture = PictureDifferences(s, layout);
    EXPECT_TRUE(picture.empty()) << "the screen did not move: " << picture;

    s.Press(EmulatorKey::PageDown);
    // This line is 52 columns long, so 19 cells of the 71-column line, or 10 of the 62-column one,
    // have to be blanked. The comparison of the whole row finds any that are left.
    const std::string shorter = "Current work area: Recent Activity window (#014=$0E)";
    ASSERT_TRUE(s.WaitForText(shorter)) << s.ScreenText();
    EXPECT_EQ(s.RowText(25), shorter) << "nothing of the longer line is left";
    picture = PictureDifferences(s, layout);
    EXPECT_TRUE(picture.empty()) << picture;
    s.Press(EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?"));
    s.Send("n");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
}

TEST_P(InputE2E, NamesInTheLocalesEncoding) {
    // Two bytes for one character. That tells the encodings apart: one Backspace removes both
    // bytes in UTF-8, but just the second where bytes are characters, which leaves \xc3 in the
    // name.
    const std::string e = "\xc3\xa9";  // é
    struct Case {
        const char* label;
        // Settings added for this session; the cases that leave this empty expect UTF-8.
        std::vector<std::string> environment;
        // Some literals are split, as in "a\xf6" "b", because a hex escape runs on over every hex
        // digit that follows and would take the b with it.
        std::string typed;
        // May differ from the saved name: two characters without a glyph show as two squares,
        // while the file name keeps their six bytes.
        std::string shown;  // behind the prompt, as the terminal shows it
        std::string saved;  // the file's name, byte for byte
    };
    // clang-format off
    const Case cases[] = {
        {"UTF-8: a character is one", {}, "caf" + e + ".cfg", "caf" + e + ".cfg", "caf" + e + ".cfg"},
        {"UTF-8: one Backspace erases it whole", {}, "caf" + e + kBackspace + "e.cfg", "cafe.cfg", "cafe.cfg"},
        {"UTF-8: Left too", {}, "caf" + e + "\x1b[De.cfg", "cafe.cfg", "cafe.cfg"},
        {"UTF-8: glyphs of code page 437", {}, "\xc2\xa3\xc3\xbc\xe2\x99\xa5", "\xc2\xa3\xc3\xbc\xe2\x99\xa5",
         "\xc2\xa3\xc3\xbc\xe2\x99\xa5"},
        {"UTF-8: a character it lacks shows as a square", {}, "\xe2\x82\xac\xe6\x97\xa5.cfg",
         "\xe2\x96\xa0\xe2\x96\xa0.cfg", "\xe2\x82\xac\xe6\x97\xa5.cfg"},
        {"UTF-8: a Latin-1 byte is not taken", {}, "caf\xe9.cfg", "caf.cfg", "caf.cfg"},
        {"UTF-8: erased across the row's end", {}, Times(54, "a") + e + e + kBackspace + kBackspace + "\xc3\xbc",
         Times(54, "a") + "\xc3\xbc", Times(54, "a") + "\xc3\xbc"},
        {"LC_CTYPE over LANG", {"LANG=C", "LC_CTYPE=C.UTF-8"}, "caf" + e + kBackspace + "e", "cafe", "cafe"},
        {"LC_ALL=C over a UTF-8 LANG: bytes are characters", {"LC_ALL=C"}, "caf" + e + kBackspace + "x",
         "caf\xe2\x94\x9c" "x", "caf\xc3x"},
        {"LANG=C: bytes are characters", {"LANG=C"}, "caf" + e, "caf\xe2\x94\x9c?", "caf" + e},
        {"LANG=C: byte 0xF6 (a division sign) is not shown as a separator", {"LANG=C"}, "a\xf6" "b", "a?b",
         "a\xf6" "b"},
    };
    // clang-format on
    for (const Case& c : cases) {
        TempDirectory dir;
        PtySession s(InDirectory(GetParam(), dir, {}, c.environment));
        ToPrompt(s);
        // Enter is held back until the echo has been checked.
        s.Send(c.typed);
        const std::string want = kPrompt + c.shown;
        // The prompt's row and the one below hold the echo.
        ASSERT_TRUE(s.WaitUntil([&] {
            const int row = PromptRow(s);
            // The prompt takes 26 columns, so 54 characters fill its row and the 55th opens the
            // next. Joining both rows checks short and wrapped names alike, as the row below a
            // short name is empty.
            return row != 0 && s.RowText(row) + s.RowText(row + 1) == want;
        })) << c.label
            << "\n"
            << s.ScreenText();
        s.Send("\r");
        EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << c.label;
        EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{c.saved}) << c.label;
        // The line that names the file written shows the name as the echo did.
        const std::string wrote = "Wrote \"" + c.shown + "\".";
        EXPECT_TRUE(s.WaitUntil([&] {
            const int row = PromptRow(s);
            // The line comes one row below the prompt, or two when the name has wrapped: 26 + 55 =
            // 81 columns in the case with 54 letters and one more character.
            return s.RowText(row + 1) == wrote || s.RowText(row + 2) == wrote;
        })) << c.label
            << "\n"
            << s.ScreenText();
    }
}

TEST_P(InputE2E, AFullPromptRingsTheBellForEachRefusedCharacter) {
    TempDirectory dir;
    PtySession s(InDirectory(GetParam(), dir));
    ToPrompt(s);
    // 5 * 11 + 2 = 57 characters, the most the prompt takes. With the 26 columns before them they
    // need 83, so the last three, "kxy", stand on the row below.
    const std::string name = Times(5, Letters(11)) + "xy";  // 57
    s.Send(name);
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(PromptRow(s) + 1) == name.substr(54); })) << s.ScreenText();
    // The 57th character still fits and must not ring.
    EXPECT_EQ(s.Bells(), 0);
    // Four bytes but three characters, so three bells show that refusals are counted by character.
    s.Send("ZZ\xc3\xa9");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Bells() == 3; })) << s.Bells();
    // Backspace frees one place, so the next key is taken without a bell and "kxy" becomes "kx!".
    s.Send(kBackspace);
    s.Send("!");
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(PromptRow(s) + 1) == name.substr(54, 2) + "!"; }))
        << s.ScreenText();
    s.Send("\r");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    EXPECT_EQ(s.Bells(), 3);
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{name.substr(0, 56) + "!"});
}

// Keeps its own model of the name and the window, and after every step compares the screen with
// what the model says it should show.
TEST_P(InputE2E, ThePromptShowsTheNameAfterTheWindowChanges) {
    struct Step {
        int width;  // 0: no change
        // Sent after the change of width, if the step has both.
        std::string keys;
    };
    struct Case {
        const char* label;
        std::vector<Step> steps;
        std::string saved;
    };
    // With the prompt these make 62 columns, which wrap in a window 50 wide. Erasing 15 leaves 47,
    // back on one row, so the erasing has to cross the wrap.
    const std::string a36 = Letters(36);
    const std::string erase15 = Times(15, kBackspace);
    // clang-format off
    const Case cases[] = {
        {"made 50 wide, then typed", {{50, ""}, {0, a36}, {0, erase15}, {0, "XY"}}, a36.substr(0, 21) + "XY"},
        {"typed, then made 50 wide", {{0, a36}, {50, ""}, {0, erase15}, {0, "XY"}}, a36.substr(0, 21) + "XY"},
        {"typed at 50, made 80 wide", {{50, ""}, {0, a36}, {80, ""}, {0, erase15}, {0, "XY"}}, a36.substr(0, 21) + "XY"},
        {"30 wide, past the 80th column", {{30, ""}, {0, Letters(57) + "Z"}, {0, Times(40, kBackspace)}, {0, "end"}},
         Letters(17) + "end"},
    };
    // clang-format on
    for (const Case& c : cases) {
        TempDirectory dir;
        PtySession s(InDirectory(GetParam(), dir));
        ToPrompt(s);
        int width = 80;
        std::string name;
        for (const Step& step : c.steps) {
            if (step.width != 0) {
                width = step.width;
                // The height stays at 25, which the check of the rows below relies on.
                s.Resize(width, 25);
            }
            for (const char k : step.keys) {
                // Follows the prompt's rules: Backspace on an empty name does nothing, and
                // characters past 57 are dropped. Going byte by byte is enough because the keys
                // here are all ASCII.
                if (k == kBackspace[0]) {
                    if (!name.empty()) name.pop_back();
                } else if (name.size() < 57) {
                    name += k;
                }
            }
            s.Send(step.keys);
            // What the terminal must show: the prompt and the name in rows of
            // 80 columns, each wrapped at the window's width, and nothing below.
            const std::string text = kPrompt + name;
            std::vector<std::string> lines;
            // The text is cut at 80 before it is cut at the width, so a new row of 80 starts on a
            // line of its own. At 30 wide, 83 columns give lines of 30, 30, 20 and 3, not 30, 30
            // and 23.
            for (std::size_t row = 0; row < text.size(); row += 80) {
                const std::string part = text.substr(row, 80);
                for (std::size_t at = 0; at < part.size(); at += static_cast<std::size_t>(width)) {
                    lines.push_back(Trimmed(part.substr(at, static_cast<std::size_t>(width))));
                }
            }
            const bool shown = s.WaitUntil([&] {
                const int row = PromptRow(s);
                // The prompt may be missing while the screen is being redrawn; the wait then goes
                // on.
                if (row == 0) return false;
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    if (s.RowText(row + static_cast<int>(i)) != lines[i]) return false;
                }
                // Finds remains of a longer name or an earlier wrapping, down to the last row.
                for (int below = row + static_cast<int>(lines.size()); below <= 25; ++below) {
                    if (!s.RowText(below).empty()) return false;
                }
                return true;
            });
            ASSERT_TRUE(shown) << c.label << ": width " << width << ", name " << name << "\n" << s.ScreenText();
        }
        // Holds the model against the table, so that a mistake in either is not mistaken for one
        // in the program.
        EXPECT_EQ(name, c.saved) << c.label;
        s.Send("\r");
        EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << c.label;
        EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{c.saved}) << c.label;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, InputE2E, ::testing::ValuesIn(kPrograms), ProgramTestName);

}  // namespace
}  // namespace tintlab::e2e
