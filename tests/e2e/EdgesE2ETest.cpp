// The programs at the edges of a Unix terminal: started in the background,
// ended by any signal, with output suspended, continued without a stop,
// with output that cannot be written, on terminals they cannot use, in
// narrow windows and on a terminal without an alternate screen.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "Programs.h"

namespace tintlab::e2e {
namespace {

using namespace std::chrono_literals;

// The state letter of a process (R, S, T...), or 0 where it is gone.
char ProcessState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const auto end = stat.rfind(") ");
    return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

// How often the process has given up the processor of its own accord: it
// grows when a continued process stops again.
long VoluntarySwitches(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    }
    return -1;
}

// The process id that bash printed for background job 1, or 0.
pid_t JobPid(const PtySession& shell) {
    std::smatch match;
    const std::string screen = shell.ScreenText();
    return std::regex_search(screen, match, std::regex(R"(\[1\] (\d+))")) ? std::stoi(match[1]) : 0;
}

// Waits until bash itself knows that job 1 is stopped, asking with jobs
// until it says so. It learns of a stop only when it handles its SIGCHLD,
// and an fg or bg before that finds the job running and leaves it stopped.
bool ShellSeesStopped(PtySession& shell) {
    return shell.WaitUntil([&] {
        shell.Send("jobs\r");
        std::string answer;
        shell.WaitUntil(
            [&] {
                const std::string screen = shell.ScreenText();
                const auto asked = screen.rfind("$ jobs\n");
                const auto line = asked == std::string::npos ? asked : screen.find("[1]", asked);
                const auto end = line == std::string::npos ? line : screen.find('\n', line);
                if (end == std::string::npos) return false;
                answer = screen.substr(line, end - line);
                return true;
            },
            2s);
        return answer.find("Stopped") != std::string::npos;
    });
}

// An interactive bash with job control in the terminal, in the programs'
// directory, so that "./tintlab-os2" names one.
SessionOptions Shell(const Program& program) {
    SessionOptions options = Launch("/bin/bash", {"--norc", "--noprofile", "-i"}, {"PS1=$ "});
    options.stderrToTerminal = true;
    const std::string path = program.path;
    options.directory = path.substr(0, path.rfind('/'));
    return options;
}

std::string Command(const Program& program) { return std::string("./") + program.name; }

void NoCoreFiles() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

// After a SIGTSTP: a continue that comes while the stop is still being
// handled is lost (the stop discards it, as POSIX has it), so it is sent
// until one lands and the program has taken the terminal again.
bool ContinueUntilTaken(PtySession& s) {
    return s.WaitUntil([&] {
        s.Signal(SIGCONT);
        return !ModesEqual(s.Modes(), s.ModesBefore());
    });
}

class EdgesE2E : public ::testing::TestWithParam<Program> {};

TEST_P(EdgesE2E, StartedInTheBackgroundItWaitsForTheForeground) {
    PtySession shell(Shell(GetParam()));
    ASSERT_TRUE(shell.WaitForText("$"));
    shell.Send(Command(GetParam()) + " /XE1 &\r");
    pid_t pid = 0;
    ASSERT_TRUE(shell.WaitUntil([&] {
        pid = JobPid(shell);
        return pid > 0 && ProcessState(pid) == 'T';
    })) << "stops before it takes the terminal\n"
        << shell.ScreenText();
    EXPECT_FALSE(shell.AltScreen()) << "nothing drawn from the background";
    ASSERT_TRUE(ShellSeesStopped(shell)) << shell.ScreenText();

    // Continued in the background, it stops again.
    const long switches = VoluntarySwitches(pid);
    shell.Send("bg\r");
    ASSERT_TRUE(shell.WaitForText("[1]+ " + Command(GetParam()) + " /XE1 &")) << shell.ScreenText();
    // Stopped again, not still stopped from before: an fg while it runs would
    // find it stopping and leave it so, as bash does with any job.
    ASSERT_TRUE(shell.WaitUntil([&] { return VoluntarySwitches(pid) > switches && ProcessState(pid) == 'T'; }))
        << shell.ScreenText();
    EXPECT_FALSE(shell.AltScreen());
    ASSERT_TRUE(ShellSeesStopped(shell)) << shell.ScreenText();

    shell.Send("fg\r");
    ASSERT_TRUE(shell.WaitUntil([&] {
        return shell.AltScreen() && shell.RowText(25).find("Border colour (#112=$70)") != std::string::npos;
    })) << shell.ScreenText();
    // Raw mode: the key acts at once, without Enter, and is not echoed.
    shell.Press(EmulatorKey::Right);
    ASSERT_TRUE(shell.WaitForText("Border colour (#113=$71)")) << shell.ScreenText();
    EXPECT_EQ(shell.ScreenText().find("^[[C"), std::string::npos);
    shell.Press(EmulatorKey::Escape);
    ASSERT_TRUE(shell.WaitForText("[y/N]?")) << shell.ScreenText();
    shell.Send("n");
    ASSERT_TRUE(shell.WaitForText("[y/N]? n\n$")) << shell.ScreenText();
    EXPECT_NE(shell.ScreenText().find("Colors 113 9 10 11 14 12 48 7 7 7"), std::string::npos);
    shell.Send("exit\r");
    EXPECT_NE(shell.WaitExit(), -1);
}

TEST_P(EdgesE2E, InAnOrphanedBackgroundGroupItSaysWhyAndEnds) {
    // The job's shell is gone: nobody can bring it to the foreground, and a
    // stop would be discarded. Waiting for it would spin for ever.
    const TempDirectory dir;
    const std::string go = dir / "go";
    ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
    PtySession shell(Shell(GetParam()));
    ASSERT_TRUE(shell.WaitForText("$"));
    shell.Send("( (read -r _ < " + go + "; exec " + Command(GetParam()) + ") </dev/tty & )\r");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.ForegroundGroup() == shell.Pid(); }));
    int writer = -1;
    ASSERT_TRUE(shell.WaitUntil([&] { return (writer = open(go.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
    ASSERT_EQ(write(writer, "\n", 1), 1);
    close(writer);
    ASSERT_TRUE(shell.WaitForText(std::string(GetParam().name) + ": cannot take the terminal: the program runs in "
                                                                 "the background"))
        << shell.ScreenText();
    EXPECT_FALSE(shell.AltScreen());
    shell.Send("echo still here\r");
    ASSERT_TRUE(shell.WaitForText("\nstill here\n")) << "the shell keeps its terminal\n" << shell.ScreenText();
    shell.Send("exit\r");
    EXPECT_NE(shell.WaitExit(), -1);
}

TEST(EdgeSignalsE2E, EverySignalThatEndsTheProgramRestoresTheTerminalFirst) {
    struct Case {
        int sig;
        bool atQuestion;
    };
    std::vector<Case> cases = {
        {SIGUSR1, false},   {SIGUSR2, false}, {SIGALRM, false}, {SIGVTALRM, false}, {SIGPROF, false},
        {SIGXCPU, false},   {SIGXFSZ, false}, {SIGILL, false},  {SIGTRAP, false},   {SIGSYS, false},
        {SIGIO, false},     {SIGPIPE, false}, {SIGTERM, false}, {SIGHUP, false},    {SIGINT, false},
        {SIGQUIT, false},   {SIGSEGV, false}, {SIGABRT, false}, {SIGBUS, false},    {SIGFPE, false},
        {SIGUSR1, true},    {SIGPIPE, true},  {SIGXFSZ, true},  {SIGSEGV, true},
#ifdef SIGPWR
        {SIGPWR, false},
#endif
#ifdef SIGSTKFLT
        {SIGSTKFLT, false},
#endif
    };
    cases.push_back({SIGRTMIN, false});
    cases.push_back({SIGRTMAX, false});
    cases.push_back({SIGRTMIN + 3, true});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The handling is shared: the two programs take turns.
        const Program& program = kPrograms[i % 2];
        const std::string where = std::string(program.name) + " " + strsignal(c.sig) +
                                  (c.atQuestion ? " at the question" : " in the editor");
        SessionOptions options = Launch(program.path);
        options.inChild = NoCoreFiles;
        PtySession s(options);
        ASSERT_TRUE(s.WaitForText("Current work area")) << where;
        if (c.atQuestion) {
            s.Press(EmulatorKey::Escape);
            ASSERT_TRUE(s.WaitForText("[y/N]?")) << where;
        }
        s.Signal(c.sig);
        const int status = s.WaitExit();
        ASSERT_TRUE(WIFSIGNALED(status)) << where << ": " << Describe(status);
        EXPECT_EQ(WTERMSIG(status), c.sig) << where << ": " << Describe(status);
        ExpectTerminalRestored(s, where);
    }
}

TEST(EdgeSignalsE2E, SignalsIgnoredAtTheStartStayIgnored) {
    const int ignored[] = {SIGHUP, SIGUSR1, SIGALRM, SIGPIPE, SIGTERM};
    for (std::size_t i = 0; i < std::size(ignored); ++i) {
        const int sig = ignored[i];
        const Program& program = kPrograms[i % 2];
        const std::string where = std::string(program.name) + " " + strsignal(sig);
        SessionOptions options = Launch(program.path);
        options.inChild = [sig] { signal(sig, SIG_IGN); };  // as nohup does for SIGHUP
        PtySession s(options);
        ASSERT_TRUE(s.WaitForText("Border colour (#112=$70)")) << where;
        s.Signal(sig);
        s.Press(EmulatorKey::Right);
        ASSERT_TRUE(s.WaitForText("Border colour (#113=$71)")) << where << ": still running";
        s.Press(EmulatorKey::Escape);
        ASSERT_TRUE(s.WaitForText("[y/N]?")) << where;
        s.Signal(sig);
        s.Send("n");
        EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << where;
        ExpectTerminalRestored(s, where);
    }
}

TEST_P(EdgesE2E, WithOutputSuspendedASignalStillEndsTheProgram) {
    enum class Steps { Term, StopContinueTerm };
    struct Case {
        const char* label;
        bool atQuestion;
        Steps steps;
    };
    const Case cases[] = {
        {"SIGTERM in the editor", false, Steps::Term},
        {"SIGTERM at the question", true, Steps::Term},
        // The resume blocks on the suspended output; SIGTERM still gets through.
        {"SIGTSTP, SIGCONT, SIGTERM in the editor", false, Steps::StopContinueTerm},
        {"SIGTSTP, SIGCONT, SIGTERM at the question", true, Steps::StopContinueTerm},
    };
    for (const Case& c : cases) {
        SessionOptions options = Launch(GetParam().path);
        options.asJob = true;  // a stop that really stops
        PtySession s(options);
        ASSERT_TRUE(s.WaitForText("Current work area")) << c.label;
        if (c.atQuestion) {
            s.Press(EmulatorKey::Escape);
            ASSERT_TRUE(s.WaitForText("[y/N]?")) << c.label;
        }
        s.SuspendOutput(true);
        if (c.steps == Steps::StopContinueTerm) {
            s.StopForeground();
            ASSERT_TRUE(s.WaitUntil([&] { return ModesEqual(s.Modes(), s.ModesBefore()); })) << c.label;
            ASSERT_TRUE(ContinueUntilTaken(s)) << c.label;
        }
        s.Signal(SIGTERM);
        const int status = s.WaitExit();
        s.SuspendOutput(false);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.label << ": " << Describe(status);
        EXPECT_EQ(WTERMSIG(status), SIGTERM) << c.label;
        EXPECT_TRUE(ModesEqual(s.Modes(), s.ModesBefore())) << c.label;
        EXPECT_EQ(s.SharedStatusFlags() & O_NONBLOCK, 0) << c.label << ": the shell's terminal left blocking";
    }
}

TEST_P(EdgesE2E, OnlyARealStopPaintsAgain) {
    struct Case {
        bool atQuestion;
        bool stopped;
    };
    for (const Case& c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        const std::string where = std::string(c.atQuestion ? "at the question" : "in the editor") +
                                  (c.stopped ? ", stopped and continued" : ", continued without a stop");
        SessionOptions options = Launch(GetParam().path);
        options.asJob = true;
        PtySession s(options);
        ASSERT_TRUE(s.WaitForText("Border colour (#112=$70)")) << where;
        if (c.atQuestion) {
            s.Press(EmulatorKey::Escape);
            ASSERT_TRUE(s.WaitForText("[y/N]?")) << where;
        }
        s.Settle();
        const std::size_t before = s.Output().size();
        if (c.stopped) {
            s.StopForeground();
            ASSERT_TRUE(s.WaitUntil([&] { return ModesEqual(s.Modes(), s.ModesBefore()); })) << where;
            ASSERT_TRUE(ContinueUntilTaken(s)) << where;
        } else {
            s.Signal(SIGCONT);
        }
        // A key after the continue: whatever the continue paints comes before its answer.
        if (c.atQuestion) {
            s.Send("n");
            EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << where;
        } else {
            s.Press(EmulatorKey::Right);
            ASSERT_TRUE(s.WaitForText("Border colour (#113=$71)")) << where << "\n" << s.ScreenText();
        }
        const std::string after = s.Output().substr(before);
        if (c.atQuestion) {
            EXPECT_EQ(after.find(kHeading) != std::string::npos, c.stopped) << where << ": the page shown again";
        } else {
            EXPECT_EQ(after.find("\x1b[2J") != std::string::npos, c.stopped)
                << where << ": the screen painted again";
        }
    }
}

// Where the editor, the question and the file-name prompt take their keys.
enum class Phase { Editor, Question, Prompt };

const char* Name(Phase phase) {
    return phase == Phase::Editor     ? "in the editor"
           : phase == Phase::Question ? "at the question"
                                      : "at the prompt";
}

// From the start of the editor to the phase; at the prompt, name is typed.
void GoTo(PtySession& s, Phase phase, const std::string& name) {
    if (phase == Phase::Editor) return;
    s.Press(EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?")) << s.ScreenText();
    if (phase == Phase::Question) return;
    s.Send("y");
    ASSERT_TRUE(s.WaitForText("Please enter a file name:")) << s.ScreenText();
    s.Send(name);
    ASSERT_TRUE(s.WaitForText("name: " + name)) << s.ScreenText();
}

// Keys that act only in raw mode, each without Enter, then the end of the
// run: a Right in the editor, "n" at the question, the rest of the name
// and Enter at the prompt (the line that says what was written ends the run).
void FinishFrom(PtySession& s, Phase phase, const std::string& rest, const std::string& where) {
    if (phase == Phase::Editor) {
        s.Press(EmulatorKey::Right);
        ASSERT_TRUE(s.WaitForText("Border colour (#113=$71)")) << where << "\n" << s.ScreenText();
        EXPECT_EQ(s.ScreenText().find("^["), std::string::npos) << where << ": keys echoed";
        s.Press(EmulatorKey::Escape);
        ASSERT_TRUE(s.WaitForText("[y/N]?")) << where << "\n" << s.ScreenText();
        s.Send("n");
    } else if (phase == Phase::Question) {
        s.Send("n");
    } else {
        s.Send(rest + "\r");
        ASSERT_TRUE(s.WaitForText("Wrote ")) << where << "\n" << s.ScreenText();
    }
}

// Stopped from outside (kill -TSTP from another terminal), continued in the
// background (bg), then brought to the foreground (fg): in the background
// the program waits, stopped, for the foreground, and fg shows the phase
// again with its keys working. A running job gets no SIGCONT from fg.
TEST_P(EdgesE2E, StoppedThenBgThenFgShowsEachPhaseAgain) {
    for (const Phase phase : {Phase::Editor, Phase::Question, Phase::Prompt}) {
        const std::string where = Name(phase);
        const TempDirectory dir;
        SessionOptions options = Shell(GetParam());
        options.directory = dir.Path();
        PtySession shell(options);
        const std::string command = GetParam().path;
        ASSERT_TRUE(shell.WaitForText("$")) << where;
        shell.Send(command + "\r");
        ASSERT_TRUE(shell.WaitForText("Border colour (#112=$70)")) << where << "\n" << shell.ScreenText();
        GoTo(shell, phase, "sav");
        const pid_t pid = StopShellJob(shell);
        ASSERT_NE(pid, 0) << where;
        ASSERT_TRUE(shell.WaitForText("Stopped")) << where << "\n" << shell.ScreenText();
        EXPECT_FALSE(shell.AltScreen()) << where;
        const long switches = VoluntarySwitches(pid);
        shell.Send("bg\r");
        ASSERT_TRUE(shell.WaitForText("[1]+ " + command + " &")) << where << "\n" << shell.ScreenText();
        ASSERT_TRUE(shell.WaitUntil([&] { return VoluntarySwitches(pid) > switches && ProcessState(pid) == 'T'; }))
            << where << ": stopped again, waiting for the foreground\n"
            << shell.ScreenText();
        EXPECT_FALSE(shell.AltScreen()) << where << ": nothing drawn from the background";
        ASSERT_TRUE(ShellSeesStopped(shell)) << where << "\n" << shell.ScreenText();

        shell.Send("fg\r");
        if (phase == Phase::Editor) {
            ASSERT_TRUE(shell.WaitUntil([&] {
                return shell.AltScreen() &&
                       shell.RowText(25).find("Border colour (#112=$70)") != std::string::npos;
            })) << where
                << "\n"
                << shell.ScreenText();
        } else {
            // The page again, below the shell's lines.
            const std::string shown = phase == Phase::Question ? "[y/N]?" : "name: sav";
            ASSERT_TRUE(shell.WaitUntil([&] {
                const std::string screen = shell.ScreenText();
                const auto fg = screen.rfind("$ fg\n");
                return fg != std::string::npos && screen.find(kHeading, fg) != std::string::npos &&
                       screen.find(shown, fg) != std::string::npos;
            })) << where
                << "\n"
                << shell.ScreenText();
        }
        FinishFrom(shell, phase, "ed.cfg", where);
        ASSERT_TRUE(shell.WaitUntil([&] { return ProcessState(pid) == 0; })) << where << "\n"
                                                                             << shell.ScreenText();
        shell.Send("echo \"status $?\"\r");
        ASSERT_TRUE(shell.WaitForText("\nstatus 0\n")) << where << "\n" << shell.ScreenText();
        if (phase == Phase::Prompt) {
            EXPECT_EQ(ReadFile(dir / "saved.cfg"), SavedFile(kBuiltInStatement)) << where;
        }
        shell.Send("exit\r");
        EXPECT_NE(shell.WaitExit(), -1) << where;
    }
}

// kill -TSTP then kill -CONT: the continue comes while the handler still
// gives the terminal back (held up here by suspended output), and the stop
// must not swallow it. The program goes on with the terminal taken again.
TEST_P(EdgesE2E, AContinueWhileTheStopIsHandledCancelsIt) {
    for (const Phase phase : {Phase::Editor, Phase::Question}) {
        const std::string where = Name(phase);
        SessionOptions options = Launch(GetParam().path);
        options.asJob = true;
        PtySession s(options);
        ASSERT_TRUE(s.WaitForText("Border colour (#112=$70)")) << where;
        GoTo(s, phase, "");
        s.Settle();
        s.SuspendOutput(true);
        s.StopForeground();
        ASSERT_TRUE(s.WaitUntil([&] { return ModesEqual(s.Modes(), s.ModesBefore()); })) << where;
        s.Signal(SIGCONT);
        s.SuspendOutput(false);
        ASSERT_TRUE(s.WaitUntil([&] { return !ModesEqual(s.Modes(), s.ModesBefore()); }))
            << where << (s.Stopped() ? ": left stopped" : ": the terminal not taken again");
        EXPECT_FALSE(s.Stopped()) << where;
        FinishFrom(s, phase, "", where);
        EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << where;
        ExpectTerminalRestored(s, where);
    }
}

// Where the program leads its session (the command of a tmux pane, xterm -e,
// ssh -t), its process group is orphaned and the kernel does not stop it:
// it takes the terminal again at once and goes on where it was.
TEST_P(EdgesE2E, AStopThatCannotHappenLeavesTheTerminalTaken) {
    for (const Phase phase : {Phase::Editor, Phase::Question, Phase::Prompt}) {
        const std::string where = Name(phase);
        const TempDirectory dir;
        SessionOptions options = Launch(GetParam().path);
        options.directory = dir.Path();
        PtySession s(options);
        ASSERT_TRUE(s.WaitForText("Border colour (#112=$70)")) << where;
        GoTo(s, phase, "sav");
        s.Settle();
        const std::size_t before = s.Output().size();
        s.StopForeground();
        // Painted again once the terminal is taken: the screen or the page.
        ASSERT_TRUE(s.WaitUntil([&] {
            return s.Output().find(phase == Phase::Editor ? "\x1b[2J" : kHeading, before) != std::string::npos;
        })) << where
            << "\n"
            << s.ScreenText();
        EXPECT_FALSE(ModesEqual(s.Modes(), s.ModesBefore())) << where << ": raw mode again";
        EXPECT_EQ(s.AltScreen(), phase == Phase::Editor) << where;
        FinishFrom(s, phase, "ed.cfg", where);
        EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << where;
        ExpectTerminalRestored(s, where);
        if (phase == Phase::Prompt) {
            EXPECT_EQ(ReadFile(dir / "saved.cfg"), SavedFile(kBuiltInStatement)) << where;
        }
    }
}

TEST_P(EdgesE2E, AUsageTextThatCannotBeWrittenIsAnError) {
    struct Case {
        const char* label;
        std::function<void()> inChild;
        std::string status;
        std::string reason;  // empty: nothing on stderr
    };
    const auto toPipeWithoutReader = [] {
        int ends[2];
        if (pipe(ends) != 0) _exit(125);
        close(ends[0]);
        dup2(ends[1], 1);
    };
    const Case cases[] = {
        {"/dev/null", [] { dup2(open("/dev/null", O_WRONLY), 1); }, "exit 0", ""},
        {"/dev/full", [] { dup2(open("/dev/full", O_WRONLY), 1); }, "exit 1", "No space left on device"},
        {"standard output closed", [] { close(1); }, "exit 1", "Bad file descriptor"},
        {"a pipe without a reader, SIGPIPE ignored",
         [=] {
             toPipeWithoutReader();
             signal(SIGPIPE, SIG_IGN);
         },
         "exit 1", "Broken pipe"},
        // As cat ends there.
        {"a pipe without a reader", toPipeWithoutReader, std::string("killed by ") + strsignal(SIGPIPE), ""},
    };
    const std::string name = GetParam().name;
    for (const Case& c : cases) {
        SessionOptions options = Launch(GetParam().path, {"?"});
        options.inChild = c.inChild;
        PtySession s(options);
        EXPECT_EQ(Describe(s.WaitExit()), c.status) << c.label;
        EXPECT_EQ(s.Stderr(), c.reason.empty() ? "" : name + ": cannot write the usage text: " + c.reason + "\n")
            << c.label;
        EXPECT_EQ(s.Output(), "") << c.label;
    }
}

TEST_P(EdgesE2E, AnUnusableTerminalIsToldBeforeTheConfigurationIsRead) {
    // A FIFO without a writer never ends; a 100 GB file takes minutes.
    const TempDirectory dir;
    const std::string fifo = dir / "binkley.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = dir / "huge.cfg";
    WriteBytes(huge, "");
    const bool sparse = truncate(huge.c_str(), 100LL << 30) == 0;

    struct Case {
        const char* label;
        std::string config;
        std::vector<std::string> env;
        int columns;
        std::function<void()> inChild;
        std::string message;
    };
    const auto fromNull = [] { dup2(open("/dev/null", O_RDONLY), 0); };
    // clang-format off
    std::vector<Case> cases = {
        {"stdin not a terminal", fifo, {}, 80, fromNull,
         ": the colour editor needs a terminal, but standard input is not one"},
        {"stdout not a terminal", fifo, {}, 80, [] { dup2(open("/dev/null", O_WRONLY), 1); },
         ": the colour editor needs a terminal, but standard output is not one"},
        {"TERM=dumb", fifo, {"TERM=dumb"}, 80, nullptr,
         ": the colour editor cannot run on a dumb terminal (TERM=dumb)"},
        // Outside text never reaches the terminal raw.
        {"TERM with control characters", fifo, {"TERM=x\x1b]0;t\a"}, 80, nullptr,
         ": unknown terminal type \"x\\x1B]0;t\\x07\" (no terminfo entry)"},
        {"too small", fifo, {}, 70, nullptr,
         ": the colour editor needs a window of at least 80x25; this one is 70x25"},
    };
    // clang-format on
    if (sparse) {
        cases.push_back({"stdin not a terminal, 100 GB file",
                         huge,
                         {},
                         80,
                         fromNull,
                         ": the colour editor needs a terminal, but standard input is not one"});
    }
    for (const Case& c : cases) {
        SessionOptions options = Launch(GetParam().path, {c.config}, c.env);
        options.columns = c.columns;
        options.inChild = c.inChild;
        PtySession s(options);
        EXPECT_EQ(Describe(s.WaitExit()), "exit 1") << c.label;
        EXPECT_EQ(s.Stderr(), GetParam().name + c.message + "\n") << c.label;
        EXPECT_EQ(s.Output(), "") << c.label << ": nothing sent to the terminal";
    }
}

TEST_P(EdgesE2E, TheTooSmallNoticeBreaksBetweenWords) {
    PtySession s(Launch(GetParam().path));
    ASSERT_TRUE(s.WaitForText("Current work area"));
    for (const int columns : {79, 45, 30, 12}) {
        const std::string notice = "TintLab needs a window of at least 80x25; this one is " +
                                   std::to_string(columns) + "x25. Please make it larger.";
        s.Resize(columns, 25);
        std::string shown;
        ASSERT_TRUE(s.WaitUntil([&] {
            shown.clear();
            for (int row = 1; row <= 25; ++row) {
                const std::string text = s.RowText(row);
                if (!text.empty()) shown += (shown.empty() ? "" : " ") + text;
            }
            return shown == notice;
        })) << columns
            << " columns:\n"
            << s.ScreenText();
    }
    s.Resize(80, 25);
    ASSERT_TRUE(s.WaitForText("Current work area: Border colour")) << s.ScreenText();
    s.Press(EmulatorKey::Escape);
    ASSERT_TRUE(s.WaitForText("[y/N]?"));
    s.Send("n");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
}

TEST_P(EdgesE2E, WithoutAnAlternateScreenTheEditorsScreenIsCleared) {
    struct Case {
        const char* term;
        bool alternateScreen;
        bool bySignal;
    };
    const Case cases[] = {
        {"TERM=xterm-256color", true, false},
        {"TERM=xterm-256color", true, true},
        {"TERM=linux", false, false},
        {"TERM=linux", false, true},
    };
    for (const Case& c : cases) {
        const std::string where = std::string(c.term) + (c.bySignal ? ", SIGTERM" : ", Esc and n");
        PtySession s(Launch("/bin/sh", {"-c", "printf 'shell text\\n'; exec \"$0\" /XE1", GetParam().path},
                            {c.term, "COLORTERM"}));
        ASSERT_TRUE(s.WaitForText("Current work area")) << where;
        if (c.bySignal) {
            s.Signal(SIGTERM);
            EXPECT_EQ(Describe(s.WaitExit()), std::string("killed by ") + strsignal(SIGTERM)) << where;
        } else {
            s.Press(EmulatorKey::Escape);
            ASSERT_TRUE(s.WaitForText("[y/N]?")) << where;
            s.Send("n");
            EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << where;
        }
        const std::string screen = s.ScreenText();
        EXPECT_EQ(screen.find("Current Settings"), std::string::npos) << where << ": no picture left\n" << screen;
        EXPECT_EQ(screen.find("Current work area"), std::string::npos) << where << "\n" << screen;
        // With an alternate screen what was there comes back; without one
        // the screen is cleared.
        EXPECT_EQ(s.RowText(1), c.alternateScreen ? "shell text" : (c.bySignal ? "" : kHeading)) << where;
        if (!c.bySignal) {
            EXPECT_EQ(RowOf(s, kHeading), c.alternateScreen ? 2 : 1) << where;
        }
        ExpectTerminalRestored(s, where);
    }
}

// A configuration on a slow stream (tail -f into a FIFO): the editor comes
// with the first Colors line, while the writer still holds the FIFO open
// and the line after it is only half written.
TEST_P(EdgesE2E, FifoWhoseWriterStaysOpenGivesTheEditorAtOnce) {
    TempDirectory dir;
    const std::string fifo = dir / "binkley.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PtySession s(Launch(GetParam().path, {fifo}));
    // Opened once the program reads it; refused (ENXIO) until then.
    int writer = -1;
    ASSERT_TRUE(s.WaitUntil([&] { return (writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }))
        << s.ScreenText() << s.Stderr();
    const std::string text = "; over a slow link\r\nColors 1 2 3 4 5 6 7 8\r\nPor";
    EXPECT_EQ(write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    EXPECT_TRUE(s.WaitForText("Current work area: Border colour (#001=$01)")) << s.ScreenText() << s.Stderr();
    LeaveEditor(s, GetParam());
    s.Send("n");
    EXPECT_EQ(Describe(s.WaitExit()), "exit 0");
    close(writer);
    const int heading = RowOf(s, kHeading);
    ASSERT_NE(heading, 0) << s.ScreenText();
    EXPECT_EQ(s.RowText(heading + 1), "Colors 1 2 3 4 5 6 7 8");
    ExpectTerminalRestored(s, "");
}

TEST_P(EdgesE2E, MissingConfigurationFileStopsBeforeTheEditor) {
    TempDirectory dir;
    const std::string path = dir / "no-such-binkley.cfg";
    PtySession s(Launch(GetParam().path, {path}));
    EXPECT_EQ(Describe(s.WaitExit()), "exit 1");
    const std::string message = s.Stderr();
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
    EXPECT_EQ(s.Output(), "") << "nothing on the screen";
    EXPECT_TRUE(ModesEqual(s.Modes(), s.ModesBefore()));
    EXPECT_TRUE(DirectoryEntries(dir.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Programs, EdgesE2E, ::testing::ValuesIn(kPrograms), ProgramTestName);

}  // namespace
}  // namespace tintlab::e2e
