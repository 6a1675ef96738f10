// tintlab-apply: puts the Colors statement of one configuration file (one
// that TintLab saved, or another) into Binkley.Cfg itself.
#include <cstdio>

#include "apply/Apply.h"

#if defined(_WIN32)
#include "base/Utf8Arguments.h"

int wmain(int argc, wchar_t** wideArgv) {
    tintlab::Utf8Arguments arguments(argc, wideArgv);
    return tintlab::RunApply(argc, arguments.Argv(), stdout, stderr);
}
#else
int main(int argc, char** argv) { return tintlab::RunApply(argc, argv, stdout, stderr); }
#endif
