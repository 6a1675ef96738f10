// What the parts of the benchmark share: the options, time and memory
// readings, the pseudo-terminal reader and the instruction counts taken
// under callgrind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tintlab::bench {

struct Options {
    long keys = 10000;  // colour keys per CPU-time measurement
    int runs = 20;      // start-ups per program
    long configMegabytes = 100;
    bool callgrind = true;  // instruction counts, where valgrind is there
    const char* self = "";  // this program, for the runs under callgrind
    // The pages whose marked figure blocks this run writes (--figures).
    static constexpr int kMostFigureFiles = 4;
    const char* figureFiles[kMostFigureFiles] = {};
    int figureFileCount = 0;
};

using Clock = std::chrono::steady_clock;

double CpuSeconds();
double SecondsSince(Clock::time_point start);
long OwnMaxRssKb();
// A "Name:   1234 kB" line of /proc/<pid>/status; -1 where there is none.
long ProcStatusKb(const char* pid, const char* name);
double Median(std::vector<double> values);

// Reads a program's output from a pseudo-terminal's master side.
class PtyReader {
public:
    explicit PtyReader(int master) : master_(master) {}
    // Reads until the text has arrived (since the last wait), the terminal
    // closes or the time runs out.
    bool WaitFor(std::string_view text, double limitSeconds);
    // Reads until the terminal closes (the program has ended).
    bool WaitClosed(double limitSeconds);
    std::size_t Size() const { return seen_.size(); }

private:
    void Pump(int timeoutMs);

    int master_;
    std::string seen_;
    std::size_t searchFrom_ = 0;
    bool closed_ = false;
};

void SendAll(int fd, std::string_view bytes);

// Whether valgrind can be run here.
bool HaveCallgrind();
// The instructions (Ir) that a program run under callgrind takes, or -1.
// With a terminal text, the program runs in an 80x25 pseudo-terminal with the
// environment given, and the terminal is hung up once that text has arrived.
long long CallgrindInstructions(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                std::string_view terminalText = {});

// The byte figures of the editor's frames, per colour depth (without REP,
// then with it), for the summary and the guide's figures.
struct FrameFigures {
    static constexpr std::size_t kDepths = 6;
    const char* name[kDepths] = {};
    std::size_t steps[kDepths] = {};
    std::size_t overCurses[kDepths] = {};
    std::size_t overOptimum[kDepths] = {};  // over 1.05 x the optimum
    double largestToOptimum[kDepths] = {};
    double totalToOptimum[kDepths] = {};  // all steps' bytes / the optimum's
    double largestToCurses[kDepths] = {};
    double medianColourToCurses[kDepths] = {};
    std::size_t colourBytes[kDepths] = {};      // all Right, Left, Up and Down steps
    std::size_t firstFrameBytes[kDepths] = {};  // the three layouts' first frames
    std::size_t lastFirstFrame[kDepths] = {};   // XE-R5's first frame
    std::vector<double> firstToCurses256;
    // The Windows console's updates of the same frames (after the first).
    std::size_t windowsSteps = 0;
    double windowsLargest = 0;          // cells written / cells changed
    double windowsBoundingLargest = 0;  // the same for the bounding rectangle
    int windowsMostRectangles = 0;
    std::size_t windowsCells = 0;
    std::size_t windowsChanged = 0;
    std::size_t windowsBoundingCells = 0;
};
// Prints the byte table and its summary where asked; gives the figures.
FrameFigures BenchBytes(bool table);

// What one run measured, for the guide's figures; -1 where it did not.
struct Measured {
    double os2FirstFrameMs = -1;  // the median, fork to the status line
    double cursesFirstFrameMs = -1;
    std::size_t os2FrameBytes = 0;  // what tintlab-os2 sent up to its first frame
    long os2HwmKb = -1;
    double startupInstructions = -1;  // tintlab-os2 / tintlab_curses, exec to the first frame
    double configToWc = -1;           // reading a large Binkley.Cfg-like file / wc -l
    double configInstructionsPerByte = -1;
    double commentsToWc = -1;  // the same for a file of comment lines
    double commentsInstructionsPerByte = -1;
    double realisticToWc = -1;  // the same for shuffled realistic lines (no target)
    double realisticInstructionsPerByte = -1;
    long long colourKeyInstructions = -1;  // the most of any work area
    long long pagingKeyInstructions = -1;
    FrameFigures frames;
    const char* dosProgram = "build-dos/TINTLAB.EXE";  // whose size the guide gives
};

void BenchStartup(const Options& options, Measured& measured);
void BenchConfig(const Options& options, Measured& measured);
void BenchFrames(const Options& options, Measured& measured);

// The guide's figures: the blocks between their markers written from a run,
// or the byte figures, which are exact, checked against a fresh count.
bool WriteFigures(const char* const* paths, int count, const Measured& measured);
int CheckReadmeFigures(const char* path);
// The DOS program size in docs/dos.md against the program built.
int CheckReadmeDosSize(const char* path, const char* program);
// What callgrind counts: the editor on one layout and work area with count
// keys of one kind, and one reading of a configuration file.
int RunKeys(const char* layout, unsigned slot, const char* key, const char* mode, long count);
int ReadConfigOnce(const char* path);

}  // namespace tintlab::bench
