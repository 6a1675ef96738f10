// Runs a build of tintlab-picture to its end, as a user runs it: in a
// scratch directory, standard input from /dev/null, standard output and
// error into files there (read back and removed, so that the caller's
// listing leaves them out), and the pictures' date fixed.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace tintlab {

inline constexpr const char* kPictureDate = "1798200000";  // 2026-12-25

struct Outcome {
    int status = -1;  // the exit status, or -1 for a signal
    std::string out, err;
};

// argv[0] is the program's path. environment: "NAME=value" to set, "NAME"
// to unset. inChild runs in the child just before the program starts.
inline Outcome RunPictureProgram(const TempDirectory& dir, const std::vector<std::string>& argv,
                                 const std::vector<std::string>& environment = {},
                                 const std::function<void()>& inChild = {}) {
    const std::string out = dir / ".stdout", err = dir / ".stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        if (o < 0 || e < 0 || in < 0 || chdir(dir.Path().c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        setenv("SOURCE_DATE_EPOCH", kPictureDate, 1);
        for (const std::string& setting : environment) {
            const auto equals = setting.find('=');
            if (equals == std::string::npos) {
                unsetenv(setting.c_str());
            } else {
                setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1);
            }
        }
        if (inChild) inChild();
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    Outcome run;
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    run.status = pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    unlink(out.c_str());
    unlink(err.c_str());
    return run;
}

}  // namespace tintlab
