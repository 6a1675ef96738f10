// A colours file that reaches the terminal itself and includes the editor.
#include <termios.h>
#include "editor/Editor.h"
const char* kClear = "\x1b[2J";

void Show(void* console) { WriteConsoleOutputW(console, nullptr, {}, {}, nullptr); }
