// A small Windows program that draws through the Windows console and then
// crashes, for the tests that run it under Wine: it writes a line, draws
// full screen, and at the key '!' writes through a null pointer.
#include "console/Console.h"
#include "console/windows/WindowsConsole.h"

using namespace tintlab;

int main() {
    WindowsConsole console(kTargetProfile);
    UseConsole(console);
    InitConsole();
    WriteText("before the editor");
    WriteText(kTargetProfile.lineBreak);
    if (!BeginFullScreen()) return 1;
    HideCursor();
    SetAttribute(0x1E);
    ClearScreen();
    GotoXY(1, 1);
    WriteText("full screen");
    while (ReadKey() != '!') {
    }
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
