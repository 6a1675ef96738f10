// Entry point of tintlab-os2 and tintlab-dos: the program on the system's
// console (a Unix terminal, the Windows console, the DOS screen or the web
// page).
#include "app/Driver.h"
#include "console/SystemConsole.h"

#if defined(_WIN32)
#include "base/Utf8Arguments.h"
#endif

namespace {

int Run(int argc, char** argv) {
    tintlab::SystemConsole console(tintlab::kTargetProfile);
    const int status = tintlab::RunTintLab(console, argc, argv);
    // Output that was lost, or modes that could not be put back, fail the run.
    if (!console.Finish() && status == 0) return 1;
    return status;
}

}  // namespace

#if defined(_WIN32)
int wmain(int argc, wchar_t** wideArgv) {
    tintlab::Utf8Arguments arguments(argc, wideArgv);
    return Run(argc, arguments.Argv());
}
#else
int main(int argc, char** argv) { return Run(argc, argv); }
#endif
