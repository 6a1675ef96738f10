// A driver file that reaches the terminal itself: the layering check must refuse it.
#include <termios.h>

const char* kClear = "\x1b[2J";

void Show(void* console) { WriteConsoleOutputW(console, nullptr, {}, {}, nullptr); }
