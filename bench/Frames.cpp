// Editor frames: the real EditColours draws each step's frame; TintLab's
// renderer and curses (the program's own editor on a curses console, in the
// same run) send it, and both are set against the tight ideal. Then the CPU
// time and the instructions of one key.
#include <curses.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/Bench.h"
#include "bench/CursesConsole.h"
#include "console/ColourMode.h"
#include "console/Console.h"
#include "console/Glyphs.h"
#include "console/ModelConsole.h"
#include "console/OutputBuffer.h"
#include "console/Platform.h"
#include "console/Renderer.h"
#include "console/Screen.h"
#include "console/Terminfo.h"
#include "driver/Arguments.h"
#include "driver/ColourSet.h"
#include "editor/Editor.h"

namespace tintlab::bench {
namespace {

constexpr int kColumns = Screen::kColumns;
constexpr int kRows = Screen::kRows;

struct Key {
    std::uint8_t first;  // 0: an extended key, scan code in second
    std::uint8_t second;
};
constexpr Key kRight{0, 77};
constexpr Key kLeft{0, 75};
constexpr Key kUp{0, 72};
constexpr Key kDown{0, 80};
constexpr Key kPageUp{0, 73};
constexpr Key kPageDown{0, 81};
constexpr Key kEsc{27, 0};

enum class StepKind { First, Right, Left, Up, Down, Page, Count };
constexpr const char* kStepNames[] = {"first", "Right", "Left", "Up", "Down", "PgDn"};
constexpr std::size_t kStepKinds = static_cast<std::size_t>(StepKind::Count);

struct Step {
    StepKind kind;
    unsigned slot;
};

// Every work area in turn: Right, Left, Up and Down (each colour goes back
// where it was), then Page Down to the next. steps[0] is the first frame,
// steps[k] the frame after keys[k - 1].
struct Script {
    std::vector<Key> keys;
    std::vector<Step> steps;
};

Script AllAreas(const ColourSet& colours) {
    Script script;
    script.steps.push_back({StepKind::First, 1});
    const unsigned count = ValueCount(colours.variant);
    for (unsigned slot = 1; slot <= count; ++slot) {
        const std::pair<Key, StepKind> keys[] = {
            {kRight, StepKind::Right}, {kLeft, StepKind::Left}, {kUp, StepKind::Up}, {kDown, StepKind::Down}};
        for (const auto& [key, kind] : keys) {
            script.keys.push_back(key);
            script.steps.push_back({kind, slot});
        }
        if (slot < count) {
            script.keys.push_back(kPageDown);
            script.steps.push_back({StepKind::Page, slot + 1});
        }
    }
    return script;
}

// What the renderer learns from terminfo, as the terminal console passes it.
struct Capabilities {
    bool found = false;
    bool bce = false;
    bool marginWaits = false;
    std::string ech, hpa, vpa, smam;
};

const Capabilities& CapabilitiesOf(const char* term) {
    static std::vector<std::pair<std::string, std::unique_ptr<Capabilities>>> loaded;
    for (const auto& [name, caps] : loaded) {
        if (name == term) return *caps;
    }
    auto caps = std::make_unique<Capabilities>();
    caps->found = terminfo::Load(term, STDOUT_FILENO);
    caps->bce = terminfo::Flag("bce");
    caps->ech = terminfo::String("ech");
    caps->hpa = terminfo::String("hpa");
    caps->vpa = terminfo::String("vpa");
    caps->marginWaits = terminfo::Flag("am") && terminfo::Flag("xenl");
    caps->smam = terminfo::String("smam");
    loaded.emplace_back(term, std::move(caps));
    return *loaded.back().second;
}

struct Depth {
    const char* name;
    ColourMode mode;
    const char* term;        // where TintLab chooses this mode
    const char* cursesTerm;  // the curses reference's terminal
    ColourMode cursesMode;
};
constexpr Depth kDepths[] = {
    {"truecolour", ColourMode::TrueColour, "xterm-256color", "xterm-256color", ColourMode::Palette256},
    {"256", ColourMode::Palette256, "xterm-256color", "xterm-256color", ColourMode::Palette256},
    {"16", ColourMode::Sixteen, "xterm", "xterm-16color", ColourMode::Sixteen},
};
constexpr std::size_t kDepthCount = std::size(kDepths);

// ---------------------------------------------------------------------------
// TintLab: the editor on a model console that renders before every key
// read, as the terminal console does, on an 80x25 terminal.

class FrameConsole final : public ModelConsole {
public:
    FrameConsole(const Depth& depth, std::vector<Key> keys, Key repeated, long repeats, bool record)
        : ModelConsole(kPlatform),
          keys_(std::move(keys)),
          repeated_(repeated),
          repeatsLeft_(repeats),
          record_(record) {
        const Capabilities& caps = CapabilitiesOf(depth.term);
        RendererSetup setup;
        setup.colours = depth.mode;
        setup.bit7 = kPlatform.bit7;
        setup.glyphs = GlyphMode::Utf8;
        setup.defaultAttribute = kPlatform.startAttribute;
        setup.backColourErase = caps.bce;
        setup.eraseChars = caps.ech.c_str();
        setup.columnAddress = caps.hpa.c_str();
        setup.rowAddress = caps.vpa.c_str();
        setup.marginWaits = caps.marginWaits;
        setup.autoMargins = caps.smam.c_str();
        renderer_.Setup(setup);
        renderer_.StartPage();
    }

    bool BeginFullScreen() override {
        renderer_.StartFullScreen();
        renderer_.SetTerminalSize(kColumns, kRows);
        return true;
    }

    const std::vector<std::size_t>& Bytes() const { return bytes_; }
    const std::vector<Screen>& Screens() const { return screens_; }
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
        if (next_ < keys_.size()) return keys_[next_++];
        if (repeatsLeft_ > 0) {
            --repeatsLeft_;
            return repeated_;
        }
        return kEsc;
    }

    void Flush() {
        out_.Clear();
        renderer_.Render(View(), CursorVisible(), out_);
        overflowed_ = overflowed_ || out_.Overflowed();
        if (!record_) return;
        bytes_.push_back(out_.Size());
        screens_.push_back(View());
    }

    Renderer renderer_;
    OutputBuffer out_;
    std::vector<Key> keys_;
    Key repeated_;
    long repeatsLeft_;
    bool record_;
    std::size_t next_ = 0;
    bool pendingSecond_ = false;
    std::uint8_t second_ = 0;
    std::vector<std::size_t> bytes_;
    std::vector<Screen> screens_;
    bool overflowed_ = false;
};

struct TintLabRun {
    std::vector<std::size_t> bytes;
    std::vector<Screen> screens;
    double cpuSeconds = 0;
    bool overflowed = false;
};

TintLabRun RunTintLab(const ColourSet& start, const Depth& depth, const std::vector<Key>& keys, Key repeated,
                      long repeats, bool record) {
    auto console = std::make_unique<FrameConsole>(depth, keys, repeated, repeats, record);
    UseConsole(*console);
    ColourSet colours = start;
    InitConsole();
    BeginFullScreen();
    const double before = CpuSeconds();
    EditColours(colours);
    const double cpu = CpuSeconds() - before;
    EndFullScreen();
    return {console->Bytes(), console->Screens(), cpu, console->Overflowed()};
}

// ---------------------------------------------------------------------------
// Curses: the same editor and keys on a curses screen whose output goes into
// a pipe, counted after every refresh.

class ScriptedCurses final : public CursesConsole {
public:
    ScriptedCurses(ColourMode mode, const std::vector<Key>& keys, int pipe)
        : CursesConsole(mode), keys_(keys), pipe_(pipe) {}

    const std::vector<std::size_t>& Frames() const { return frames_; }

protected:
    std::uint8_t NextKey() override {
        current_ += Drain(pipe_);
        if (pendingSecond_) {
            pendingSecond_ = false;
            return second_;
        }
        frames_.push_back(current_);
        current_ = 0;
        const Key key = next_ < keys_.size() ? keys_[next_++] : kEsc;
        if (key.first == 0) {
            pendingSecond_ = true;
            second_ = key.second;
        }
        return key.first;
    }

public:
    static std::size_t Drain(int fd) {
        std::size_t total = 0;
        char bytes[65536];
        for (;;) {
            const ssize_t n = read(fd, bytes, sizeof bytes);
            if (n <= 0) return total;
            total += static_cast<std::size_t>(n);
        }
    }

private:
    const std::vector<Key>& keys_;
    int pipe_;
    std::size_t next_ = 0;
    bool pendingSecond_ = false;
    std::uint8_t second_ = 0;
    std::size_t current_ = 0;
    std::vector<std::size_t> frames_;
};

struct CursesRun {
    bool ok = false;
    std::size_t setupBytes = 0;  // newterm and the terminal modes, before the first frame
    std::vector<std::size_t> frames;
};

CursesRun RunCurses(const Depth& depth, const ColourSet& start, const std::vector<Key>& keys) {
    CursesRun run;
    int fds[2];
    if (pipe(fds) != 0) return run;
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::FILE* out = fdopen(fds[1], "w");
    std::FILE* in = std::fopen("/dev/null", "r");
    // The size of the window, since a pipe has none.
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    SCREEN* screen = out != nullptr && in != nullptr ? newterm(depth.cursesTerm, out, in) : nullptr;
    if (screen != nullptr) {
        set_term(screen);
        // As a careful curses program sets up a full-screen editor.
        start_color();
        nonl();
        leaveok(stdscr, TRUE);
        typeahead(-1);
        run.ok = COLORS >= (depth.cursesMode == ColourMode::Sixteen ? 16 : 256);
        // The editor hides the cursor first; doing it here sends curses'
        // terminal set-up (alternate screen, scrolling region, modes) before
        // the first frame, as TintLab's is sent before its renderer's.
        curs_set(0);
        run.setupBytes = ScriptedCurses::Drain(fds[0]);
        if (run.ok) {
            ScriptedCurses console(depth.cursesMode, keys, fds[0]);
            UseConsole(console);
            ColourSet colours = start;
            EditColours(colours);
            run.frames = console.Frames();
        }
        endwin();
        ScriptedCurses::Drain(fds[0]);
        delscreen(screen);
    }
    if (out != nullptr) std::fclose(out);
    if (in != nullptr) std::fclose(in);
    close(fds[0]);
    return run;
}

// ---------------------------------------------------------------------------
// The tight ideal: only the cells whose look changed, one move per run of
// them (the shortest of the absolute, column, row, CR, CR LF and relative
// moves, none where a run goes on past column 80 into the next row), only the
// colour parts that differ, in the depth's form, and the glyphs.

bool IsBlank(std::uint8_t ch) { return ch == ' ' || ch == 0x00 || ch == 0xFF; }

int Background(const Cell& cell) { return SplitAttribute(cell.attr, kPlatform.bit7).background; }
int Foreground(const Cell& cell) { return SplitAttribute(cell.attr, kPlatform.bit7).foreground; }

bool LooksAlike(const Cell& a, const Cell& b) {
    if (a == b) return true;
    return a.ch == b.ch && IsBlank(a.ch) && Background(a) == Background(b);
}

int Digits(int n) { return n < 10 ? 1 : 2; }
int Relative(int n) { return n == 1 ? 3 : 3 + Digits(n); }
int Absolute(int column, int row) {
    if (column == 1) return row == 1 ? 3 : 3 + Digits(row);
    return 4 + Digits(row) + Digits(column);
}

struct IdealState {
    int column = 0;  // 0: not known; 81: after column 80
    int row = 0;
    int foreground = -1;
    int background = -1;
};

int IdealMove(const IdealState& s, int column, int row) {
    int best = Absolute(column, row);
    if (s.row == 0) return best;
    const int toColumn = column > 1 ? Relative(column - 1) : 0;
    if (row == s.row) best = std::min({best, 1 + toColumn, 3 + Digits(column)});
    if (row == s.row + 1) best = std::min(best, 2 + toColumn);
    if (s.column <= kColumns) {
        if (row == s.row) {
            best = std::min(best, column > s.column        ? Relative(column - s.column)
                                  : s.column - column == 1 ? 1
                                                           : 3 + Digits(s.column - column));
        }
        if (column == s.column) best = std::min({best, Relative(std::abs(row - s.row)), 3 + Digits(row)});
    }
    return best;
}

struct ParameterLengths {
    std::array<int, 16> foreground{};
    std::array<int, 16> background{};
};

ParameterLengths LengthsFor(ColourMode mode) {
    ParameterLengths lengths;
    char text[kColourParameterSize];
    for (std::size_t c = 0; c < 16; ++c) {
        lengths.foreground[c] = ColourParameter(text, false, static_cast<std::uint8_t>(c), mode);
        lengths.background[c] = ColourParameter(text, true, static_cast<std::uint8_t>(c), mode);
    }
    return lengths;
}

int GlyphLength(std::uint8_t ch) {
    char utf8[4];
    return AppendUtf8(utf8, Cp437ToUnicode(ch));
}

std::size_t IdealFrame(const Screen* before, const Screen& after, const ParameterLengths& lengths, IdealState& s) {
    std::size_t bytes = 0;
    Cell clearCell{' ', 0};
    if (before == nullptr) {
        // One clear in the background of most blanks: ESC [ 0 ; bg m ESC [ H ESC [ 2 J.
        std::array<int, 16> counts{};
        for (int row = 1; row <= kRows; ++row) {
            for (int column = 1; column <= kColumns; ++column) {
                if (after.At(column, row).ch == ' ')
                    ++counts[static_cast<std::size_t>(Background(after.At(column, row)))];
            }
        }
        const auto most =
            static_cast<std::size_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
        clearCell.attr = static_cast<std::uint8_t>(most << 4);
        bytes += 5 + static_cast<std::size_t>(lengths.background[most]) + 7;
        s = IdealState{1, 1, -1, static_cast<int>(most)};
    }
    for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
            const Cell& now = after.At(column, row);
            if (LooksAlike(before != nullptr ? before->At(column, row) : clearCell, now)) continue;
            const bool onward =
                (s.row == row && s.column == column) || (s.column > kColumns && column == 1 && row == s.row + 1);
            if (!onward) bytes += static_cast<std::size_t>(IdealMove(s, column, row));
            const int fg = Foreground(now);
            const int bg = Background(now);
            int parts = 0;
            int length = 0;
            if (bg != s.background) {
                ++parts;
                length += lengths.background[static_cast<std::size_t>(bg)];
                s.background = bg;
            }
            if (!IsBlank(now.ch) && fg != s.foreground) {
                ++parts;
                length += lengths.foreground[static_cast<std::size_t>(fg)];
                s.foreground = fg;
            }
            if (parts > 0) bytes += static_cast<std::size_t>(3 + length + parts - 1);
            bytes += static_cast<std::size_t>(GlyphLength(now.ch));
            s.column = column + 1;
            s.row = row;
        }
    }
    return bytes;
}

// ---------------------------------------------------------------------------
// The byte table and its summary.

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

std::vector<Layout> Layouts() {
    return {{"2.60", kBuiltInColours}, {"XE-R1", WithSwitch("/XE1")}, {"XE-R5", WithSwitch("/XE5")}};
}

struct StepBytes {
    std::size_t tintlab = 0;
    std::size_t curses = 0;
    std::size_t ideal = 0;
};

double Ratio(std::size_t a, std::size_t b) {
    return b == 0 ? (a == 0 ? 1.0 : 99.0) : static_cast<double>(a) / static_cast<double>(b);
}

struct Summary {
    std::vector<double> toCurses;
    std::vector<double> toIdeal;
    std::size_t tintlab = 0;
    std::size_t curses = 0;
    std::size_t ideal = 0;
};

void PrintSummaryLine(const char* depth, const char* kind, const Summary& s) {
    if (s.toCurses.empty()) return;
    std::printf("%-10s %-6s %5zu | %9.2f %9.2f | %9.2f %9.2f | %9zu %9zu %9zu\n", depth, kind, s.toCurses.size(),
                *std::max_element(s.toCurses.begin(), s.toCurses.end()), Median(s.toCurses),
                *std::max_element(s.toIdeal.begin(), s.toIdeal.end()), Median(s.toIdeal), s.tintlab, s.curses,
                s.ideal);
}

void BenchBytes() {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr && std::setlocale(LC_CTYPE, "C.utf8") == nullptr) {
        std::printf("no UTF-8 locale: curses cannot draw the line characters; no curses figures\n");
    }
    std::printf("\n== Editor frames: bytes sent by TintLab, by curses and by the tight ideal (80x25, UTF-8)\n\n");
    std::printf("Each step is a frame of the real editor: the first frame, then on every work area Right,\n");
    std::printf("Left, Up and Down (each colour goes back where it was) and Page Down to the next area.\n");
    std::printf("TintLab: the renderer with xterm-256color's terminfo (16 colours: xterm's). curses: the\n");
    std::printf("program's own editor on a curses console (ncurses newterm into a pipe, xterm-256color at\n");
    std::printf("256 colours, also set against true colour; xterm-16color at 16), the same colour numbers.\n");
    std::printf("ideal: only the cells whose look changed, one shortest move per run of them, only the\n");
    std::printf("colour parts that differ (a blank needs its background alone), the glyphs; the first frame\n");
    std::printf(
        "from one clear in the background of most blanks. t/c = TintLab / curses, t/i = TintLab / ideal.\n");

    const std::vector<Layout> layouts = Layouts();
    std::array<std::array<Summary, kStepKinds>, kDepthCount> summaries{};
    std::array<std::size_t, kDepthCount> overCurses{};
    std::array<std::size_t, kDepthCount> overIdeal{};
    std::array<std::size_t, kDepthCount> steps{};
    std::vector<double> firstToCurses256;
    bool overflow = false;
    bool cursesFailed = false;
    std::size_t cursesSetup = 0;

    std::printf("\n%-6s %-24s %-5s |", "layout", "work area", "key");
    for (const Depth& depth : kDepths)
        std::printf(" %-10s %5s %5s %5s %5s |", depth.name, "cur", "ideal", "t/c", "t/i");
    std::printf("\n");

    for (const Layout& layout : layouts) {
        const Script script = AllAreas(layout.colours);
        std::array<std::vector<StepBytes>, kDepthCount> table;
        std::vector<std::size_t> curses256;
        for (std::size_t d = 0; d < kDepthCount; ++d) {
            const Depth& depth = kDepths[d];
            const TintLabRun run = RunTintLab(layout.colours, depth, script.keys, kEsc, 0, true);
            overflow = overflow || run.overflowed;
            const CursesRun curses = RunCurses(depth, layout.colours, script.keys);
            cursesFailed = cursesFailed || !curses.ok;
            cursesSetup = curses.setupBytes;
            if (d == 1) curses256 = curses.frames;
            const ParameterLengths lengths = LengthsFor(depth.mode);
            IdealState state;
            for (std::size_t k = 0; k < script.steps.size() && k < run.bytes.size(); ++k) {
                StepBytes b;
                b.tintlab = run.bytes[k];
                b.curses = k < curses.frames.size() ? curses.frames[k] : 0;
                b.ideal = IdealFrame(k == 0 ? nullptr : &run.screens[k - 1], run.screens[k], lengths, state);
                table[d].push_back(b);
            }
        }
        // Curses sends true colour as 256 colours: the first frame also against that.
        if (!curses256.empty() && !table[0].empty())
            firstToCurses256.push_back(Ratio(table[0][0].tintlab, curses256[0]));

        for (std::size_t k = 0; k < script.steps.size(); ++k) {
            const Step& step = script.steps[k];
            const bool shown = step.kind != StepKind::Page;
            if (shown) {
                char area[32];
                std::snprintf(area, sizeof area, "%2u %.21s", step.slot, kWorkAreaNames[step.slot - 1]);
                std::printf("%-6s %-24s %-5s |", layout.name, step.kind == StepKind::First ? "" : area,
                            kStepNames[static_cast<std::size_t>(step.kind)]);
            }
            for (std::size_t d = 0; d < kDepthCount; ++d) {
                if (k >= table[d].size()) continue;
                const StepBytes& b = table[d][k];
                const double toCurses = Ratio(b.tintlab, b.curses);
                const double toIdeal = Ratio(b.tintlab, b.ideal);
                if (shown)
                    std::printf(" %10zu %5zu %5zu %5.2f %5.2f |", b.tintlab, b.curses, b.ideal, toCurses, toIdeal);
                Summary& s = summaries[d][static_cast<std::size_t>(step.kind)];
                s.toCurses.push_back(toCurses);
                s.toIdeal.push_back(toIdeal);
                s.tintlab += b.tintlab;
                s.curses += b.curses;
                s.ideal += b.ideal;
                ++steps[d];
                if (b.tintlab > b.curses) ++overCurses[d];
                if (toIdeal > 1.15) ++overIdeal[d];
            }
            if (shown) std::printf("\n");
        }
    }

    std::printf("\nSummary per colour depth and step kind (PgDn: status line only; not in the table above).\n");
    std::printf("%-10s %-6s %5s | %9s %9s | %9s %9s | %9s %9s %9s\n", "depth", "step", "steps", "max t/c",
                "median", "max t/i", "median", "TintLab", "curses", "ideal");
    for (std::size_t d = 0; d < kDepthCount; ++d) {
        for (std::size_t k = 0; k < kStepKinds; ++k)
            PrintSummaryLine(kDepths[d].name, kStepNames[k], summaries[d][k]);
    }
    std::printf("\nTargets:\n");
    for (std::size_t d = 0; d < kDepthCount; ++d) {
        std::printf("  %-10s steps over curses' bytes: %zu of %zu; steps over 1.15 x the ideal: %zu\n",
                    kDepths[d].name, overCurses[d], steps[d], overIdeal[d]);
    }
    std::printf("  first frame in true colour / curses' first frame at 256 colours (at most 1.2):");
    for (std::size_t i = 0; i < firstToCurses256.size(); ++i)
        std::printf(" %s %.2f", layouts[i].name, firstToCurses256[i]);
    std::printf("\n");
    std::printf("Not counted on either side: the terminal set-up before the first frame (curses: %zu bytes).\n",
                cursesSetup);
    if (cursesFailed) std::printf("note: a curses run could not start (terminfo or colours missing)\n");
    if (overflow) std::printf("note: an update overflowed the output buffer; its byte count is cut short\n");
}

// ---------------------------------------------------------------------------
// CPU time and instructions of one key.

std::vector<Key> SelectSlot(const ColourSet& colours, unsigned slot) {
    const unsigned count = ValueCount(colours.variant);
    if (slot == count && slot > 2) return {kPageUp};
    return std::vector<Key>(slot - 1, kPageDown);
}

// CPU time of one key, the best of three runs, less the entry and exit.
double MicrosecondsPerKey(const ColourSet& colours, const Depth& depth, const std::vector<Key>& prefix, Key key,
                          long count) {
    double best = 0;
    for (int i = 0; i < 3; ++i) {
        const double base = RunTintLab(colours, depth, prefix, key, 0, false).cpuSeconds;
        const double all = RunTintLab(colours, depth, prefix, key, count, false).cpuSeconds;
        const double perKey = (all - base) / static_cast<double>(count) * 1e6;
        if (i == 0 || perKey < best) best = perKey;
    }
    return best;
}

struct KeyName {
    const char* name;
    Key key;
};
constexpr KeyName kKeyNames[] = {{"Right", kRight}, {"Down", kDown}, {"PgDn", kPageDown}};

// Keys per count under callgrind: a whole turn of a colour, 16 keys, ten times.
constexpr long kCountedKeys = 160;

void BenchKeys(const Options& options) {
    const std::vector<Layout> layouts = Layouts();
    const bool callgrind = options.callgrind && HaveCallgrind();
    std::printf("\n== One key: CPU time (best of 3, %ld keys a run) and instructions (callgrind, %ld keys less\n",
                options.keys, kCountedKeys);
    std::printf(
        "   none): the key read, the editor, DrawPreview, the status line and the renderer, true colour\n\n");
    if (!callgrind) std::printf("(valgrind not found or --no-callgrind: no instruction counts)\n");
    std::printf("%-6s %-28s | %9s %9s %9s | %11s %11s %11s\n", "layout", "work area", "Right us", "Down us",
                "PgDn us", "Right Ir", "Down Ir", "PgDn Ir");
    long long worstColour = 0;
    long long worstPaging = 0;
    const Depth& depth = kDepths[0];
    for (const Layout& layout : layouts) {
        const unsigned count = ValueCount(layout.colours.variant);
        for (unsigned slot = 1; slot <= count; ++slot) {
            const std::vector<Key> prefix = SelectSlot(layout.colours, slot);
            std::printf("%-6s %-28s |", layout.name, kWorkAreaNames[slot - 1]);
            for (const KeyName& k : kKeyNames) {
                std::printf(" %9.2f", MicrosecondsPerKey(layout.colours, depth, prefix, k.key, options.keys));
            }
            std::printf(" |");
            long long base = -1;
            for (const KeyName& k : kKeyNames) {
                if (!callgrind) {
                    std::printf(" %11s", "-");
                    continue;
                }
                const std::string slotText = std::to_string(slot);
                if (base < 0)
                    base = CallgrindInstructions(
                        {options.self, "--run-keys", layout.name, slotText, k.name, depth.name, "0"}, {});
                const long long all = CallgrindInstructions({options.self, "--run-keys", layout.name, slotText,
                                                             k.name, depth.name, std::to_string(kCountedKeys)},
                                                            {});
                const long long perKey = base > 0 && all > 0 ? (all - base) / kCountedKeys : -1;
                std::printf(" %11lld", perKey);
                long long& worst = k.key.second == kPageDown.second ? worstPaging : worstColour;
                worst = std::max(worst, perKey);
            }
            std::printf("\n");
        }
    }
    if (callgrind) {
        std::printf(
            "most instructions: a colour key %lld (target: at most 80000), a paging key %lld (at most 30000)\n",
            worstColour, worstPaging);
    }
}

}  // namespace

void BenchFrames(const Options& options) {
    BenchBytes();
    std::fflush(stdout);
    BenchKeys(options);
}

int RunKeys(const char* layoutName, unsigned slot, const char* keyName, const char* modeName, long count) {
    const Depth* depth = nullptr;
    for (const Depth& d : kDepths) {
        if (std::strcmp(d.name, modeName) == 0) depth = &d;
    }
    const KeyName* key = nullptr;
    for (const KeyName& k : kKeyNames) {
        if (std::strcmp(k.name, keyName) == 0) key = &k;
    }
    for (const Layout& layout : Layouts()) {
        if (std::strcmp(layout.name, layoutName) != 0 || depth == nullptr || key == nullptr) continue;
        if (slot < 1 || slot > ValueCount(layout.colours.variant)) return 2;
        RunTintLab(layout.colours, *depth, SelectSlot(layout.colours, slot), key->key, count, false);
        return 0;
    }
    return 2;
}

}  // namespace tintlab::bench
