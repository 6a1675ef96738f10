// Start-up: the real programs in a pseudo-terminal of 80x25, beside the
// benchmark's curses program drawing the same screen.
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <string_view>

#include "bench/Bench.h"

namespace tintlab::bench {
namespace {

// Times whole runs of each program under a pseudo-terminal and prints one table row per program.
// StartOnce forks a program, waits for the text of its status line, notes time, bytes and peak
// memory, then ends it by keys and reaps it. BenchStartup repeats that, drops the runs that are
// not ok, and turns the rest into minimum, median and maximum. Some figures also go into the
// caller's Measured for later use. Where options.callgrind is set, two of the programs are then
// compared by instruction count.
struct StartupRun {
    bool ok = false;
    double firstFrame = 0;  // seconds from the fork to the first status line
    double total = 0;       // seconds from the fork to the end of the program
    std::size_t bytesToFrame = 0;
    long hwmKb = -1;     // VmHWM of the program after its first frame
    long maxRssKb = -1;  // ru_maxrss of the child from wait4
};

struct Program {
    const char* path;
    bool asksToSave;  // tintlab asks after Esc; the curses program just ends
};

const std::vector<std::string> kEnvironment = {"PATH=/usr/bin:/bin", "HOME=/tmp", "LANG=C.UTF-8",
                                               "TERM=xterm-256color", "COLORTERM=truecolor"};

StartupRun StartOnce(const Program& program) {
    // Everything the child needs is made before the fork.
    std::string path = program.path;
    std::string layout = "/XE5";
    char* argv[] = {path.data(), layout.data(), nullptr};
    std::vector<std::string> env = kEnvironment;
    // These are pointers into the strings of env, so env must stay alive and unchanged until
    // execve has run. The closing null marks the end of the list.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    StartupRun run;
    const auto start = Clock::now();
    // In the child, forkpty makes the new terminal the controlling terminal and standard input,
    // output and error. The size is already set then, so the program finds 80x25 from its first
    // query on.
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return run;
    if (pid == 0) {
        execve(argv[0], argv, envp.data());
        // Reached only when execve fails. _exit skips the stdio buffers copied from the parent,
        // which exit would print a second time; status 127 makes the run count as failed.
        _exit(127);
    }
    char pidText[24];
    std::snprintf(pidText, sizeof pidText, "%d", static_cast<int>(pid));

    PtyReader reader(master);
    bool ok = reader.WaitFor("Current work area", 10);
    run.firstFrame = SecondsSince(start);
    run.bytesToFrame = reader.Size();
    if (ok) {
        // Read before Esc is sent, because the memory lines in /proc are gone once the process has
        // ended.
        run.hwmKb = ProcStatusKb(pidText, "VmHWM");
        SendAll(master, "\x1b");
        if (program.asksToSave) {
            ok = reader.WaitFor("[y/N]", 10);
            if (ok) SendAll(master, "n");
        }
    }
    if (ok) ok = reader.WaitClosed(10);
    // A program that missed a step may still be waiting for input. Without the kill, the wait4
    // below could block for good.
    if (!ok) kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    // A signal may interrupt the wait, so it is taken up again; the child is reaped here and its
    // usage filled in.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.total = SecondsSince(start);
    run.maxRssKb = usage.ru_maxrss;
    run.ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Closed only after the child is reaped, since closing the master hangs up the terminal and
    // could end the program by SIGHUP instead of by its keys.
    close(master);
    return run;
}

const char* BaseName(const char* path) {
    const char* name = std::strrchr(path, '/');
    return name != nullptr ? name + 1 : path;
}

}  // namespace

void BenchStartup(const Options& options, Measured& measured) {
    std::printf(
        "\n== Start-up in a pseudo-terminal (80x25, TERM=xterm-256color, COLORTERM=truecolor, C.UTF-8, /XE5)\n\n");
    std::printf("first frame: fork to the status line's text; end: after Esc (and 'n' at the save question).\n");
    std::printf("VmHWM: the program's peak resident memory after its first frame. tintlab_curses draws the\n");
    std::printf("same screen through ncurses (256 colours; it has no true colour).\n");
    std::printf("%-14s %4s | %9s %9s %9s | %9s | %9s | %8s %10s\n", "program", "runs", "min ms", "median",
                "max ms", "end ms", "bytes", "VmHWM kB", "maxrss kB");
    const Program programs[] = {
        {TINTLAB_OS2_PROGRAM, true}, {TINTLAB_DOS_PROGRAM, true}, {TINTLAB_CURSES_PROGRAM, false}};
    for (const Program& program : programs) {
        std::vector<double> frames;
        std::vector<double> totals;
        std::size_t bytes = 0;
        long hwm = -1;
        long maxRss = -1;
        int failed = 0;
        for (int i = 0; i < options.runs; ++i) {
            const StartupRun run = StartOnce(program);
            if (!run.ok) {
                ++failed;
                continue;
            }
            frames.push_back(run.firstFrame * 1e3);
            totals.push_back(run.total * 1e3);
            // The byte count is that of the last good run, while both memory figures keep the
            // largest of the good runs.
            bytes = run.bytesToFrame;
            hwm = std::max(hwm, run.hwmKb);
            maxRss = std::max(maxRss, run.maxRssKb);
        }
        const char* name = BaseName(program.path);
        if (frames.empty()) {
            std::printf("%-14s %4d | no run reached the status line\n", name, options.runs);
            continue;
        }
        // The string_view makes this a comparison of the text; two char pointers would be compared
        // by address.
        if (program.path == std::string_view(TINTLAB_OS2_PROGRAM)) {
            measured.os2FirstFrameMs = Median(frames);
            measured.os2FrameBytes = bytes;
            measured.os2HwmKb = hwm;
        }
        if (program.path == std::string_view(TINTLAB_CURSES_PROGRAM)) measured.cursesFirstFrameMs = Median(frames);
        std::printf("%-14s %4zu | %9.2f %9.2f %9.2f | %9.2f | %9zu | %8ld %10ld\n", name, frames.size(),
                    *std::min_element(frames.begin(), frames.end()), Median(frames),
                    *std::max_element(frames.begin(), frames.end()), Median(totals), bytes, hwm, maxRss);
        if (failed > 0) std::printf("%-14s %d run(s) did not finish in time and were stopped\n", "", failed);
    }
    std::printf("maxrss (wait4) also counts the forked copy of this benchmark before exec. The end time\n");
    std::printf("includes the key decoder's wait after Esc.\n");

    if (!options.callgrind) return;
    std::printf(
        "\nInstructions from exec to the first frame (callgrind, whole process with the dynamic loader;\n");
    std::printf(
        "the terminal is hung up once the status line has arrived, so each program's end is counted too):\n");
    if (!HaveCallgrind()) {
        std::printf("valgrind not found: no instruction counts\n");
        return;
    }
    long long counts[2] = {-1, -1};
    const char* paths[2] = {TINTLAB_OS2_PROGRAM, TINTLAB_CURSES_PROGRAM};
    for (int i = 0; i < 2; ++i) {
        counts[i] = CallgrindInstructions({paths[i], "/XE5"}, kEnvironment, "Current work area");
        std::printf("  %-14s %12lld\n", BaseName(paths[i]), counts[i]);
    }
    // A count that is still -1 or is 0 gives no ratio, and startupInstructions keeps its earlier
    // value. With counts of 30 and 40 million the ratio is 0.75.
    if (counts[0] > 0 && counts[1] > 0) {
        measured.startupInstructions = static_cast<double>(counts[0]) / static_cast<double>(counts[1]);
        std::printf("  tintlab-os2 / tintlab_curses: %.2f (target: at most 1)\n",
                    static_cast<double>(counts[0]) / static_cast<double>(counts[1]));
    }
}

}  // namespace tintlab::bench
