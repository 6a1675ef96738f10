/*
 * Supplies the measuring tools that the benchmarks share: clocks and memory readings, a
 * pseudo-terminal reader with time limits, and instruction counts from callgrind. A count runs the
 * program in a child process, waits for it or for its screen text, and then takes the total from
 * the output file that callgrind leaves. Failures come back as -1 or false, so a caller can leave
 * out a figure and carry on.
 */
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/Bench.h"

namespace tintlab::bench {

// Counts the CPU time of this process alone; children such as wc are not in it.
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The peak since the process began, in kilobytes on Linux; it never falls, so only growth between
// two readings tells anything.
long OwnMaxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long ProcStatusKb(const char* pid, const char* name) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/status", pid);
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return -1;
    char line[256];
    long value = -1;
    const std::size_t nameLength = std::strlen(name);
    while (std::fgets(line, sizeof line, file) != nullptr) {
        // The colon must follow at once, or a name that is the beginning of a longer field name
        // would match that field.
        if (std::strncmp(line, name, nameLength) == 0 && line[nameLength] == ':') {
            value = std::strtol(line + nameLength + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(file);
    return value;
}

// Takes a copy because sorting reorders it. An even count gives the mean of the middle two: 1, 2,
// 4, 10 gives 3.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

bool PtyReader::WaitFor(std::string_view text, double limitSeconds) {
    const auto start = Clock::now();
    for (;;) {
        // Searched before the closed flag is looked at, so text that came in just before the
        // terminal closed still counts.
        if (seen_.find(text, searchFrom_) != std::string::npos) {
            searchFrom_ = seen_.size();
            return true;
        }
        if (closed_ || SecondsSince(start) > limitSeconds) return false;
        Pump(20);
    }
}

bool PtyReader::WaitClosed(double limitSeconds) {
    const auto start = Clock::now();
    while (!closed_ && SecondsSince(start) <= limitSeconds) Pump(20);
    return closed_;
}

void PtyReader::Pump(int timeoutMs) {
    pollfd fd{master_, POLLIN, 0};
    // A hang-up also makes poll return above 0, though only POLLIN is asked for; the read below
    // then finds the end. A timeout changes nothing, and the callers' loops check their limit.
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

void SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        // A full or interrupted descriptor is tried again at once; any other error drops the rest
        // without a report.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

namespace {

std::string FindValgrind() {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        // The last directory has no colon behind it, so npos is cut to the length. For "/a:/b" the
        // ends are 2 and 5, and start then becomes 6, which ends the loop.
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/valgrind";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// The total of a callgrind output file: its "summary:" or "totals:" line.
long long CallgrindTotal(const std::string& file) {
    std::FILE* in = std::fopen(file.c_str(), "r");
    if (in == nullptr) return -1;
    char line[512];
    long long total = -1;
    while (std::fgets(line, sizeof line, in) != nullptr) {
        if (std::strncmp(line, "summary:", 8) == 0) total = std::strtoll(line + 8, nullptr, 10);
        // The "totals:" line serves only while no total is known, whereas a "summary:" line
        // replaces whatever was found before.
        if (total < 0 && std::strncmp(line, "totals:", 7) == 0) total = std::strtoll(line + 7, nullptr, 10);
    }
    std::fclose(in);
    return total;
}

// Gives the raw wait status, or -1 on a timeout or error. Polling with WNOHANG is what makes the
// time limit possible.
int WaitChild(pid_t pid, double limitSeconds) {
    const auto start = Clock::now();
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0 && errno != EINTR) return -1;
        if (SecondsSince(start) > limitSeconds) {
            kill(pid, SIGKILL);
            // Waits without a limit, as SIGKILL cannot be ignored, so that no zombie is left
            // behind.
            waitpid(pid, &status, 0);
            return -1;
        }
        usleep(2000);
    }
}

}  // namespace

bool HaveCallgrind() { return !FindValgrind().empty(); }

long long CallgrindInstructions(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                std::string_view terminalText) {
    const std::string valgrind = FindValgrind();
    if (valgrind.empty()) return -1;
    const char* tmp = std::getenv("TMPDIR");
    char file[512];
    std::snprintf(file, sizeof file, "%s/tintlab-bench-callgrind-%d-XXXXXX",
                  tmp != nullptr && *tmp != '\0' ? tmp : "/tmp", static_cast<int>(getpid()));
    // Creates an empty file to reserve a unique name; callgrind writes to it by that name, so the
    // descriptor is not needed.
    const int fd = mkstemp(file);
    if (fd < 0) return -1;
    close(fd);

    // Everything the child needs is made before the fork.
    std::vector<std::string> args = {valgrind, "--tool=callgrind", "-q",
                                     std::string("--callgrind-out-file=") + file};
    args.insert(args.end(), argv.begin(), argv.end());
    std::vector<char*> cargs;
    // These pointers lead into the strings of args, which must not be changed or added to from
    // here until the exec.
    for (std::string& a : args) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    std::vector<std::string> environment = env;
    std::vector<char*> cenv;
    for (std::string& e : environment) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    int status = -1;
    if (terminalText.empty()) {
        const pid_t pid = fork();
        if (pid < 0) return -1;
        if (pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execve(cargs[0], cargs.data(), cenv.data());
            // Reached only if execve failed. _exit skips the stdio flush, which would write the
            // parent's buffered output a second time.
            _exit(127);
        }
        status = WaitChild(pid, 600);
    } else {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        int master = -1;
        const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid < 0) return -1;
        if (pid == 0) {
            execve(cargs[0], cargs.data(), cenv.data());
            _exit(127);
        }
        PtyReader reader(master);
        const bool shown = reader.WaitFor(terminalText, 120);
        // The terminal goes away, as a dropped line does: both programs end.
        close(master);
        status = WaitChild(pid, 120);
        // A run whose text never showed has not reached the point to be measured, so its count is
        // thrown away.
        if (!shown) status = -1;
    }
    // The program's own exit code does not matter here. If valgrind could not be started, the
    // reserved file is still empty and the total stays -1.
    const long long total = status == -1 ? -1 : CallgrindTotal(file);
    std::remove(file);
    return total;
}

}  // namespace tintlab::bench
