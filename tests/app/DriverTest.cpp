/*
 * Runs the whole program against a scripted console and checks what a user would meet: the exit
 * status, the text on the screen, the line on stderr and the order of the console calls. RunWith
 * builds an argv and calls RunTintLab; the tests then read the console's log and its simulated
 * screen. Together they fix the sequence of a run: the console is prepared and its attribute read,
 * a help request is answered, else the full screen is checked, the configuration file read, and
 * only then the full screen begun.
 */
#include "app/Driver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <limits>
#include <string>
#include <vector>

#include "app/Usage.h"
#include "tests/support/ConsoleScript.h"
#include "tests/support/ScriptedConsole.h"
#include "tests/support/UsageText.h"

namespace tintlab {
namespace {

constexpr int kUsageRowCount = static_cast<int>(kUsageRows.size());

// Takes off the blanks that fill a screen row up to its width. Blanks written at the end of a text
// are lost as well, so a comparison through this cannot notice them.
std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Checks the usage rows from the given row on, and the cursor behind the last one.
void ExpectUsageFrom(const ScriptedConsole& console, int firstRow, const char* what) {
    for (int i = 0; i < kUsageRowCount; ++i) {
        EXPECT_EQ(Trimmed(console.RowText(firstRow + i)), kUsageRows[i]) << what << ", row " << firstRow + i;
    }
    // No line break follows the last usage row, so the cursor stays in it, at column 65 behind 64
    // characters.
    EXPECT_EQ(console.View().Column(), 65) << what;
    EXPECT_EQ(console.View().Row(), firstRow + kUsageRowCount - 1) << what;
}

// The arguments are taken by value because argv needs pointers to writable characters. They point
// into name and args, so neither may change or go away before RunTintLab returns.
int RunWith(Console& console, std::vector<std::string> args) {
    std::vector<char*> argv;
    std::string name = kTargetProfile.programName;
    argv.push_back(name.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The closing null pointer is in argv but not in the count, as for main.
    return RunTintLab(console, static_cast<int>(argv.size() - 1), argv.data());
}

TEST(Usage, EveryLineInPlaceOnBothTargetsAndScrollingAtTheBottom) {
    for (const TargetProfile* profile : {&kOs2Profile, &kDosProfile}) {
        ScriptedConsole console(*profile);
        WriteUsage(console);
        ExpectUsageFrom(console, 1, profile->programName);
        EXPECT_EQ(console.View().ScrollCount(), 0u) << profile->programName;
        // Lines end with the target's own line break, and with nothing else.
        int breaks = 0;
        for (const std::string& entry : console.Log()) {
            // An entry with any CR or LF must be the line break alone, so a break written together
            // with text fails the comparison below.
            if (entry.find_first_of("\r\n") == std::string::npos) continue;
            EXPECT_EQ(entry, std::string("WriteText(") + profile->lineBreak + ")") << profile->programName;
            ++breaks;
        }
        EXPECT_EQ(breaks, 10) << profile->programName;

        // From a cursor low on the screen, the text scrolls the screen up.
        ScriptedConsole low(*profile);
        // Ten breaks from row 20 lead to row 30, five past the bottom row 25. The screen therefore
        // scrolls five times, and the first usage row moves from 20 to 15.
        low.GotoXY(1, 20);
        WriteUsage(low);
        ExpectUsageFrom(low, 15, profile->programName);
        EXPECT_EQ(low.View().ScrollCount(), 5u) << profile->programName;
    }
}

TEST(RunTintLab, AHelpRequestShowsTheUsageAndNothingElse) {
    for (const char* arg : {"?", "-?", "/?", "/XE1?", "/xe5?"}) {
        ScriptedConsole console(kTargetProfile);
        EXPECT_EQ(RunWith(console, {arg}), 0) << arg;
        ExpectUsageFrom(console, 1, arg);
        const std::vector<std::string>& log = console.Log();
        // The indexes below need the two opening calls and the closing one to be there.
        ASSERT_GE(log.size(), 3u) << arg;
        EXPECT_EQ(log[0], "InitConsole()") << arg;
        EXPECT_EQ(log[1], "GetAttribute()") << arg;
        // Between the two opening calls and the last one there may be only text output: no
        // full-screen check and no change of attribute.
        for (std::size_t i = 2; i + 1 < log.size(); ++i) {
            EXPECT_EQ(log[i].rfind("WriteText(", 0), 0u) << arg << ": " << log[i];
        }
        EXPECT_EQ(log.back(), "OutputError()") << arg << ": the text is known to have arrived";
        // One row within the usage text, taken over its full width, shows that neither the text
        // nor the blanks behind it left the starting colours.
        for (int column = 1; column <= 80; ++column) {
            EXPECT_EQ(console.View().At(column, 5).attr, kTargetProfile.startAttribute) << arg;
        }
    }
}

TEST(RunTintLab, AUsageTextThatCannotBeWrittenIsAnError) {
    const std::string name = kTargetProfile.programName;
    // Each error number goes with its system text, so a fixed message or a lost error number would
    // fail at least two of the cases.
    for (const auto& [error, reason] :
         {std::pair{ENOSPC, "No space left on device"}, std::pair{EBADF, "Bad file descriptor"},
          std::pair{EIO, "Input/output error"}}) {
        ScriptedConsole console(kTargetProfile);
        console.FailOutput(error);
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunWith(console, {"?"}), 1) << reason;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  name + ": cannot write the usage text: " + reason + "\n");
    }
}

TEST(RunTintLab, AnUnreadableConfigurationFileEndsTheRunWithOneLineOnStderr) {
    const std::string fixtures = TINTLAB_FIXTURES;
    const std::string name = kTargetProfile.programName;
#if defined(_WIN32)
    // Windows takes a name with control characters for an invalid one, and
    // does not tell a name that is too long from a missing one.
    const char* const controlsReason = "Invalid argument";
    const char* const longReason = "No such file or directory";
#else
    const char* const controlsReason = "No such file or directory";
    const char* const longReason = "File name too long";
#endif
    // clang-format off
    const struct {
        // The literal with control characters is split after \x07, since the f of "file" is a hex
        // digit and would otherwise be read as part of the escape.
        std::string path;
        const char* reason;
    } cases[] = {
        {fixtures + "/config/no-such-file.cfg", "No such file or directory"},
        {fixtures + "/config", "Is a directory"},
        {"no-such\x1b[2J\x07" "file", controlsReason},
        {std::string(5000, 'x'), longReason},
    };
    // clang-format on
    for (const auto& c : cases) {
        ScriptedConsole console(kTargetProfile);
        testing::internal::CaptureStderr();
        const int status = RunWith(console, {c.path});
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1) << c.path;
        // Control characters are shown, not sent; a long path is cut short.
        std::string shown = c.path.size() > 200 ? c.path.substr(0, 200) + "..." : c.path;
        // The expected form is spelled out by hand: ESC becomes the four characters \x1B and BEL
        // \x07, while the printable [2J between them stays as it is.
        if (shown.find('\x1b') != std::string::npos) shown = "no-such\\x1B[2J\\x07file";
        EXPECT_EQ(err, name + ": cannot read configuration file \"" + shown + "\": " + c.reason + " (" + name +
                           " '-?' shows the usage)\n");
        // Nothing but the console's preparation and check: no screen, no editor.
        EXPECT_EQ(console.Log(),
                  (std::vector<std::string>{"InitConsole()", "GetAttribute()", "CheckFullScreen()"}))
            << c.path;
    }
}

TEST(RunTintLab, OtherFormsRunTheEditorAndShowTheSetThatTheyBuilt) {
    // The script is empty: the editor reads Esc at once, and so does the
    // save question, so the statement shown is the set as the run built it.
    const std::string fixtures = std::string(TINTLAB_FIXTURES) + "/config/";
    // The argument -1 is expected to come out as the largest Slot value, whatever the width of
    // Slot.
    const std::string max = std::to_string(std::numeric_limits<Slot>::max());
    const struct {
        std::vector<std::string> args;
        // An empty statement marks a run that must fail before the editor. The others show that
        // eight or ten numbers make a set, while two or nine leave the default one; /xE1 adds two
        // slots of 7 to the default eight, /XE5 four. The 300 is shown unchanged, so a slot is not
        // cut to a byte.
        std::string statement;
    } runs[] = {
        {{}, "Colors 112 9 10 11 14 12 48 7"},
        {{"/xE1"}, "Colors 112 9 10 11 14 12 48 7 7 7"},
        {{"/XE5"}, "Colors 112 9 10 11 14 12 48 7 7 7 7 7"},
        {{"/XE2"}, ""},  // a path that is not there: no run at all
        {{fixtures + "ten-then-twelve.cfg"}, "Colors 1 2 3 4 5 6 7 8 9 10"},
        {{fixtures + "no-statement.cfg"}, "Colors 112 9 10 11 14 12 48 7"},
        {{"-1", "9", "10", "11", "14", "12", "48", "300"}, "Colors " + max + " 9 10 11 14 12 48 300"},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, "Colors 1 2 3 4 5 6 7 8 9 10"},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9"}, "Colors 112 9 10 11 14 12 48 7"},
        {{"1", "2"}, "Colors 112 9 10 11 14 12 48 7"},
    };
    for (const auto& run : runs) {
        const std::string what = run.args.empty()
                                     ? "no arguments"
                                     : run.args[0] + " and " + std::to_string(run.args.size() - 1) + " more";
        ScriptedConsole console(kTargetProfile);
        testing::internal::CaptureStderr();
        const int status = RunWith(console, run.args);
        const std::string err = testing::internal::GetCapturedStderr();
        if (run.statement.empty()) {
            EXPECT_EQ(status, 1) << what;
            EXPECT_FALSE(Logged(console, "BeginFullScreen()")) << what;
            continue;
        }
        EXPECT_EQ(status, 0) << what;
        EXPECT_EQ(err, "") << what;
        const std::vector<std::string>& log = console.Log();
        // Four opening calls are indexed below, and at least EndFullScreen must follow them.
        ASSERT_GE(log.size(), 5u) << what;
        EXPECT_EQ(log[0], "InitConsole()") << what;
        EXPECT_EQ(log[1], "GetAttribute()") << what;
        EXPECT_EQ(log[2], "CheckFullScreen()") << what;
        EXPECT_EQ(log[3], "BeginFullScreen()") << what;
        EXPECT_TRUE(Logged(console, "EndFullScreen()")) << what;
        EXPECT_EQ(Trimmed(console.RowText(2)), run.statement) << what;
    }
}

// The statement is shown in the colours the screen had when the run began,
// its background too.
TEST(RunTintLab, TheStatementTakesTheStartingAttribute) {
    class BlueStart final : public ScriptedConsole {
    public:
        using ScriptedConsole::ScriptedConsole;
        std::uint8_t GetAttribute() override {
            // The base is called for its log entry alone; its result gives way to 1Eh, yellow on
            // blue, which differs from the usual start.
            ScriptedConsole::GetAttribute();
            return 0x1E;
        }
    } console(kTargetProfile);
    EXPECT_EQ(RunWith(console, {}), 0);
    EXPECT_EQ(Trimmed(console.RowText(2)), "Colors 112 9 10 11 14 12 48 7");
    EXPECT_EQ(console.View().At(1, 2).attr, 0x1E);
}

// A console on which no full screen can be had: known at the check, or
// only when the full screen is begun.
class NoFullScreenConsole : public ScriptedConsole {
public:
    NoFullScreenConsole(const TargetProfile& profile, bool known) : ScriptedConsole(profile), known_(known) {}
    // The base comes first in the condition, so the check is logged even when the answer is going
    // to be no.
    bool CheckFullScreen() override { return ScriptedConsole::CheckFullScreen() && !known_; }
    bool BeginFullScreen() override {
        ScriptedConsole::BeginFullScreen();
        // The attempt is logged, but it fails whatever the base returned.
        return false;
    }

private:
    bool known_;
};

// The missing file serves as a probe: its error message appears only if the run got as far as
// reading it. When the check already fails, the message must be absent. In the last case the check
// passes, the file is tried and ends the run, so BeginFullScreen is not in the log.
TEST(RunTintLab, WithoutAFullScreenTheRunEndsBeforeTheEditorAndTheFileIsNotRead) {
    const std::string missing = std::string(TINTLAB_FIXTURES) + "/config/no-such-file.cfg";
    const struct {
        bool known;
        std::vector<std::string> args;
        std::vector<std::string> log;
        bool fileRead;
    } cases[] = {
        {true, {}, {"InitConsole()", "GetAttribute()", "CheckFullScreen()"}, false},
        {true, {missing}, {"InitConsole()", "GetAttribute()", "CheckFullScreen()"}, false},
        {true, {"/XE5"}, {"InitConsole()", "GetAttribute()", "CheckFullScreen()"}, false},
        {false, {}, {"InitConsole()", "GetAttribute()", "CheckFullScreen()", "BeginFullScreen()"}, false},
        {false, {missing}, {"InitConsole()", "GetAttribute()", "CheckFullScreen()"}, true},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.known ? "known at the check, " : "known at the begin, ") +
                                 (c.args.empty() ? "no arguments" : c.args[0]);
        NoFullScreenConsole console(kTargetProfile, c.known);
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunWith(console, c.args), 1) << what;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(console.Log(), c.log) << what;
        // Both directions are tested: the message has to be there when fileRead is true and must
        // not be there otherwise.
        EXPECT_EQ(err.find("cannot read configuration file") != std::string::npos, c.fileRead)
            << what << ": " << err;
    }
}

}  // namespace
}  // namespace tintlab
