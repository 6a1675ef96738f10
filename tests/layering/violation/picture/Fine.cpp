// The picture program may use every layer below it.
#include "app/Arguments.h"
#include "console/ScreenConsole.h"
