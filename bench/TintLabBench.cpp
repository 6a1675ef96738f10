// TintLab benchmark: what the editor's screens cost on the terminal line,
// set against curses drawing the same frames and against the optimum of
// TintLab's own repertoire; the CPU time and instructions of a key; how soon
// the programs show their first screen in a pseudo-terminal, in how many
// instructions, and how much memory they take; and how fast a large
// configuration file is read beside wc -l. It prints figures and never fails
// on a slow machine.
//
//   tintlab_bench [--keys N] [--runs N] [--config-mb N] [--no-callgrind] [--readme FILE]
//   tintlab_bench --check-readme FILE
//   tintlab_bench --check-readme-dos FILE TINTLAB.EXE
//
// --keys: keys per CPU-time measurement (10000); --runs: start-ups per
// program (20); --config-mb: size of the configuration file (100 MB);
// --no-callgrind: no instruction counts (they need valgrind, and take a
// minute or so); --readme: writes this run's figures into the README's
// marked blocks. --check-readme: counts the byte figures again and fails
// where the README's differ; --check-readme-dos: the same for the DOS
// program's size, against the program built.
//
// Run by the benchmark itself under callgrind:
//   tintlab_bench --run-keys LAYOUT SLOT KEY DEPTH COUNT
//   tintlab_bench --read-config PATH
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "bench/Bench.h"

namespace tintlab::bench {
namespace {

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--no-callgrind") {
            options.callgrind = false;
            continue;
        }
        if (arg == "--readme" && i + 1 < argc) {
            options.readme = argv[++i];
            continue;
        }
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
    if (argc == 7 && std::string_view(argv[1]) == "--run-keys") {
        return RunKeys(argv[2], static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)), argv[4], argv[5],
                       std::strtol(argv[6], nullptr, 10));
    }
    if (argc == 3 && std::string_view(argv[1]) == "--read-config") return ReadConfigOnce(argv[2]);
    if (argc == 3 && std::string_view(argv[1]) == "--check-readme") return CheckReadmeFigures(argv[2]);
    if (argc == 4 && std::string_view(argv[1]) == "--check-readme-dos")
        return CheckReadmeDosSize(argv[2], argv[3]);

    Options options;
    // This program's own path, for the runs under callgrind.
    static char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) self[length] = '\0';
    options.self = length > 0 ? self : argv[0];
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--keys N] [--runs N] [--config-mb N] [--no-callgrind] [--readme FILE]\n"
                     "       %s --check-readme FILE\n"
                     "       %s --check-readme-dos FILE TINTLAB.EXE\n",
                     argv[0], argv[0], argv[0]);
        return 2;
    }
    std::printf("TintLab benchmark\n");
    std::fflush(stdout);
    // Start-up first, while this process is small: the children are forked from it.
    Measured measured;
    BenchStartup(options, measured);
    std::fflush(stdout);
    BenchConfig(options, measured);
    std::fflush(stdout);
    BenchFrames(options, measured);
    if (options.readme != nullptr && !WriteReadmeFigures(options.readme, measured)) return 1;
    return 0;
}
