// An editor file that includes the run above it.
#include "app/Driver.h"
