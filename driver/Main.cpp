// Entry point of tintlab-os2 and tintlab-dos: the program on the user's
// terminal or Windows console.
#include "console/SystemConsole.h"
#include "driver/Driver.h"

#if defined(_WIN32)
#include <windows.h>

#include <string>
#include <vector>
#endif

namespace {

int Run(int argc, char** argv) {
    tintlab::SystemConsole console(tintlab::kPlatform);
    tintlab::UseConsole(console);
    const int status = tintlab::RunTintLab(argc, argv);
    // Output that was lost, or modes that could not be put back, fail the run.
    if (!console.Finish() && status == 0) return 1;
    return status;
}

}  // namespace

#if defined(_WIN32)
// Windows gives the arguments in UTF-16; the program takes them in UTF-8 and
// opens files by their UTF-16 names again. Through the ANSI code page a
// name such as 日本.cfg would arrive as ??.cfg: not the file, and a '?' that
// asks for the usage text.
int wmain(int argc, wchar_t** wideArgv) {
    std::vector<std::string> arguments(static_cast<std::size_t>(argc));
    std::vector<char*> argv(static_cast<std::size_t>(argc) + 1, nullptr);
    for (int i = 0; i < argc; ++i) {
        std::string& argument = arguments[static_cast<std::size_t>(i)];
        const int size = WideCharToMultiByte(CP_UTF8, 0, wideArgv[i], -1, nullptr, 0, nullptr, nullptr);
        if (size > 1) {
            argument.resize(static_cast<std::size_t>(size));
            WideCharToMultiByte(CP_UTF8, 0, wideArgv[i], -1, argument.data(), size, nullptr, nullptr);
            argument.resize(static_cast<std::size_t>(size) - 1);
        }
        argv[static_cast<std::size_t>(i)] = argument.data();
    }
    return Run(argc, argv.data());
}
#else
int main(int argc, char** argv) { return Run(argc, argv); }
#endif
