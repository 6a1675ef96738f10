// TintLab benchmark: what the editor's screens cost on the terminal line and
// in CPU time, how soon the programs show their first screen in a
// pseudo-terminal and how much memory they take, and how fast a large
// configuration file is read. It prints figures and never fails on a slow
// machine.
//
//   tintlab_bench [--keys N] [--runs N] [--config-mb N]
//
// --keys: colour keys per CPU-time measurement (10000); --runs: start-ups
// per program (20); --config-mb: size of the configuration file (100 MB).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/ColourMode.h"
#include "console/Console.h"
#include "console/Glyphs.h"
#include "console/ModelConsole.h"
#include "console/OutputBuffer.h"
#include "console/Platform.h"
#include "console/Renderer.h"
#include "console/Screen.h"
#include "driver/Arguments.h"
#include "driver/ColourSet.h"
#include "driver/ConfigFile.h"
#include "editor/Editor.h"

namespace tintlab::bench {
namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    long keys = 10000;
    int runs = 20;
    long configMegabytes = 100;
};

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Ten bits a byte on an 8N1 line.
double SecondsAt9600(double bytes) { return bytes * 10.0 / 9600.0; }

long OwnMaxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A "Name:   1234 kB" line of /proc/<pid>/status; -1 where there is none.
long ProcStatusKb(const char* pid, const char* name) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/status", pid);
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return -1;
    char line[256];
    long value = -1;
    const std::size_t nameLength = std::strlen(name);
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::strncmp(line, name, nameLength) == 0 && line[nameLength] == ':') {
            value = std::strtol(line + nameLength + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(file);
    return value;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// ---------------------------------------------------------------------------
// Editor frames: the real EditColours on a model console that renders at
// every key read, as the terminal console does.

struct Key {
    std::uint8_t first;   // 0: an extended key, scan code in second
    std::uint8_t second;
};
constexpr Key kRight{0, 77};
constexpr Key kPageUp{0, 73};
constexpr Key kPageDown{0, 81};
constexpr Key kEsc{27, 0};

// Where the bytes of one update go.
struct ByteSplit {
    std::size_t moves = 0;    // ESC [ ... H
    std::size_t colours = 0;  // ESC [ ... m
    std::size_t glyphs = 0;   // text bytes
    std::size_t other = 0;    // cursor visibility and the like
};

ByteSplit SplitOutput(std::string_view bytes) {
    ByteSplit split;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
            const std::size_t end = std::min(j + 1, bytes.size());
            const char final = j < bytes.size() ? bytes[j] : '\0';
            std::size_t& bucket = final == 'H' ? split.moves : final == 'm' ? split.colours : split.other;
            bucket += end - i;
            i = end;
        } else if (bytes[i] == '\x1b') {
            ++split.other;
            ++i;
        } else {
            ++split.glyphs;
            ++i;
        }
    }
    return split;
}

// Whether two cells look the same on a colour terminal: a blank shows only
// its background, a full block only its foreground.
bool LooksAlike(const Cell& a, const Cell& b) {
    if (a == b) return true;
    if (a.ch != b.ch) return false;
    const AttributeColours ca = SplitAttribute(a.attr, kPlatform.bit7);
    const AttributeColours cb = SplitAttribute(b.attr, kPlatform.bit7);
    if (ca.blink != cb.blink) return false;
    switch (a.ch) {
    case 0x00:
    case 0x20:
    case 0xFF: return ca.background == cb.background;
    case 0xDB: return ca.foreground == cb.foreground;
    default: return false;
    }
}

int Digits(int n) { return n >= 10 ? 2 : 1; }

// ESC [ r ; c H, shortened as the renderer shortens it.
std::size_t MoveLength(int column, int row) {
    if (column == 1 && row == 1) return 3;
    return 3 + static_cast<std::size_t>(Digits(row)) + (column != 1 ? 1 + static_cast<std::size_t>(Digits(column)) : 0);
}

struct SizeTables {
    std::array<std::size_t, 256> sgr{};
    std::array<std::size_t, 256> glyph{};
};

SizeTables MakeSizeTables(ColourMode mode) {
    SizeTables tables;
    static OutputBuffer scratch;
    for (int a = 0; a < 256; ++a) {
        scratch.Clear();
        AppendSgr(scratch, static_cast<std::uint8_t>(a), mode, kPlatform.bit7);
        tables.sgr[static_cast<std::size_t>(a)] = scratch.Size();
        char utf8[4];
        tables.glyph[static_cast<std::size_t>(a)] =
            static_cast<std::size_t>(AppendUtf8(utf8, Cp437ToUnicode(static_cast<std::uint8_t>(a))));
    }
    return tables;
}

// What an update needs in the renderer's own terms: one move per run of
// cells to send, a colour change where the attribute differs from the one
// sent before, and the glyphs. The tighter figure sends only the cells whose
// look changed and writes over a short gap where that is cheaper than a move.
struct Need {
    int cells = 0;        // cells to send on rows 1 to 24
    int statusCells = 0;  // and on row 25
    int runs = 0;         // cursor moves
    int colourChanges = 0;
    std::size_t bytes = 0;
};

enum class NeedModel { ChangedCells, LookWithBridges };

Need EstimateNeed(const Screen& before, const Screen& after, const SizeTables& sizes, NeedModel model) {
    const bool lookOnly = model == NeedModel::LookWithBridges;
    Need need;
    int attribute = -1;
    for (int row = 1; row <= Screen::kRows; ++row) {
        int last = 0;  // the last column sent on this row
        for (int column = 1; column <= Screen::kColumns; ++column) {
            const Cell& was = before.At(column, row);
            const Cell& now = after.At(column, row);
            const bool send = lookOnly ? !LooksAlike(was, now) : !(was == now);
            if (!send) continue;
            ++(row == Screen::kRows ? need.statusCells : need.cells);
            const std::size_t ownColour = now.attr != attribute ? sizes.sgr[now.attr] : 0;
            bool bridge = false;
            if (last != 0 && last + 1 < column && lookOnly) {
                // Writing the gap's cells again instead of moving over them.
                std::size_t cost = 0;
                int a = attribute;
                for (int g = last + 1; g < column; ++g) {
                    const Cell& gap = after.At(g, row);
                    if (gap.attr != a) cost += sizes.sgr[gap.attr];
                    a = gap.attr;
                    cost += sizes.glyph[gap.ch];
                }
                cost += now.attr != a ? sizes.sgr[now.attr] : 0;
                bridge = cost < MoveLength(column, row) + ownColour;
                if (bridge) {
                    need.bytes += cost;
                    for (int g = last + 1; g < column; ++g) {
                        if (after.At(g, row).attr != attribute) ++need.colourChanges;
                        attribute = after.At(g, row).attr;
                    }
                }
            }
            if (!bridge && (last == 0 || last + 1 != column)) {
                ++need.runs;
                need.bytes += MoveLength(column, row);
            }
            if (now.attr != attribute) {
                ++need.colourChanges;
                need.bytes += sizes.sgr[now.attr];
                attribute = now.attr;
            }
            need.bytes += sizes.glyph[now.ch];
            last = column;
        }
    }
    return need;
}

struct FrameRecord {
    std::size_t bytes = 0;
    ByteSplit split;
    Need need;      // every changed cell
    Need needLook;  // only the cells whose look changed, short gaps written over
};

// Keys from a script (a few keys, one key repeated, then Esc); before each
// key it renders what changed, as the terminal console flushes before it
// waits for input.
class FrameConsole final : public ModelConsole {
public:
    FrameConsole(ColourMode mode, std::vector<Key> prefix, Key repeated, long count, std::size_t keep)
        : ModelConsole(kPlatform),
          shown_(kPlatform),
          sizes_(MakeSizeTables(mode)),
          prefix_(std::move(prefix)),
          repeated_(repeated),
          repeatLeft_(count),
          keep_(keep) {
        RendererSetup setup;
        setup.colours = mode;
        setup.bit7 = kPlatform.bit7;
        setup.glyphs = GlyphMode::Utf8;
        setup.defaultAttribute = kPlatform.startAttribute;
        renderer_.Setup(setup);
        renderer_.StartPage();
        records_.reserve(keep);
    }

    bool BeginFullScreen() override {
        renderer_.StartFullScreen();
        return true;
    }

    const std::vector<FrameRecord>& Records() const { return records_; }
    std::size_t TotalBytes() const { return total_; }
    bool Overflowed() const { return overflowed_; }

protected:
    std::uint8_t NextKeyByte() override {
        if (pendingSecond_) {
            pendingSecond_ = false;
            return second_;
        }
        Flush();
        const Key key = NextKey();
        if (key.first == 0) {
            pendingSecond_ = true;
            second_ = key.second;
        }
        return key.first;
    }

private:
    Key NextKey() {
        if (next_ < prefix_.size()) return prefix_[next_++];
        if (repeatLeft_ > 0) {
            --repeatLeft_;
            return repeated_;
        }
        return kEsc;
    }

    void Flush() {
        out_.Clear();
        renderer_.Render(View(), CursorVisible(), out_);
        total_ += out_.Size();
        overflowed_ = overflowed_ || out_.Overflowed();
        if (records_.size() >= keep_) return;
        FrameRecord record;
        record.bytes = out_.Size();
        record.split = SplitOutput(out_.View());
        if (records_.empty()) {
            // The first frame paints every cell.
            record.need.cells = Screen::kColumns * Screen::kRows;
        } else {
            record.need = EstimateNeed(shown_, View(), sizes_, NeedModel::ChangedCells);
            record.needLook = EstimateNeed(shown_, View(), sizes_, NeedModel::LookWithBridges);
        }
        records_.push_back(record);
        shown_ = View();
    }

    Renderer renderer_;
    OutputBuffer out_;
    Screen shown_;
    SizeTables sizes_;
    std::vector<Key> prefix_;
    Key repeated_;
    long repeatLeft_;
    std::size_t next_ = 0;
    bool pendingSecond_ = false;
    std::uint8_t second_ = 0;
    std::size_t keep_;
    std::vector<FrameRecord> records_;
    std::size_t total_ = 0;
    bool overflowed_ = false;
};

struct EditorRun {
    std::vector<FrameRecord> records;
    double cpuSeconds = 0;
    bool overflowed = false;
};

EditorRun RunEditor(const ColourSet& start, ColourMode mode, const std::vector<Key>& prefix, Key repeated, long count,
                    std::size_t keep) {
    auto console = std::make_unique<FrameConsole>(mode, prefix, repeated, count, keep);
    UseConsole(*console);
    ColourSet colours = start;
    InitConsole();
    BeginFullScreen();
    const double before = CpuSeconds();
    EditColours(colours);
    const double cpu = CpuSeconds() - before;
    EndFullScreen();
    return {console->Records(), cpu, console->Overflowed()};
}

// CPU time of one key, the best of three runs, less the entry and exit.
double MicrosecondsPerKey(const ColourSet& colours, ColourMode mode, const std::vector<Key>& prefix, Key key,
                          long count) {
    double best = 0;
    for (int i = 0; i < 3; ++i) {
        const double base = RunEditor(colours, mode, prefix, key, 0, 0).cpuSeconds;
        const double all = RunEditor(colours, mode, prefix, key, count, 0).cpuSeconds;
        const double perKey = (all - base) / static_cast<double>(count) * 1e6;
        if (i == 0 || perKey < best) best = perKey;
    }
    return best;
}

struct Layout {
    const char* name;
    ColourSet colours;
};

ColourSet WithSwitch(const char* argument) {
    ColourSet colours = kBuiltInColours;
    const char* argv[] = {"tintlab_bench", argument};
    ExamineArguments(2, argv, colours, kPlatform);
    return colours;
}

// The keys that select a slot, starting from the first work area.
std::vector<Key> SelectSlot(const ColourSet& colours, unsigned slot) {
    const unsigned count = ValueCount(colours.variant);
    if (slot == count && slot > 2) return {kPageUp};
    return std::vector<Key>(slot - 1, kPageDown);
}

struct AreaCase {
    std::size_t layout;
    unsigned slot;
};

constexpr ColourMode kModes[] = {ColourMode::TrueColour, ColourMode::Sixteen};
constexpr const char* kModeNames[] = {"TrueColour", "Sixteen"};
constexpr int kCycle = 16;  // Right keys that bring a foreground round

void BenchFrames(const Options& options) {
    const Layout layouts[] = {
        {"2.60", kBuiltInColours},
        {"XE-R1", WithSwitch("/XE1")},
        {"XE-R5", WithSwitch("/XE5")},
    };

    std::printf("\n== Editor frames (tintlab-os2 profile, UTF-8 glyphs, renderer output only)\n\n");
    std::printf("First frame: attribute 0, clear, preview, status line; all 2000 cells painted.\n");
    std::printf("%-6s | %10s %8s %7s | %10s %8s %7s | %6s %6s %5s\n", "layout", "TrueColour", "at 9600", "SGR",
                "Sixteen", "at 9600", "SGR", "moves", "glyphs", "other");
    bool overflow = false;
    for (const Layout& layout : layouts) {
        std::printf("%-6s |", layout.name);
        ByteSplit split;
        for (ColourMode mode : kModes) {
            const EditorRun run = RunEditor(layout.colours, mode, {}, kRight, 0, 1);
            overflow = overflow || run.overflowed;
            const FrameRecord& r = run.records[0];
            std::printf(" %10zu %7.1fs %7zu |", r.bytes, SecondsAt9600(static_cast<double>(r.bytes)), r.split.colours);
            split = r.split;
        }
        std::printf(" %6zu %6zu %5zu\n", split.moves, split.glyphs, split.other);
    }

    const AreaCase cases[] = {
        {0, 1}, {0, 5}, {1, 1}, {1, 5}, {2, 1}, {2, 5}, {2, 12},
    };

    std::printf("\nOne Right key (foreground + 1) on a work area: preview drawn again, status line, render.\n");
    std::printf("cells: preview cells (rows 1-24) that changed in the model; look: of those, the ones that\n");
    std::printf("look different (a blank shows no foreground); row25: status line cells that changed.\n");
    std::printf("TC / 16: bytes of the first Right in TrueColour / Sixteen; mean: over %d Rights (a full turn).\n",
                kCycle);
    std::printf("Page Down: bytes of the first paging key (status line only), TrueColour.\n");
    std::printf("%-6s %-28s | %5s %5s %5s | %6s %6s %7s | %6s %6s %7s | %s\n", "layout", "work area", "cells", "look",
                "row25", "TC", "mean", "at 9600", "16", "mean", "at 9600", "Page Down");

    struct Breakdown {
        const char* layout;
        unsigned slot;
        const char* mode;
        FrameRecord record;
    };
    std::vector<Breakdown> breakdowns;

    for (const AreaCase& c : cases) {
        const Layout& layout = layouts[c.layout];
        const std::vector<Key> prefix = SelectSlot(layout.colours, c.slot);
        const std::size_t first = prefix.size() + 1;  // record of the first Right
        std::printf("%-6s %-28s |", layout.name, kWorkAreaNames[c.slot - 1]);
        std::size_t pageBytes = 0;
        for (std::size_t m = 0; m < std::size(kModes); ++m) {
            const EditorRun run = RunEditor(layout.colours, kModes[m], prefix, kRight, kCycle, first + kCycle);
            overflow = overflow || run.overflowed;
            const FrameRecord& r = run.records[first];
            double sum = 0;
            for (std::size_t i = first; i < first + kCycle; ++i) sum += static_cast<double>(run.records[i].bytes);
            const double mean = sum / kCycle;
            if (m == 0) std::printf(" %5d %5d %5d |", r.need.cells, r.needLook.cells, r.need.statusCells);
            std::printf(" %6zu %6.0f %6.2fs |", r.bytes, mean, SecondsAt9600(static_cast<double>(r.bytes)));
            if (m == 0 && !prefix.empty()) pageBytes = run.records[1].bytes;
            breakdowns.push_back({layout.name, c.slot, kModeNames[m], r});
        }
        if (prefix.empty()) {
            std::printf(" %9s\n", "-");
        } else {
            std::printf(" %9zu\n", pageBytes);
        }
    }

    std::printf("\nWhere the bytes of the first Right go (moves, colours, glyphs, other = what the renderer sent).\n");
    std::printf("need: one move per run of changed cells, a colour change where the attribute differs from\n");
    std::printf("the last one sent, and the glyphs. tight: only the cells whose look changed, short gaps\n");
    std::printf("written over where that is cheaper than a move.\n");
    std::printf("%-6s %4s %-10s | %5s %5s | %6s %7s %6s %5s %6s | %6s | %5s %6s %9s\n", "layout", "slot", "mode",
                "runs", "SGRs", "moves", "colours", "glyphs", "other", "total", "need", "moves", "SGRs", "tight");
    for (const Breakdown& b : breakdowns) {
        const FrameRecord& r = b.record;
        std::printf("%-6s %4u %-10s | %5d %5d | %6zu %7zu %6zu %5zu %6zu | %6zu | %5d %6d %9zu\n", b.layout, b.slot,
                    b.mode, r.need.runs, r.need.colourChanges, r.split.moves, r.split.colours, r.split.glyphs,
                    r.split.other, r.bytes, r.need.bytes, r.needLook.runs, r.needLook.colourChanges,
                    r.needLook.bytes);
    }

    std::printf("\nCPU time per key, %ld keys a run, best of 3 (DrawPreview, status line, render; entry subtracted).\n",
                options.keys);
    std::printf("%-6s %-28s | %12s %12s | %12s\n", "layout", "work area", "TC us/key", "16 us/key", "PgDn us/key");
    for (const AreaCase& c : cases) {
        const Layout& layout = layouts[c.layout];
        const std::vector<Key> prefix = SelectSlot(layout.colours, c.slot);
        std::printf("%-6s %-28s |", layout.name, kWorkAreaNames[c.slot - 1]);
        for (ColourMode mode : kModes) {
            std::printf(" %12.2f", MicrosecondsPerKey(layout.colours, mode, prefix, kRight, options.keys));
        }
        // A key that only rewrites the status line, for comparison.
        std::printf(" | %12.2f\n", MicrosecondsPerKey(layout.colours, kModes[0], prefix, kPageDown, options.keys));
    }
    if (overflow) std::printf("note: an update overflowed the output buffer; its byte count is cut short\n");
}

// ---------------------------------------------------------------------------
// Start-up: the real program in a pseudo-terminal of 80x25.

struct StartupRun {
    bool ok = false;
    double firstFrame = 0;  // seconds from the fork to the first status line
    double total = 0;       // seconds from the fork to the end of the program
    std::size_t bytesToFrame = 0;
    long hwmKb = -1;        // VmHWM of the program at the save question
    long maxRssKb = -1;     // ru_maxrss of the child from wait4
    int status = 0;
};

class PtyReader {
public:
    explicit PtyReader(int master) : master_(master) {}

    // Reads until the text has arrived (since the last wait), the terminal
    // closes or the time runs out.
    bool WaitFor(std::string_view text, double limitSeconds) {
        const auto start = Clock::now();
        for (;;) {
            if (seen_.find(text, searchFrom_) != std::string::npos) {
                searchFrom_ = seen_.size();
                return true;
            }
            if (closed_ || SecondsSince(start) > limitSeconds) return false;
            Pump(20);
        }
    }

    // Reads until the terminal closes (the program has ended).
    bool WaitClosed(double limitSeconds) {
        const auto start = Clock::now();
        while (!closed_ && SecondsSince(start) <= limitSeconds) Pump(20);
        return closed_;
    }

    std::size_t Size() const { return seen_.size(); }

private:
    void Pump(int timeoutMs) {
        pollfd fd{master_, POLLIN, 0};
        if (poll(&fd, 1, timeoutMs) <= 0) return;
        char bytes[4096];
        const ssize_t n = read(master_, bytes, sizeof bytes);
        if (n > 0) {
            // Keep enough before the new bytes for a text split across reads.
            searchFrom_ = seen_.size() > 32 ? std::min(searchFrom_, seen_.size() - 32) : 0;
            seen_.append(bytes, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            closed_ = true;  // EIO: the program's side is closed
        }
    }

    int master_;
    std::string seen_;
    std::size_t searchFrom_ = 0;
    bool closed_ = false;
};

void Send(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

StartupRun StartOnce(const char* program) {
    // Everything the child needs is made before the fork.
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    std::string env[] = {"PATH=/usr/bin:/bin", "HOME=/tmp", "LANG=C.UTF-8", "TERM=xterm-256color",
                         "COLORTERM=truecolor"};
    char* envp[std::size(env) + 1] = {};
    for (std::size_t i = 0; i < std::size(env); ++i) envp[i] = env[i].data();

    winsize size{};
    size.ws_row = Screen::kRows;
    size.ws_col = Screen::kColumns;
    int master = -1;
    StartupRun run;
    const auto start = Clock::now();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return run;
    if (pid == 0) {
        execve(argv[0], argv, envp);
        _exit(127);
    }
    char pidText[24];
    std::snprintf(pidText, sizeof pidText, "%d", static_cast<int>(pid));

    PtyReader reader(master);
    bool ok = reader.WaitFor("Current work area", 10);
    run.firstFrame = SecondsSince(start);
    run.bytesToFrame = reader.Size();
    if (ok) {
        Send(master, "\x1b");
        ok = reader.WaitFor("[y/N]", 10);
    }
    if (ok) {
        run.hwmKb = ProcStatusKb(pidText, "VmHWM");
        Send(master, "n");
        ok = reader.WaitClosed(10);
    }
    if (!ok) kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.total = SecondsSince(start);
    run.maxRssKb = usage.ru_maxrss;
    run.status = status;
    run.ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    close(master);
    return run;
}

void BenchStartup(const Options& options) {
    std::printf("\n== Start-up in a pseudo-terminal (80x25, TERM=xterm-256color, COLORTERM=truecolor, C.UTF-8)\n\n");
    std::printf("first frame: fork to the status line's text; end: after Esc and 'n' at the save question.\n");
    std::printf("VmHWM: the program's peak resident memory at the save question (its own image only);\n");
    std::printf("ru_maxrss (wait4) also counts the forked copy of this benchmark before exec.\n");
    std::printf("%-12s %4s | %9s %9s %9s | %9s | %9s | %8s %10s\n", "program", "runs", "min ms", "median", "max ms",
                "end ms", "bytes", "VmHWM kB", "maxrss kB");
    const char* programs[] = {TINTLAB_OS2_PROGRAM, TINTLAB_DOS_PROGRAM};
    const long ownBefore = OwnMaxRssKb();
    rusage inherited{};
    getrusage(RUSAGE_CHILDREN, &inherited);
    for (const char* program : programs) {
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
            bytes = run.bytesToFrame;
            hwm = std::max(hwm, run.hwmKb);
            maxRss = std::max(maxRss, run.maxRssKb);
        }
        const char* name = std::strrchr(program, '/');
        name = name != nullptr ? name + 1 : program;
        if (frames.empty()) {
            std::printf("%-12s %4d | no run reached the status line\n", name, options.runs);
            continue;
        }
        std::printf("%-12s %4zu | %9.2f %9.2f %9.2f | %9.2f | %9zu | %8ld %10ld\n", name, frames.size(),
                    *std::min_element(frames.begin(), frames.end()), Median(frames),
                    *std::max_element(frames.begin(), frames.end()), Median(totals), bytes, hwm, maxRss);
        if (failed > 0) std::printf("%-12s %d run(s) did not finish in time and were stopped\n", "", failed);
    }
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf("getrusage(RUSAGE_CHILDREN).ru_maxrss after all runs: %ld kB; before them: %ld kB (children\n",
                children.ru_maxrss, inherited.ru_maxrss);
    std::printf("of whatever ran in this process before an exec); this benchmark's own peak when it forked:\n");
    std::printf("%ld kB. The end time includes the key decoder's wait after Esc.\n", ownBefore);
}

// ---------------------------------------------------------------------------
// Configuration reading: a large file without a Colors statement.

bool WriteFillerFile(const char* path, long long bytes) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    // Lines of 60 printable characters and CR LF, as a DOS text file has them;
    // each starts with a comment mark, so none is a statement.
    constexpr int kLine = 62;
    constexpr int kLinesPerBlock = 1024;
    static char block[kLine * kLinesPerBlock];
    for (int l = 0; l < kLinesPerBlock; ++l) {
        char* line = block + l * kLine;
        line[0] = ';';
        for (int i = 1; i < 60; ++i) line[i] = static_cast<char>(0x20 + (l * 31 + i * 7) % 95);
        line[60] = '\r';
        line[61] = '\n';
    }
    long long written = 0;
    bool ok = true;
    while (ok && written < bytes) {
        ok = std::fwrite(block, 1, sizeof block, file) == sizeof block;
        written += static_cast<long long>(sizeof block);
    }
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

void BenchConfig(const Options& options) {
    const long long bytes = options.configMegabytes * 1000000LL;
    std::printf("\n== Configuration reading: ReadConfigFile on %ld MB without a Colors statement\n\n",
                options.configMegabytes);
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tintlab-bench-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
        std::printf("cannot make a temporary directory: %s\n", std::strerror(errno));
        return;
    }
    const std::string path = dir + "/Binkley.Cfg";
    if (!WriteFillerFile(path.c_str(), bytes)) {
        std::printf("cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        std::remove(path.c_str());
        rmdir(dir.c_str());
        return;
    }
    struct stat info{};
    stat(path.c_str(), &info);
    const double megabytes = static_cast<double>(info.st_size) / 1e6;

    std::printf("file: %.1f MB in lines of 60 characters and CR LF (read from the page cache)\n", megabytes);
    std::printf("%4s | %8s %8s | %8s | %s\n", "run", "wall s", "CPU s", "MB/s", "result");
    const long rssBefore = OwnMaxRssKb();
    const long currentBefore = ProcStatusKb("self", "VmRSS");
    for (int run = 1; run <= 3; ++run) {
        ColourSet colours = kBuiltInColours;
        const auto start = Clock::now();
        const double cpuStart = CpuSeconds();
        const ConfigReading reading = ReadConfigFile(path.c_str(), colours);
        const double cpu = CpuSeconds() - cpuStart;
        const double wall = SecondsSince(start);
        const char* result = !reading.readable ? "not readable" : reading.accepted ? "statement found (unexpected)"
                                                                                    : "no statement";
        std::printf("%4d | %8.3f %8.3f | %8.1f | %s\n", run, wall, cpu, megabytes / wall, result);
    }
    const long rssAfter = OwnMaxRssKb();
    const long currentAfter = ProcStatusKb("self", "VmRSS");
    std::printf("peak RSS (ru_maxrss): %ld kB before, %ld kB after: growth %ld kB\n", rssBefore, rssAfter,
                rssAfter - rssBefore);
    std::printf("current RSS (VmRSS):  %ld kB before, %ld kB after\n", currentBefore, currentAfter);
    std::remove(path.c_str());
    rmdir(dir.c_str());
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) return false;
        const long value = std::strtol(argv[++i], nullptr, 10);
        if (value <= 0) return false;
        if (arg == "--keys") {
            options.keys = value;
        } else if (arg == "--runs") {
            options.runs = static_cast<int>(value);
        } else if (arg == "--config-mb") {
            options.configMegabytes = value;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace
}  // namespace tintlab::bench

int main(int argc, char** argv) {
    using namespace tintlab::bench;
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--keys N] [--runs N] [--config-mb N]\n", argv[0]);
        return 2;
    }
    std::printf("TintLab benchmark\n");
    std::fflush(stdout);
    // Start-up first, while this process is small: the children are forked from it.
    BenchStartup(options);
    std::fflush(stdout);
    BenchConfig(options);
    std::fflush(stdout);
    BenchFrames(options);
    return 0;
}
