// tintlab-apply stands beside the picture program, not on it.
#include "picture/Picture.h"
#include "app/StatementScreen.h"
