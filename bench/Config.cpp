// Configuration reading: a large file without a Colors statement, read by
// the program's reader and counted by wc -l in the same run.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/Bench.h"
#include "colours/ColourSet.h"
#include "colours/ConfigFile.h"

namespace tintlab::bench {
namespace {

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

// Wall seconds of `wc -l path`, its output thrown away; negative where it
// did not run.
double WcSeconds(const std::string& path) {
    std::string program = "wc";
    std::string flag = "-l";
    std::string file = path;
    char* argv[] = {program.data(), flag.data(), file.data(), nullptr};
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execvp(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const double seconds = SecondsSince(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

}  // namespace

int ReadConfigOnce(const char* path) {
    ColourSet colours = kBuiltInColours;
    const ConfigReading reading = ReadConfigFile(path, colours);
    return reading.readable ? 0 : 1;
}

void BenchConfig(const Options& options, Measured& measured) {
    const long long bytes = options.configMegabytes * 1000000LL;
    std::printf(
        "\n== Configuration reading: ReadConfigFile on %ld MB without a Colors statement, beside wc -l\n\n",
        options.configMegabytes);
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tintlab-bench-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
        std::printf("cannot make a temporary directory: %s\n", std::strerror(errno));
        return;
    }
    const std::string path = dir + "/Binkley.Cfg";
    const std::string small = dir + "/Small.Cfg";
    const std::string empty = dir + "/Empty.Cfg";
    if (!WriteFillerFile(path.c_str(), bytes) || !WriteFillerFile(small.c_str(), 8000000) ||
        !WriteFillerFile(empty.c_str(), 0)) {
        std::printf("cannot write the files in %s: %s\n", dir.c_str(), std::strerror(errno));
    } else {
        struct stat info {};
        stat(path.c_str(), &info);
        const double megabytes = static_cast<double>(info.st_size) / 1e6;
        std::printf("file: %.1f MB in lines of 60 characters and CR LF (read from the page cache; the first\n",
                    megabytes);
        std::printf("run of each warms it)\n");
        std::printf("%4s | %8s %8s %8s | %8s | %8s | %s\n", "run", "wall s", "CPU s", "MB/s", "wc -l s", "ratio",
                    "result");
        const long rssBefore = OwnMaxRssKb();
        double bestReader = -1;
        double bestWc = -1;
        for (int run = 1; run <= 4; ++run) {
            ColourSet colours = kBuiltInColours;
            const auto start = Clock::now();
            const double cpuStart = CpuSeconds();
            const ConfigReading reading = ReadConfigFile(path.c_str(), colours);
            const double cpu = CpuSeconds() - cpuStart;
            const double wall = SecondsSince(start);
            const double wc = WcSeconds(path);
            const char* result = !reading.readable  ? "not readable"
                                 : reading.accepted ? "statement found (unexpected)"
                                                    : "no statement";
            std::printf("%4d | %8.3f %8.3f %8.1f | %8.3f | %8.2f | %s\n", run, wall, cpu, megabytes / wall, wc,
                        wc > 0 ? wall / wc : 0.0, result);
            if (run == 1) continue;
            if (bestReader < 0 || wall < bestReader) bestReader = wall;
            if (wc > 0 && (bestWc < 0 || wc < bestWc)) bestWc = wc;
        }
        if (bestWc > 0) {
            measured.configToWc = bestReader / bestWc;
            std::printf("best of runs 2-4: reader %.3f s, wc -l %.3f s: ratio %.2f (target: at most 2)\n",
                        bestReader, bestWc, bestReader / bestWc);
        }
        const long rssAfter = OwnMaxRssKb();
        std::printf("peak RSS (ru_maxrss): %ld kB before, %ld kB after: growth %ld kB\n", rssBefore, rssAfter,
                    rssAfter - rssBefore);
        if (options.callgrind && HaveCallgrind()) {
            const long long full = CallgrindInstructions({options.self, "--read-config", small}, {});
            const long long none = CallgrindInstructions({options.self, "--read-config", empty}, {});
            struct stat smallInfo {};
            stat(small.c_str(), &smallInfo);
            if (full > 0 && none > 0 && smallInfo.st_size > 0) {
                measured.configInstructionsPerByte =
                    static_cast<double>(full - none) / static_cast<double>(smallInfo.st_size);
                std::printf("instructions per byte (callgrind, %.1f MB file less an empty one): %.2f\n",
                            static_cast<double>(smallInfo.st_size) / 1e6,
                            static_cast<double>(full - none) / static_cast<double>(smallInfo.st_size));
            }
        }
    }
    std::remove(path.c_str());
    std::remove(small.c_str());
    std::remove(empty.c_str());
    rmdir(dir.c_str());
}

}  // namespace tintlab::bench
