// A file of the ground floor that stands on the console and reaches the
// terminal.
#include <sys/ioctl.h>
#include "console/Screen.h"
