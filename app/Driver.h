// The program's steps from the command line to the end of the run.
#pragma once

namespace tintlab {

// Runs TintLab on the installed console; returns the exit status.
int RunTintLab(int argc, char** argv);

}  // namespace tintlab
