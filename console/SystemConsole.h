// The console of the system that the program is built for: the Unix
// terminal, the Windows console, the DOS screen or the web page. Each takes
// the target profile, shows the screen model and gives the console back in
// Finish (or its destructor). The only file outside a system's folder that
// names one.
#pragma once

#if defined(TINTLAB_NATIVE_DOS)
#include "console/dos/DosConsole.h"
namespace tintlab {
using SystemConsole = DosConsole;
}
#elif defined(__EMSCRIPTEN__)
#include "console/web/WebConsole.h"
namespace tintlab {
using SystemConsole = WebConsole;
}
#elif defined(_WIN32)
#include "console/windows/WindowsConsole.h"
namespace tintlab {
using SystemConsole = WindowsConsole;
}
#else
#include "console/unix/TerminalConsole.h"
namespace tintlab {
using SystemConsole = TerminalConsole;
}
#endif
