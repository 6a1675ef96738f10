// The programs inside the real GNU screen (Debian's, with its own
// /etc/screenrc, which leaves altscreen off) and the real tmux, shown
// through libvterm as the terminal they run in: Esc must leave the editor
// although screen holds a lone Esc while mouse reporting is on, tmux under
// screen's names keeps the mouse, and the statement must not be glued to
// the mock-up where the alternate screen was ignored, nor the shell's
// screen cleared where it was not. screen drops direct colours, so the
// mock-up must come in palette colours through it, also where the terminal
// it was started in handed it COLORTERM; tmux passes them on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "Programs.h"

namespace tintlab::e2e {
namespace {

using namespace std::chrono_literals;

constexpr char kStatus[] = "Current work area: Border colour (#112=$70)";

// Ends a multiplexer's server when the test is done: killing the client
// that the session started leaves it running.
class QuitAtEnd {
public:
    explicit QuitAtEnd(std::string command) : command_(std::move(command)) {}
    ~QuitAtEnd() {
        if (std::system((command_ + " >/dev/null 2>&1").c_str()) != 0) {
            // Already gone: the program ended and took its server with it.
        }
    }
    QuitAtEnd(const QuitAtEnd&) = delete;
    QuitAtEnd& operator=(const QuitAtEnd&) = delete;

private:
    std::string command_;
};

// The built-in statement's colours, slot by slot.
const std::vector<unsigned> kBuiltInSlots = {112, 9, 10, 11, 14, 12, 48, 7};

// The entries of the xterm 256-colour palette nearest to the 16 PC colours.
constexpr int kNearest256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

// Empty when every cell of rows 1-24 shows its slot's colours as their
// nearest palette entries (a blank its background); else the first few
// cells that do not.
std::string PaletteDifferences(const PtySession& s, bool os2) {
    const LayoutFixture layout = ReadLayout("bt260");
    std::string report;
    int wrong = 0;
    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const unsigned attribute = kBuiltInSlots[static_cast<std::size_t>(layout.SlotAt(column, row) - 1)];
            const int foreground = kNearest256[attribute & 15];
            const int background = kNearest256[os2 ? attribute >> 4 : (attribute >> 4) & 7];
            const ShownCell cell = s.Cell(column, row);
            if (cell.backgroundIndex == background && (cell.text == " " || cell.foregroundIndex == foreground))
                continue;
            if (++wrong <= 4) {
                report += "(" + std::to_string(column) + "," + std::to_string(row) + "): want " +
                          std::to_string(foreground) + " on " + std::to_string(background) + ", got " +
                          std::to_string(cell.foregroundIndex) + " on " + std::to_string(cell.backgroundIndex) +
                          "\n";
            }
        }
    }
    if (wrong > 4) report += "... " + std::to_string(wrong) + " cells in all\n";
    return report;
}

class MultiplexerE2E : public ::testing::TestWithParam<Program> {};

TEST_P(MultiplexerE2E, InGnuScreenEscLeavesAndTheStatementStartsClean) {
    struct Case {
        const char* name;
        const char* screenrc;   // null: only Debian's /etc/screenrc
        const char* colorterm;  // as the terminal screen was started in sets it
        int headingRow;         // where the statement's heading comes
    };
    const Case cases[] = {
        // The alternate screen ignored: cleared, the heading at the top.
        {"altscreen off", nullptr, "COLORTERM", 1},
        // Honoured: the shell's line is back and the heading follows it.
        {"altscreen on", "altscreen on\n", "COLORTERM", 2},
        // Handed on by a desktop terminal, which shows direct colours itself.
        {"COLORTERM=truecolor", nullptr, "COLORTERM=truecolor", 1},
    };
    for (const Case& c : cases) {
        const std::string where = std::string(c.name) + ": ";
        const TempDirectory dir;
        // screen wants its socket directory to be the user's alone.
        std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);
        SessionOptions options;
        options.argv = {"/usr/bin/screen"};
        if (c.screenrc != nullptr) {
            WriteBytes(dir / "screenrc", c.screenrc);
            options.argv.insert(options.argv.end(), {"-c", dir / "screenrc"});
        }
        options.argv.insert(options.argv.end(), {"-S", "tintlab-e2e", "/bin/sh", "-c",
                                                 std::string("echo before; exec '") + GetParam().path + "'"});
        options.environment = {"TERM=xterm-256color", c.colorterm, "SCREENDIR=" + dir.Path(), "SHELL=/bin/sh"};
        const QuitAtEnd quit("SCREENDIR='" + dir.Path() + "' /usr/bin/screen -S tintlab-e2e -X quit");
        PtySession s(options);
        ASSERT_TRUE(s.WaitForText(kStatus)) << where << s.ScreenText();
        // screen was asked for no mouse reporting, so it asks the terminal for none.
        EXPECT_FALSE(s.MouseReported()) << where;
        // Nothing of a question shows: screen would print a DCS request's text.
        EXPECT_EQ(s.Output().find("$qm"), std::string::npos) << where;
        EXPECT_EQ(PictureDifferences(s, ReadLayout("bt260")), "") << where;
        // screen passes palette entries on to a terminal that has them.
        EXPECT_TRUE(s.WaitUntil([&] { return PaletteDifferences(s, GetParam().os2).empty(); }))
            << where << PaletteDifferences(s, GetParam().os2);
        s.Press(EmulatorKey::Escape);
        ASSERT_TRUE(s.WaitForText("[y/N]?")) << where << s.ScreenText();
        EXPECT_EQ(RowOf(s, kHeading), c.headingRow) << where << s.ScreenText();
        EXPECT_EQ(RowOf(s, kBuiltInStatement), c.headingRow + 1) << where << s.ScreenText();
        EXPECT_EQ(s.ScreenText().find("Current work area"), std::string::npos) << where << s.ScreenText();
        s.Send("n");
        EXPECT_NE(s.WaitExit(), -1) << where << s.ScreenText();
    }
}

TEST_P(MultiplexerE2E, InTmuxUnderGnuScreensNameTheMouseAndDirectColoursWork) {
    // tmux 3.3a gives its panes TERM=screen, GNU screen's name; it says who
    // it is, so the editor asks for the mouse there, and tmux passes it on;
    // so it does direct colours, here to a terminal that it is told shows
    // them, with COLORTERM handed on to it or not.
    for (const char* colorterm : {"COLORTERM", "COLORTERM=truecolor"}) {
        const std::string where = std::string(colorterm) + ": ";
        const TempDirectory dir;
        WriteBytes(dir / "tmux.conf",
                   "set -g mouse on\nset -g status off\nset -g default-terminal screen\n"
                   "set -as terminal-features ',xterm-256color:RGB'\n");
        SessionOptions options;
        options.argv = {"/usr/bin/tmux", "-f",          dir / "tmux.conf", "-S",
                        dir / "socket",  "new-session", GetParam().path};
        options.environment = {"TERM=xterm-256color", colorterm, "TMUX"};
        const QuitAtEnd quit("/usr/bin/tmux -S '" + (dir / "socket") + "' kill-server");
        PtySession s(options);
        ASSERT_TRUE(s.WaitForText(kStatus)) << where << s.ScreenText();
        ASSERT_TRUE(s.WaitUntil([&] { return s.MouseReported(); })) << where << "tmux asked for no mouse reports";
        EXPECT_EQ(PictureDifferences(s, ReadLayout("bt260")), "") << where;
        const LayoutFixture layout = ReadLayout("bt260");
        EXPECT_TRUE(s.WaitUntil([&] { return ColourDifferences(s, layout, kBuiltInSlots, GetParam()).empty(); }))
            << where << ColourDifferences(s, layout, kBuiltInSlots, GetParam());
        // A click in the Today at a Glance window of the 2.60 layout.
        s.Click(30, 3);
        EXPECT_TRUE(s.WaitForText("Current work area: Today at a Glance window")) << where << s.ScreenText();
        s.Press(EmulatorKey::Escape);
        ASSERT_TRUE(s.WaitForText("[y/N]?")) << where << s.ScreenText();
        s.Send("n");
        EXPECT_NE(s.WaitExit(), -1) << where << s.ScreenText();
    }
}

TEST_P(MultiplexerE2E, InTheCLocaleTextAfterAFrameLineShowsAsText) {
    // tmux draws its line-drawing set's "+,-.0" as arrows and a block, as
    // its terminfo entry says; the program runs in the C locale inside it
    // and frames with that set. tmux shows the pane in UTF-8, so every
    // frame line and every letter reads back as the layout has it.
    const TempDirectory dir;
    WriteBytes(dir / "tmux.conf", "set -g status off\nset -g default-terminal tmux-256color\n");
    SessionOptions options;
    options.argv = {"/usr/bin/tmux", "-u",          "-f",           dir / "tmux.conf", "-S",
                    dir / "socket",  "new-session", "/usr/bin/env", "LANG=C",          GetParam().path};
    options.environment = {"TERM=xterm-256color", "COLORTERM", "TMUX"};
    const QuitAtEnd quit("/usr/bin/tmux -S '" + (dir / "socket") + "' kill-server");
    PtySession s(options);
    ASSERT_TRUE(s.WaitForText(kStatus)) << s.ScreenText();
    s.Settle();
    EXPECT_EQ(PictureDifferences(s, ReadLayout("bt260")), "");
    s.Press(EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
    s.Send("n");
    EXPECT_NE(s.WaitExit(), -1) << s.ScreenText();
}

TEST_P(MultiplexerE2E, ATerminalThatLeavesTheAlternateScreenKeepsTheShellsScreen) {
    // A terminal that answers where its cursor is, truthfully, and keeps its
    // alternate screen: the shell's lines come back, also where the window
    // was made smaller in the editor and the cursor it kept moved with it,
    // which must not be taken for an ignored alternate screen.
    for (const int rows : {50, 30}) {
        const std::string where = "resized to " + std::to_string(rows) + " rows: ";
        SessionOptions options;
        options.argv = {"/bin/sh", "-c",
                        std::string("i=0; while [ $i -lt 44 ]; do echo line$i; i=$((i+1)); done; exec '") +
                            GetParam().path + "'"};
        options.environment = {"TERM=xterm-256color", "COLORTERM=truecolor"};
        options.rows = 50;
        options.silent = true;  // the answers are the test's
        PtySession s(options);
        // The first question comes before anything else is drawn, below the
        // shell's 44 lines; a later one where the emulator's cursor is after
        // the output that asks it (the program writes nothing more until
        // the answer comes).
        std::size_t asked = 0;
        const auto answerWhereAsked = [&] {
            const std::size_t at = s.Output().find("\x1b[6n", asked);
            if (at == std::string::npos) return false;
            int column = 1;
            int row = 45;
            if (asked != 0) s.CursorPosition(column, row);
            asked = at + 1;
            s.Send("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R\x1b[?1;2c");
            return true;
        };
        ASSERT_TRUE(s.WaitUntil(answerWhereAsked)) << where << "no position asked";
        ASSERT_TRUE(s.WaitForText(kStatus)) << where << s.ScreenText();
        if (rows != 50) s.Resize(80, rows);
        s.Press(EmulatorKey::Escape);
        ASSERT_TRUE(s.WaitUntil([&] {
            answerWhereAsked();
            return s.ScreenText().find("[y/N]?") != std::string::npos;
        })) << where
            << s.ScreenText();
        // The shell's lines that the window kept are still there, with the
        // statement below them, not on a cleared screen.
        EXPECT_NE(s.ScreenText().find("line20\n"), std::string::npos) << where << s.ScreenText();
        EXPECT_GT(RowOf(s, kHeading, rows), 1) << where << s.ScreenText();
        s.Send("n");
        EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, MultiplexerE2E, ::testing::ValuesIn(kPrograms), ProgramTestName);

}  // namespace
}  // namespace tintlab::e2e
