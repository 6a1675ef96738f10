// Editor frames: the real EditColours draws each step's frame; TintLab's
// renderer and curses (the program's own editor on a curses console, in the
// same run) send it, and TintLab is set against the optimum of its own
// repertoire (bench/Optimum.h), with and without REP. Then the CPU time and
// the instructions of one key.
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

#include "app/Arguments.h"
#include "base/Glyphs.h"
#include "base/TargetProfile.h"
#include "bench/Bench.h"
#include "bench/CursesConsole.h"
#include "bench/Optimum.h"
#include "colours/ColourSet.h"
#include "console/Console.h"
#include "console/OutputBuffer.h"
#include "console/Screen.h"
#include "console/ScreenConsole.h"
#include "console/ansi/ColourMode.h"
#include "console/ansi/Renderer.h"
#include "console/unix/Terminfo.h"
#include "console/windows/WindowsDecisions.h"
#include "editor/Editor.h"

namespace tintlab::bench {
namespace {

constexpr int kColumns = Screen::kColumns;
constexpr int kRows = Screen::kRows;

// One key press as the editor reads it: a single byte, or 0 and then a scan code in a second read.
// For a key whose first byte is not 0, such as Esc, second is not used.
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

// The values index kStepNames and the summaries, so the names must keep this order. Count is the
// number of kinds and not a step.
enum class StepKind { First, Right, Left, Up, Down, Page, Count };
constexpr const char* kStepNames[] = {"first", "Right", "Left", "Up", "Down", "PgDn"};
constexpr std::size_t kStepKinds = static_cast<std::size_t>(StepKind::Count);

// slot is the work area that the frame belongs to, counted from 1; for a Page step it is the area
// paged to, not the one left.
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

// For n work areas this gives 5n - 1 keys and 5n steps, one more than the keys because the first
// frame needs none: 3 areas make 14 keys and 15 steps. The Esc that ends the editor is not in the
// script; the consoles supply it when the keys run out.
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
        // The last area has no next one to name in a step, so the script ends with its Down.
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
    bool lineFeedDown = false;
    std::string ech, hpa, vpa, smam;
};

// Loads a terminal's entry at its first use and keeps it until the program ends. Each entry sits
// behind a unique_ptr, so neither the returned reference nor the c_str pointers that FrameConsole
// gives its renderer move when the vector grows.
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
    // am alone says that the cursor wraps at the right margin; with xenl the wrap is held back
    // until the next character, and that is the behaviour asked for here.
    caps->marginWaits = terminfo::Flag("am") && terminfo::Flag("xenl");
    caps->smam = terminfo::String("smam");
    // Set only if the entry's own way to move down one row is a bare line feed.
    caps->lineFeedDown = std::strcmp(terminfo::String("cud1"), "\n") == 0;
    loaded.emplace_back(term, std::move(caps));
    return *loaded.back().second;
}

// One way of sending colours, for both sides of the comparison. The modes differ at true colour,
// which curses sends as 256 colours; at 16 the terminals differ too, since RunCurses accepts only
// an entry with at least 16 colours. BenchBytes depends on the order of the table: row 0 is true
// colour, row 1 is 256 colours, and the rows with REP follow the plain ones in the same order, so
// that row d belongs with row d + 3.
struct Depth {
    const char* name;
    ColourMode mode;
    const char* term;        // where TintLab chooses this mode
    const char* cursesTerm;  // the curses reference's terminal
    ColourMode cursesMode;
    bool repeats;  // REP allowed (the terminal showed it repeats right)
};
// clang-format off
constexpr Depth kDepths[] = {
    {"truecolour", ColourMode::TrueColour, "xterm-256color", "xterm-256color", ColourMode::Palette256, false},
    {"256",        ColourMode::Palette256, "xterm-256color", "xterm-256color", ColourMode::Palette256, false},
    {"16",         ColourMode::Sixteen,    "xterm",          "xterm-16color",  ColourMode::Sixteen,    false},
    {"tc+REP",     ColourMode::TrueColour, "xterm-256color", "xterm-256color", ColourMode::Palette256, true},
    {"256+REP",    ColourMode::Palette256, "xterm-256color", "xterm-256color", ColourMode::Palette256, true},
    {"16+REP",     ColourMode::Sixteen,    "xterm",          "xterm-16color",  ColourMode::Sixteen,    true},
};
// clang-format on
constexpr std::size_t kDepthCount = std::size(kDepths);
static_assert(kDepthCount == FrameFigures::kDepths, "the figures hold every depth");

// ---------------------------------------------------------------------------
// TintLab: the editor on a model console that renders before every key
// read, as the terminal console does, on an 80x25 terminal.

class FrameConsole final : public ScreenConsole {
public:
    // The editor gets the keys in order, then repeated as many times as repeats says, then Esc.
    // The string capabilities are passed as pointers into what CapabilitiesOf keeps, so they
    // outlive this console.
    FrameConsole(const Depth& depth, std::vector<Key> keys, Key repeated, long repeats, bool record)
        : ScreenConsole(kTargetProfile),
          keys_(std::move(keys)),
          repeated_(repeated),
          repeatsLeft_(repeats),
          record_(record) {
        const Capabilities& caps = CapabilitiesOf(depth.term);
        TerminalCapabilities capabilities;
        capabilities.colours = depth.mode;
        capabilities.bit7 = kTargetProfile.bit7;
        capabilities.glyphs = GlyphMode::Utf8;
        capabilities.defaultAttribute = kTargetProfile.startAttribute;
        capabilities.backColourErase = caps.bce;
        capabilities.eraseChars = caps.ech.c_str();
        capabilities.columnAddress = caps.hpa.c_str();
        capabilities.rowAddress = caps.vpa.c_str();
        capabilities.marginWaits = caps.marginWaits;
        capabilities.autoMargins = caps.smam.c_str();
        capabilities.lineFeedDown = caps.lineFeedDown;
        capabilities.repeats = depth.repeats;
        renderer_.SetCapabilities(capabilities);
        renderer_.StartPage();
    }

    // The size is given outright, because there is no terminal here to ask for it.
    bool BeginFullScreen() override {
        renderer_.StartFullScreen();
        renderer_.SetTerminalSize(kColumns, kRows);
        return true;
    }

    const std::vector<std::size_t>& Bytes() const { return bytes_; }
    const std::vector<Screen>& Screens() const { return screens_; }
    bool Overflowed() const { return overflowed_; }

protected:
    // An extended key takes two calls. The first renders and returns 0, the second only hands over
    // the scan code, so that each key has exactly one frame before it: Right comes as 0, then 77,
    // with one render. Rendering in the second call too would add a frame and shift every later
    // one against the script's steps.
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
    // Esc follows for as long as the editor asks, so a session cannot run out of keys before it
    // has left the editor.
    Key NextKey() {
        if (next_ < keys_.size()) return keys_[next_++];
        if (repeatsLeft_ > 0) {
            --repeatsLeft_;
            return repeated_;
        }
        return kEsc;
    }

    // Clearing the buffer first makes Size() the bytes of this frame alone. An overflow in any
    // frame stays noted for the whole run, also when nothing is recorded. Without record no screen
    // is copied, which keeps that cost out of the timed runs.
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

// bytes[k] and screens[k] belong to the same frame, the one shown before key k is read. Both stay
// empty if the run was not recorded.
struct TintLabRun {
    std::vector<std::size_t> bytes;
    std::vector<Screen> screens;
    double cpuSeconds = 0;
    bool overflowed = false;
};

// Runs one whole editor session without a terminal. The editor changes a copy of the colours, so
// that every run from the same start draws the same frames. The CPU time covers EditColours alone,
// which includes drawing, rendering before each key and the closing Esc, but not the building of
// the console.
TintLabRun RunTintLab(const ColourSet& start, const Depth& depth, const std::vector<Key>& keys, Key repeated,
                      long repeats, bool record) {
    auto console = std::make_unique<FrameConsole>(depth, keys, repeated, repeats, record);
    ColourSet colours = start;
    console->InitConsole();
    console->BeginFullScreen();
    const double before = CpuSeconds();
    EditColours(*console, colours);
    const double cpu = CpuSeconds() - before;
    console->EndFullScreen();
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
    // ReadKey has refreshed the screen just before this call, so the pipe now holds what curses
    // sent for the frame. The first byte of a key closes the frame and starts the count again at
    // 0. Bytes that turn up at the second byte of an extended key are kept in current_ and go to
    // the next frame.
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
    // Empties the pipe and returns how many bytes it held; an error or the end of the data ends
    // the count as well. The same thread writes and reads this pipe, so it has to be emptied
    // between refreshes: curses would wait forever on a full one.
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
    // Held by reference, unlike FrameConsole's copy: the caller's vector must outlive this
    // console.
    const std::vector<Key>& keys_;
    int pipe_;
    std::size_t next_ = 0;
    bool pendingSecond_ = false;
    std::uint8_t second_ = 0;
    std::size_t current_ = 0;
    std::vector<std::size_t> frames_;
};

// ok stays false, and frames empty, if the pipe, a stream or the terminal could not be opened or
// the terminal has too few colours.
struct CursesRun {
    bool ok = false;
    std::size_t setupBytes = 0;  // newterm and the terminal modes, before the first frame
    std::vector<std::size_t> frames;
};

// Gives curses a pipe as its terminal and plays the same keys to the same editor as RunTintLab.
// The order matters: the terminal set-up is sent and drained first, so that frames[0] holds the
// first picture alone, and frames is copied out before the screen is taken down.
CursesRun RunCurses(const Depth& depth, const ColourSet& start, const std::vector<Key>& keys) {
    CursesRun run;
    int fds[2];
    if (pipe(fds) != 0) return run;
    // With the read end non-blocking, read fails at once on an empty pipe, which is how Drain
    // knows that it is done. A blocking read would wait there, since the write end is still open.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::FILE* out = fdopen(fds[1], "w");
    // newterm wants an input stream, but the keys come from ScriptedCurses, so nothing is read
    // from this one.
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
        // Otherwise curses looks for waiting input during a refresh and may put off the rest of
        // the update, and the frame would count too few bytes.
        typeahead(-1);
        run.ok = COLORS >= (depth.cursesMode == ColourMode::Sixteen ? 16 : 256);
        // The editor hides the cursor first; doing it here sends curses'
        // terminal set-up (alternate screen, scrolling region, modes) before
        // the first frame, as TintLab's is sent before its renderer's.
        curs_set(0);
        run.setupBytes = ScriptedCurses::Drain(fds[0]);
        if (run.ok) {
            ScriptedCurses console(depth.cursesMode, keys, fds[0]);
            ColourSet colours = start;
            EditColours(console, colours);
            run.frames = console.Frames();
        }
        // endwin sends the closing sequences; they are drained and dropped, so they count neither
        // as a frame nor as set-up.
        endwin();
        ScriptedCurses::Drain(fds[0]);
        delscreen(screen);
    }
    // Closed only after delscreen, as the screen uses these streams until then.
    if (out != nullptr) std::fclose(out);
    if (in != nullptr) std::fclose(in);
    // The write end has gone with the stream opened on it, so only the read end is left to close.
    close(fds[0]);
    return run;
}

// ---------------------------------------------------------------------------
// The byte table and its summary.

struct Layout {
    const char* name;
    ColourSet colours;
};

// Starts from the built-in colours and lets the program's own argument code apply the switch, so
// that the benchmark measures the layout that a user of that switch gets. The first element stands
// where the program's name does.
ColourSet WithSwitch(const char* argument) {
    ColourSet colours = kBuiltInColours;
    const char* argv[] = {"tintlab_bench", argument};
    ExamineArguments(2, argv, colours, kTargetProfile);
    return colours;
}

// The names are also what BenchKeys passes to a child process and RunKeys looks up again. The
// order counts: the last layout is the one whose first frame goes into lastFirstFrame.
std::vector<Layout> Layouts() {
    return {{"2.60", kBuiltInColours}, {"XE-R1", WithSwitch("/XE1")}, {"XE-R5", WithSwitch("/XE5")}};
}

// One step at one depth. A curses count of 0 can also mean that curses has no such frame.
struct StepBytes {
    std::size_t tintlab = 0;
    std::size_t curses = 0;
    std::size_t optimum = 0;
    std::size_t optimumWithTabs = 0;  // with HT as well
};

// Nothing against nothing counts as equal, 1.0. Something against nothing gives 99.0, which stands
// out in the maxima without an infinity spoiling them: Ratio(120, 0) is 99, Ratio(120, 100) is
// 1.2.
double Ratio(std::size_t a, std::size_t b) {
    return b == 0 ? (a == 0 ? 1.0 : 99.0) : static_cast<double>(a) / static_cast<double>(b);
}

// The steps of one kind at one depth, over all layouts. The two vectors get one ratio each per
// step and so are equally long; the other members are sums of bytes.
struct Summary {
    std::vector<double> toCurses;
    std::vector<double> toOptimum;
    std::size_t tintlab = 0;
    std::size_t curses = 0;
    std::size_t optimum = 0;
};

// The check for an empty list also protects the max_element calls, whose result could not be
// dereferenced. It covers toOptimum too, since both lists are filled together.
void PrintSummaryLine(const char* depth, const char* kind, const Summary& s) {
    if (s.toCurses.empty()) return;
    std::printf("%-10s %-6s %5zu | %9.2f %9.2f | %9.3f %9.3f | %9zu %9zu %9zu\n", depth, kind, s.toCurses.size(),
                *std::max_element(s.toCurses.begin(), s.toCurses.end()), Median(s.toCurses),
                *std::max_element(s.toOptimum.begin(), s.toOptimum.end()), Median(s.toOptimum), s.tintlab,
                s.curses, s.optimum);
}

// The four arrow keys, which change a colour within one work area.
bool IsColourStep(StepKind kind) { return kind != StepKind::First && kind != StepKind::Page; }

}  // namespace

// Works through each layout in two passes. The first runs TintLab and curses with the same keys at
// every depth and computes the optimum from the screens that TintLab recorded; the second goes
// through the steps, prints a row across all depths and adds to the sums. The printed report
// depends on table, the figures do not.
FrameFigures BenchBytes(bool table) {
    FrameFigures figures;
    // curses turns wide characters into bytes by the current locale, so it has to be set before
    // newterm. Two spellings are tried because systems differ in the one they accept.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr && std::setlocale(LC_CTYPE, "C.utf8") == nullptr) {
        std::printf("no UTF-8 locale: curses cannot draw the line characters; no curses figures\n");
    }
    if (table) {
        std::printf("\n== Editor frames: bytes sent by TintLab, by curses and by the optimum (80x25, UTF-8)\n\n");
        std::printf("Each step is a frame of the real editor: the first frame, then on every work area Right,\n");
        std::printf("Left, Up and Down (each colour goes back where it was) and Page Down to the next area.\n");
        std::printf(
            "TintLab: the renderer with xterm-256color's terminfo (16 colours: xterm's); +REP: where the\n");
        std::printf(
            "terminal showed that it repeats right. curses: the program's own editor on a curses console\n");
        std::printf(
            "(ncurses newterm into a pipe, xterm-256color at 256 colours, also set against true colour;\n");
        std::printf("xterm-16color at 16), the same colour numbers. opt: the fewest bytes of TintLab's own\n");
        std::printf(
            "repertoire (moves with LF, colour changes, ECH, EL, rewrites, the first clear in any background "
            "or\n");
        std::printf("none; +REP: with repeats), by dynamic programming over each frame, rows top to bottom and\n");
        std::printf("cells left to right. t/c = TintLab / curses, t/o = TintLab / optimum.\n");
    }

    const std::vector<Layout> layouts = Layouts();
    // First index the depth, second the step kind. These and the arrays below go on adding up over
    // all layouts.
    std::array<std::array<Summary, kStepKinds>, kDepthCount> summaries{};
    std::array<std::size_t, kDepthCount> overCurses{};
    std::array<std::size_t, kDepthCount> overOptimum{};
    std::array<std::size_t, kDepthCount> steps{};
    // Over every step, the first frames included.
    std::array<std::size_t, kDepthCount> totalTintLab{};
    std::array<std::size_t, kDepthCount> totalOptimum{};
    std::array<std::size_t, kDepthCount> totalWithTabs{};
    std::array<std::size_t, kDepthCount> colourBytes{};
    std::vector<double> firstToCurses256;
    bool overflow = false;
    bool cursesFailed = false;
    std::size_t cursesSetup = 0;

    if (table) {
        std::printf("\n%-6s %-24s %-5s |", "layout", "work area", "key");
        for (const Depth& depth : kDepths)
            std::printf(" %-10s %5s %5s %5s %5s |", depth.name, "cur", "opt", "t/c", "t/o");
        std::printf("\n");
    }

    for (const Layout& layout : layouts) {
        const Script script = AllAreas(layout.colours);
        // tableBytes[d][k] is step k at depth d. They are collected before anything is printed,
        // because one printed row needs the step from every depth.
        std::array<std::vector<StepBytes>, kDepthCount> tableBytes;
        std::vector<std::size_t> curses256;
        for (std::size_t d = 0; d < kDepthCount; ++d) {
            const Depth& depth = kDepths[d];
            // With 0 repeats the repeated key is not used; the script runs once and Esc ends it.
            const TintLabRun run = RunTintLab(layout.colours, depth, script.keys, kEsc, 0, true);
            overflow = overflow || run.overflowed;
            const CursesRun curses = RunCurses(depth, layout.colours, script.keys);
            cursesFailed = cursesFailed || !curses.ok;
            // Overwritten by each run, so the report at the end shows the set-up of the last
            // layout at the last depth.
            cursesSetup = curses.setupBytes;
            if (d == 1) curses256 = curses.frames;
            // What the first frame sends before its picture, as TintLab
            // does: the cursor hidden and the margin switched on.
            const Capabilities& caps = CapabilitiesOf(depth.term);
            // Hiding the cursor takes 6 bytes, and a smam of 5 bytes makes 11 in all. TintLab's
            // first frame contains them, so the optimum gets them too at step 0; without them the
            // first frame would look worse than it is.
            const std::size_t setUp = std::strlen("\x1b[?25l") + (caps.marginWaits ? caps.smam.size() : 0);
            // The state is carried from one frame to the next, so the steps have to be taken in
            // order. With and without tabs the cheapest way can differ, hence a state for each,
            // both starting anew at every depth.
            OptimumState state;
            OptimumState tabsState;
            const OptimumRepertoire repertoire{depth.mode, depth.repeats, false};
            const OptimumRepertoire withTabs{depth.mode, depth.repeats, true};
            // Also stops when the recorded frames end, so that a session shorter than its script
            // gives fewer entries instead of a read past the end. The second pass skips the
            // missing ones.
            for (std::size_t k = 0; k < script.steps.size() && k < run.bytes.size(); ++k) {
                StepBytes b;
                b.tintlab = run.bytes[k];
                b.curses = k < curses.frames.size() ? curses.frames[k] : 0;
                // Nothing is known to be on the screen before the first frame; every later one is
                // set against the frame recorded just before it.
                const Screen* before = k == 0 ? nullptr : &run.screens[k - 1];
                b.optimum = OptimumFrame(before, run.screens[k], repertoire, state) + (k == 0 ? setUp : 0);
                b.optimumWithTabs =
                    OptimumFrame(before, run.screens[k], withTabs, tabsState) + (k == 0 ? setUp : 0);
                tableBytes[d].push_back(b);
            }
        }
        // The Windows console shows the same frames: the cells it writes
        // against those that changed, and against the bounding rectangle.
        {
            // Only the recorded screens of this run are used, not its byte counts.
            const TintLabRun run = RunTintLab(layout.colours, kDepths[0], script.keys, kEsc, 0, true);
            for (std::size_t k = 1; k < run.screens.size(); ++k) {
                std::array<Cell, kColumns * kRows> shown{};
                // left starts beyond the last column and top at 0, which means no change found
                // yet. Rows are visited downwards, so the first changed row stays in top and the
                // latest one ends up in bottom.
                int left = kColumns + 1, top = 0, right = 0, bottom = 0;
                for (int row = 1; row <= kRows; ++row) {
                    for (int column = 1; column <= kColumns; ++column) {
                        const Cell& was = run.screens[k - 1].At(column, row);
                        // The previous frame as the console still shows it, row after row with
                        // 0-based indices: row 2, column 1 goes to index 80.
                        shown[static_cast<std::size_t>((row - 1) * kColumns + column - 1)] = was;
                        if (was == run.screens[k].At(column, row)) continue;
                        left = std::min(left, column);
                        right = std::max(right, column);
                        if (top == 0) top = row;
                        bottom = row;
                    }
                }
                static ChangePlan plan;
                PlanChanges(run.screens[k], shown, false, plan);
                // Without a change left is still 81 and right still 0, so the rectangle's width
                // would be negative, and the ratios would have nothing to divide by. Such a step
                // is not counted as an update.
                if (plan.changed == 0) continue;
                // Changes within columns 10 to 20 and rows 5 to 6 give 11 x 2 = 22 cells, however
                // few of them differ.
                const std::size_t bounding = static_cast<std::size_t>((right - left + 1) * (bottom - top + 1));
                figures.windowsSteps += 1;
                figures.windowsLargest =
                    std::max(figures.windowsLargest,
                             Ratio(static_cast<std::size_t>(plan.cells), static_cast<std::size_t>(plan.changed)));
                figures.windowsBoundingLargest = std::max(figures.windowsBoundingLargest,
                                                          Ratio(bounding, static_cast<std::size_t>(plan.changed)));
                figures.windowsMostRectangles = std::max(figures.windowsMostRectangles, plan.count);
                figures.windowsCells += static_cast<std::size_t>(plan.cells);
                figures.windowsChanged += static_cast<std::size_t>(plan.changed);
                figures.windowsBoundingCells += bounding;
            }
        }
        // Curses sends true colour as 256 colours: the first frame also against that.
        if (!curses256.empty() && !tableBytes[0].empty())
            firstToCurses256.push_back(Ratio(tableBytes[0][0].tintlab, curses256[0]));

        for (std::size_t k = 0; k < script.steps.size(); ++k) {
            const Step& step = script.steps[k];
            // Page steps get no row in the table but still go into all the sums and summaries
            // below.
            const bool shown = table && step.kind != StepKind::Page;
            if (shown) {
                char area[32];
                // Two digits, a space and at most 21 characters of the name fill the column of 24
                // exactly, and fit into the buffer with room to spare.
                std::snprintf(area, sizeof area, "%2u %.21s", step.slot, kWorkAreaNames[step.slot - 1]);
                std::printf("%-6s %-24s %-5s |", layout.name, step.kind == StepKind::First ? "" : area,
                            kStepNames[static_cast<std::size_t>(step.kind)]);
            }
            for (std::size_t d = 0; d < kDepthCount; ++d) {
                if (k >= tableBytes[d].size()) continue;
                const StepBytes& b = tableBytes[d][k];
                const double toCurses = Ratio(b.tintlab, b.curses);
                const double toOptimum = Ratio(b.tintlab, b.optimum);
                if (shown)
                    std::printf(" %10zu %5zu %5zu %5.2f %5.2f |", b.tintlab, b.curses, b.optimum, toCurses,
                                toOptimum);
                Summary& s = summaries[d][static_cast<std::size_t>(step.kind)];
                s.toCurses.push_back(toCurses);
                s.toOptimum.push_back(toOptimum);
                s.tintlab += b.tintlab;
                s.curses += b.curses;
                s.optimum += b.optimum;
                ++steps[d];
                totalTintLab[d] += b.tintlab;
                totalOptimum[d] += b.optimum;
                totalWithTabs[d] += b.optimumWithTabs;
                // Against curses a single byte more counts as over. Against the optimum there is
                // 5% of room: 106 bytes to 100 count, 105 do not.
                if (b.tintlab > b.curses) ++overCurses[d];
                if (toOptimum > 1.05) ++overOptimum[d];
                if (IsColourStep(step.kind)) colourBytes[d] += b.tintlab;
                figures.largestToOptimum[d] = std::max(figures.largestToOptimum[d], toOptimum);
                figures.largestToCurses[d] = std::max(figures.largestToCurses[d], toCurses);
                // Comparing the name pointers is enough here, because layout refers to an element
                // of layouts itself.
                if (step.kind == StepKind::First && layout.name == layouts.back().name)
                    figures.lastFirstFrame[d] = b.tintlab;
            }
            if (shown) std::printf("\n");
        }
    }
    for (std::size_t d = 0; d < kDepthCount; ++d) {
        figures.name[d] = kDepths[d].name;
        figures.overCurses[d] = overCurses[d];
        figures.overOptimum[d] = overOptimum[d];
        figures.steps[d] = steps[d];
        // The ratio of the sums, not the mean of the ratios, so that a small frame cannot outweigh
        // a large one: 10 to 5 bytes and 1000 to 1000 give 1010 / 1005, about 1.005, where the
        // mean would be 1.5.
        figures.totalToOptimum[d] = Ratio(totalTintLab[d], totalOptimum[d]);
        figures.colourBytes[d] = colourBytes[d];
        // A median cannot be made from the medians of the four arrow keys, so their ratios are put
        // into one list first.
        std::vector<double> colour;
        for (std::size_t k = 0; k < kStepKinds; ++k) {
            if (!IsColourStep(static_cast<StepKind>(k))) continue;
            const auto& r = summaries[d][k].toCurses;
            colour.insert(colour.end(), r.begin(), r.end());
        }
        figures.medianColourToCurses[d] = colour.empty() ? 0 : Median(colour);
        // The sum of the first frames of all layouts, while lastFirstFrame holds that of the last
        // layout alone.
        figures.firstFrameBytes[d] = summaries[d][static_cast<std::size_t>(StepKind::First)].tintlab;
    }
    figures.firstToCurses256 = firstToCurses256;
    // All figures are filled in by now; what follows only prints.
    if (!table) return figures;

    std::printf("\nSummary per colour depth and step kind (PgDn: status line only; not in the table above).\n");
    std::printf("%-10s %-6s %5s | %9s %9s | %9s %9s | %9s %9s %9s\n", "depth", "step", "steps", "max t/c",
                "median", "max t/o", "median", "TintLab", "curses", "optimum");
    for (std::size_t d = 0; d < kDepthCount; ++d) {
        for (std::size_t k = 0; k < kStepKinds; ++k)
            PrintSummaryLine(kDepths[d].name, kStepNames[k], summaries[d][k]);
    }
    std::printf("\nTargets:\n");
    for (std::size_t d = 0; d < kDepthCount; ++d) {
        std::printf(
            "  %-10s steps over curses' bytes: %zu of %zu; steps over 1.05 x the optimum: %zu; largest "
            "t/o %.3f; all steps %zu / %zu bytes: t/o %.4f (at most 1.01)\n",
            kDepths[d].name, overCurses[d], steps[d], overOptimum[d], figures.largestToOptimum[d], totalTintLab[d],
            totalOptimum[d], figures.totalToOptimum[d]);
    }
    // Tabs are not sent (the tab stops may have been changed); what they
    // would save at best.
    for (std::size_t d = 0; d < kDepthCount; ++d) {
        // 9500 bytes with tabs against 10000 without print as 5.00% below.
        std::printf("  %-10s HT (not sent): the optimum with tabs %zu bytes, %.2f%% below the optimum without\n",
                    kDepths[d].name, totalWithTabs[d], 100.0 * (1.0 - Ratio(totalWithTabs[d], totalOptimum[d])));
    }
    // Sets each plain depth against the same one with REP, half the table further on: 0 with 3, 1
    // with 4, 2 with 5.
    for (std::size_t d = 0; d + kDepthCount / 2 < kDepthCount; ++d) {
        const std::size_t with = d + kDepthCount / 2;
        std::printf("  colour-step bytes with REP at %-10s %zu against %zu without: %.1f%% fewer\n",
                    kDepths[d].name, colourBytes[with], colourBytes[d],
                    100.0 * (1.0 - Ratio(colourBytes[with], colourBytes[d])));
    }
    std::printf(
        "  Windows console, %zu updates: cells written / cells changed at most %.2f (at most 1.5; the\n"
        "    bounding rectangle: %.2f), %zu cells for %zu changed (bounding: %zu), at most %d rectangles\n",
        figures.windowsSteps, figures.windowsLargest, figures.windowsBoundingLargest, figures.windowsCells,
        figures.windowsChanged, figures.windowsBoundingCells, figures.windowsMostRectangles);
    std::printf("  first frame in true colour / curses' first frame at 256 colours (at most 1.2):");
    for (std::size_t i = 0; i < firstToCurses256.size(); ++i)
        std::printf(" %s %.2f", layouts[i].name, firstToCurses256[i]);
    std::printf("\n");
    std::printf("Not counted on either side: the terminal set-up before the first frame (curses: %zu bytes).\n",
                cursesSetup);
    if (cursesFailed) std::printf("note: a curses run could not start (terminfo or colours missing)\n");
    if (overflow) std::printf("note: an update overflowed the output buffer; its byte count is cut short\n");
    return figures;
}

namespace {

// ---------------------------------------------------------------------------
// CPU time and instructions of one key.

std::vector<Key> SelectSlot(const ColourSet& colours, unsigned slot) {
    const unsigned count = ValueCount(colours.variant);
    // The keys that lead from the first work area to slot. The last area is reached by one Page
    // Up, which counts on the editor going round from the first area to the last; the others take
    // slot - 1 Page Downs. Of 9 areas, slot 4 takes three Page Downs, slot 9 one Page Up and slot
    // 1 no key. For slot 2 one Page Down is just as short.
    if (slot == count && slot > 2) return {kPageUp};
    return std::vector<Key>(slot - 1, kPageDown);
}

// CPU time of one key, the best of three runs, less the entry and exit.
double MicrosecondsPerKey(const ColourSet& colours, const Depth& depth, const std::vector<Key>& prefix, Key key,
                          long count) {
    double best = 0;
    for (int i = 0; i < 3; ++i) {
        // The same session without and with the repeated key: the difference drops the entry, the
        // prefix keys and the closing Esc. With 0.002 s without and 0.052 s with 10000 keys, that
        // is 5 microseconds a key. count must not be 0.
        const double base = RunTintLab(colours, depth, prefix, key, 0, false).cpuSeconds;
        const double all = RunTintLab(colours, depth, prefix, key, count, false).cpuSeconds;
        const double perKey = (all - base) / static_cast<double>(count) * 1e6;
        // best starts at 0, which hardly any time could beat, so the first round is taken as it
        // is.
        if (i == 0 || perKey < best) best = perKey;
    }
    return best;
}

struct KeyName {
    const char* name;
    Key key;
};
// BenchKeys passes these names to the child process and RunKeys finds the key by them, so both
// must go by this table.
constexpr KeyName kKeyNames[] = {{"Right", kRight}, {"Down", kDown}, {"PgDn", kPageDown}};

// Keys per count under callgrind: a whole turn of a colour, 16 keys, ten times.
constexpr long kCountedKeys = 160;

// Measures each work area in two ways: the CPU time by sessions in this process, the instructions
// by running this program again under callgrind with the arguments that RunKeys takes. Only true
// colour is measured, the first row of the depths.
void BenchKeys(const Options& options, Measured& measured) {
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
            // Below 0 means not counted yet. The run without repeats is the same whichever key is
            // named, so one count serves all three keys of the area; while it is still below 0,
            // the next key tries again.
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
                // Takes off what start-up, the way to the area and the exit cost: 8000000
                // instructions with the keys and 1600000 without leave 6400000 / 160 = 40000 a
                // key. If either count is missing the result is -1, which is printed as it is and
                // cannot raise the worst values, as they start at 0.
                const long long perKey = base > 0 && all > 0 ? (all - base) / kCountedKeys : -1;
                std::printf(" %11lld", perKey);
                // Of the three keys only Page Down moves to another area; Right and Down both
                // count as colour keys.
                long long& worst = k.key.second == kPageDown.second ? worstPaging : worstColour;
                worst = std::max(worst, perKey);
            }
            std::printf("\n");
        }
    }
    // Without callgrind the members of measured keep the values they came with, rather than a 0
    // that would pass for a result.
    if (callgrind) {
        measured.colourKeyInstructions = worstColour;
        measured.pagingKeyInstructions = worstPaging;
        std::printf(
            "most instructions: a colour key %lld (target: at most 80000), a paging key %lld (at most 30000)\n",
            worstColour, worstPaging);
    }
}

}  // namespace

void BenchFrames(const Options& options, Measured& measured) {
    measured.frames = BenchBytes(true);
    // BenchKeys may start other processes. With the buffer emptied first, their output cannot come
    // before the table, and a forked child cannot hold a second copy of it.
    std::fflush(stdout);
    BenchKeys(options, measured);
}

// The session that BenchKeys has counted from outside: it goes to the work area, sends the key
// count times and records nothing. The names must match the tables exactly. Returns 0 after the
// run, or 2 for an unknown name or a slot out of range.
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
        // Checked before SelectSlot, where a slot of 0 would make slot - 1 wrap round to a huge
        // number of Page Downs.
        if (slot < 1 || slot > ValueCount(layout.colours.variant)) return 2;
        RunTintLab(layout.colours, *depth, SelectSlot(layout.colours, slot), key->key, count, false);
        return 0;
    }
    return 2;
}

}  // namespace tintlab::bench
