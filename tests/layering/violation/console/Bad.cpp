// A file of the console's core that names a system and the layer beside it.
#include "colours/ColourSet.h"
#include "console/windows/WindowsConsole.h"
// The core may hold escape sequences and terminal headers.
#include <termios.h>
const char* kClear = "\x1b[2J";
