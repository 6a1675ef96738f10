// Configuration reading: three large files, read by the program's reader and
// counted by wc -l in the same run: one as a real Binkley.Cfg reads (keyword
// lines, many of them starting with C, comments and blank lines, the Colors
// statement last), one of comment lines only, and one of realistic lines in
// an order that does not repeat for megabytes.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>

#include "bench/Bench.h"
#include "colours/ColourSet.h"
#include "colours/ConfigFile.h"

namespace tintlab::bench {
namespace {

// The lines of a BinkleyTerm configuration as sysops write them: most begin
// with a keyword, many of those with C (some much like the statement's),
// between comments, blank lines and indented ones. None is a statement.
// clang-format off
constexpr const char* kBinkleyLines[] = {
    "; BinkleyTerm configuration of a small node",
    "System      The Example Board",
    "Sysop       Jane Operator",
    "Address     2:280/1234@fidonet",
    "",
    "Port        2",
    "Baud        38400",
    "Carrier     80",
    "CarrierMask 128",
    "Init        ATZ|~AT&C1&D2|",
    "Dial        ATDT",
    "CostFile    C:\\BINK\\COST.CFG",
    "CaptureFile C:\\BINK\\CAPTURE.LOG",
    "CallBack    0",
    "Colours     7 7 7",
    "ColorScheme Default",
    ";Colors     112 9 10 11 14 12 48 7",
    "  ; the mailer's paths",
    "Hold        C:\\BINK\\OUTBOUND\\",
    "NetFile     C:\\BINK\\INBOUND\\",
    "NodeList    C:\\NODELIST\\",
    "Downloads   C:\\FILES\\INBOUND\\",
    "StatusLog   C:\\BINK\\BINK.LOG",
    "LogLevel    4",
    "   ",
    "CurMudgeon",
    "Cursor      24 0",
    "ConnectTimeout 60",
    "Chat        C:\\BINK\\CHAT.EXE",
    "\tCheckPath  C:\\BINK\\",
    "Color       7",
    "cost        1 2 3",
    "Event       All 00:00 24:00",
    "Gong",
    "Unattended",
};
// clang-format on
constexpr const char kBinkleyTail[] = "Colors 112 9 10 11 14 12 48 7 7 7 7 7\r\n";

// A file of about bytes: the block of lines (each ending in CR LF, as a DOS
// text file has them) again and again, then the tail.
bool WriteRepeated(const char* path, long long bytes, const std::string& block, const char* tail) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    long long written = 0;
    bool ok = true;
    while (ok && !block.empty() && written + static_cast<long long>(block.size()) <= bytes) {
        ok = std::fwrite(block.data(), 1, block.size(), file) == block.size();
        written += static_cast<long long>(block.size());
    }
    ok = ok && std::fputs(tail, file) >= 0;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

std::string BinkleyBlock() {
    std::string lines;
    for (const char* line : kBinkleyLines) (lines += line) += "\r\n";
    std::string block;
    while (block.size() < 64 * 1024) block += lines;
    return block;
}

// A file as sysops' files are, in no order that repeats: keyword lines
// with values of their own, many of the keywords near "Colors" ("Color",
// "Colours", "ColorScheme", "Col..."), about 15% comments, blank lines and
// indented ones, lines ending in LF or in CR LF. Of 4 MB, so that no branch
// predictor learns it; made from a fixed seed, the same in every run.
std::string RealisticBlock() {
    constexpr const char* kKeywords[] = {
        "System",    "Sysop",       "Address",  "Port",        "Baud",       "Carrier",  "CarrierMask",
        "Init",      "Dial",        "Prefix",   "Hold",        "NetFile",    "NodeList", "Downloads",
        "StatusLog", "LogLevel",    "Event",    "Gong",        "Unattended", "Cursor",   "ConnectTimeout",
        "Chat",      "CheckPath",   "CostFile", "CaptureFile", "CallBack",   "Color",    "Colour",
        "Colours",   "ColorScheme", "Colorz",   "Colo",        "Col",        "Collect",  "Column",
        "ColdStart", "Colon",       "COLOUR",   "colour",      "Compress",   "Config",   "Cost",
        "Cache",     "Banner",      "Timeout",  "Mail"};
    constexpr const char* kWords[] = {"C:\\BINK\\", "ATZ",      "2:280/1234", "00:00", "24:00", "All", "7", "112",
                                      "38400",      "OUTBOUND", "Jane",       "Board", "On",    "Off", "-1"};
    std::mt19937 random(20270103);
    const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::string block;
    while (block.size() < 4 * 1024 * 1024) {
        const std::size_t kind = pick(100);
        std::string line;
        if (kind < 15) {
            line = pick(4) == 0 ? "  ; " : ";";
            const std::size_t length = 5 + pick(60);
            for (std::size_t i = 0; i < length; ++i) line += static_cast<char>(0x20 + pick(95));
        } else if (kind < 22) {
            line = pick(2) == 0 ? "" : std::string(1 + pick(6), ' ');
        } else {
            if (kind < 30) line = pick(2) == 0 ? std::string(1 + pick(8), ' ') : "\t";
            line += kKeywords[pick(std::size(kKeywords))];
            line += std::string(1 + pick(10), ' ');
            const std::size_t words = pick(5);
            for (std::size_t w = 0; w < words; ++w) {
                if (w > 0) line += ' ';
                line += kWords[pick(std::size(kWords))];
            }
        }
        block += line;
        block += pick(2) == 0 ? "\n" : "\r\n";
    }
    return block;
}

// Lines of 60 printable characters, each starting with a comment mark.
std::string CommentBlock() {
    std::string block;
    for (int l = 0; l < 1024; ++l) {
        block += ';';
        for (int i = 1; i < 60; ++i) block += static_cast<char>(0x20 + (l * 31 + i * 7) % 95);
        block += "\r\n";
    }
    return block;
}

constexpr int kRuns = 8;

struct ConfigKind {
    const char* name;  // the file's name
    const char* what;  // what its lines are
    std::string block;
    const char* tail;
    bool statement;  // whether the reader is to find one
    bool target;     // whether the ratio has one (at most 2)
    double* ratio;   // where the figures go
    double* instructions;
};

struct Timing {
    double wall = -1;  // negative where it did not run
    double cpu = -1;   // user and system
};

// The seconds of `wc -l path`, its output thrown away.
Timing WcSeconds(const std::string& path) {
    std::string program = "wc";
    std::string flag = "-l";
    std::string file = path;
    char* argv[] = {program.data(), flag.data(), file.data(), nullptr};
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execvp(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const double wall = SecondsSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
    };
    return {wall, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

// Readings beside wc -l: the first warms the page cache and is not counted,
// and the best of the others is taken, as the machine may be busy. Then the
// instructions per byte on a smaller file of the kind.
void BenchKind(const Options& options, const ConfigKind& kind, const std::string& dir, const std::string& empty) {
    const std::string path = dir + "/" + kind.name;
    const std::string small = dir + "/Small-" + kind.name;
    if (!WriteRepeated(path.c_str(), options.configMegabytes * 1000000LL, kind.block, kind.tail) ||
        !WriteRepeated(small.c_str(), 8000000, kind.block, kind.tail)) {
        std::printf("cannot write the files in %s: %s\n", dir.c_str(), std::strerror(errno));
        std::remove(path.c_str());
        std::remove(small.c_str());
        return;
    }
    struct stat info {};
    stat(path.c_str(), &info);
    const double megabytes = static_cast<double>(info.st_size) / 1e6;
    std::printf("\n%s: %.1f MB of %s\n", kind.name, megabytes, kind.what);
    std::printf("%4s | %8s %8s %8s | %8s %8s | %8s %8s | %s\n", "run", "wall s", "CPU s", "MB/s", "wc wall",
                "wc CPU", "wall x", "CPU x", "result");
    Timing best;
    Timing bestWc;
    const auto keepLeast = [](double& least, double value) {
        if (value > 0 && (least < 0 || value < least)) least = value;
    };
    for (int run = 1; run <= kRuns; ++run) {
        ColourSet colours = kBuiltInColours;
        const auto start = Clock::now();
        const double cpuStart = CpuSeconds();
        const ConfigReading reading = ReadConfigFile(path.c_str(), colours);
        const double cpu = CpuSeconds() - cpuStart;
        const double wall = SecondsSince(start);
        const Timing wc = WcSeconds(path);
        const char* result =
            !reading.readable ? "not readable"
            : reading.accepted != kind.statement
                ? (reading.accepted ? "statement found (unexpected)" : "no statement (unexpected)")
            : reading.accepted ? "statement found"
                               : "no statement";
        std::printf("%4d | %8.3f %8.3f %8.1f | %8.3f %8.3f | %8.2f %8.2f | %s\n", run, wall, cpu, megabytes / wall,
                    wc.wall, wc.cpu, wc.wall > 0 ? wall / wc.wall : 0.0, wc.cpu > 0 ? cpu / wc.cpu : 0.0, result);
        if (run == 1) continue;
        keepLeast(best.wall, wall);
        keepLeast(best.cpu, cpu);
        keepLeast(bestWc.wall, wc.wall);
        keepLeast(bestWc.cpu, wc.cpu);
    }
    if (bestWc.wall > 0 && bestWc.cpu > 0) {
        *kind.ratio = best.wall / bestWc.wall;
        std::printf(
            "best of runs 2-%d: reader %.3f s, wc -l %.3f s: ratio %.2f (%s); CPU %.3f s, "
            "%.3f s: %.2f\n",
            kRuns, best.wall, bestWc.wall, best.wall / bestWc.wall,
            kind.target ? "target: at most 2" : "no target", best.cpu, bestWc.cpu, best.cpu / bestWc.cpu);
    }
    if (options.callgrind && HaveCallgrind()) {
        const long long full = CallgrindInstructions({options.self, "--read-config", small}, {});
        const long long none = CallgrindInstructions({options.self, "--read-config", empty}, {});
        struct stat smallInfo {};
        stat(small.c_str(), &smallInfo);
        if (full > 0 && none > 0 && smallInfo.st_size > 0) {
            *kind.instructions = static_cast<double>(full - none) / static_cast<double>(smallInfo.st_size);
            std::printf("instructions per byte (callgrind, %.1f MB file less an empty one): %.2f\n",
                        static_cast<double>(smallInfo.st_size) / 1e6, *kind.instructions);
        }
    }
    std::remove(path.c_str());
    std::remove(small.c_str());
}

}  // namespace

int ReadConfigOnce(const char* path) {
    ColourSet colours = kBuiltInColours;
    const ConfigReading reading = ReadConfigFile(path, colours);
    return reading.readable ? 0 : 1;
}

void BenchConfig(const Options& options, Measured& measured) {
    std::printf("\n== Configuration reading: ReadConfigFile on three files of %ld MB, beside wc -l\n",
                options.configMegabytes);
    std::printf("(read from the page cache; the first run of each warms it)\n");
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tintlab-bench-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
        std::printf("cannot make a temporary directory: %s\n", std::strerror(errno));
        return;
    }
    const std::string empty = dir + "/Empty.Cfg";
    const ConfigKind kinds[] = {
        {"Binkley.Cfg", "keyword lines (many starting with C), comments and blank lines, Colors last",
         BinkleyBlock(), kBinkleyTail, true, true, &measured.configToWc, &measured.configInstructionsPerByte},
        {"Comments.Cfg", "comment lines of 60 characters", CommentBlock(), "", false, true, &measured.commentsToWc,
         &measured.commentsInstructionsPerByte},
        {"Realistic.Cfg",
         "shuffled realistic lines (a block of 4 MB, repeated): keywords (many near Colors), 15% comments, "
         "blank and indented lines, LF and CR LF, Colors last",
         RealisticBlock(), kBinkleyTail, true, false, &measured.realisticToWc,
         &measured.realisticInstructionsPerByte},
    };
    const long rssBefore = OwnMaxRssKb();
    if (!WriteRepeated(empty.c_str(), 0, "", "")) {
        std::printf("cannot write the files in %s: %s\n", dir.c_str(), std::strerror(errno));
    } else {
        for (const ConfigKind& kind : kinds) BenchKind(options, kind, dir, empty);
    }
    const long rssAfter = OwnMaxRssKb();
    std::printf("peak RSS (ru_maxrss): %ld kB before, %ld kB after: growth %ld kB\n", rssBefore, rssAfter,
                rssAfter - rssBefore);
    std::remove(empty.c_str());
    rmdir(dir.c_str());
}

}  // namespace tintlab::bench
