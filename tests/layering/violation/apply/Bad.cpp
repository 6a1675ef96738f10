// tintlab-apply stands beside the picture program, not on it.
#include "app/StatementScreen.h"
#include "picture/Picture.h"
