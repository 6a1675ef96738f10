// tintlab-apply: the Colors statement of one configuration file put into
// another, every other byte of that one kept.
#pragma once

#include <cstdio>

namespace tintlab {

// The whole run: the arguments (argv[0] the program's name), what it says
// on out and err, and the exit status: 0 done (also where nothing
// changed), 1 on any error, 2 on bad usage.
int RunApply(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace tintlab
