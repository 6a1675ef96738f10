// The console of the system that the program is built for: the Unix
// terminal, the Windows console or the DOS screen. Both take the platform profile, show the
// screen model and give the console back in Finish (or their destructor).
#pragma once

#if defined(TINTLAB_NATIVE_DOS)
#include "console/dos/DosConsole.h"
namespace tintlab {
using SystemConsole = DosConsole;
}
#elif defined(_WIN32)
#include "console/WindowsConsole.h"
namespace tintlab {
using SystemConsole = WindowsConsole;
}
#else
#include "console/TerminalConsole.h"
namespace tintlab {
using SystemConsole = TerminalConsole;
}
#endif
