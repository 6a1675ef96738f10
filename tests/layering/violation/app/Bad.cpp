// An app file that names a system's console and a layer above its own.
#include "console/unix/Tty.h"
#include "picture/Picture.h"
