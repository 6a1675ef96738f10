// The program's steps from the command line to the end of the run.
#pragma once

#include "console/Console.h"

namespace tintlab {

// Runs TintLab on the console; returns the exit status.
int RunTintLab(Console& console, int argc, char** argv);

}  // namespace tintlab
