// Entry point of tintlab-os2 and tintlab-dos: the program on the user's
// terminal or Windows console.
#include "console/SystemConsole.h"
#include "driver/Driver.h"

int main(int argc, char** argv) {
    tintlab::SystemConsole console(tintlab::kPlatform);
    tintlab::UseConsole(console);
    const int status = tintlab::RunTintLab(argc, argv);
    // Output that was lost, or modes that could not be put back, fail the run.
    if (!console.Finish() && status == 0) return 1;
    return status;
}
