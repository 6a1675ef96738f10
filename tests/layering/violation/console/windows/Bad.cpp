// The Windows console built on the Unix terminal's files.
#include "console/unix/Tty.h"
#include "console/windows/WindowsDecisions.h"
