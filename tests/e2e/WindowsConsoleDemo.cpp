// A small Windows program that draws through the Windows console and then
// crashes, for the tests that run it under Wine: it writes a line, draws
// full screen, and at the key '!' writes through a null pointer.
#include "console/Console.h"
#include "console/windows/WindowsConsole.h"

using namespace tintlab;

int main() {
    WindowsConsole console(kTargetProfile);
    console.InitConsole();
    console.WriteText("before the editor");
    console.WriteText(kTargetProfile.lineBreak);
    if (!console.BeginFullScreen()) return 1;
    console.HideCursor();
    console.SetAttribute(0x1E);
    console.ClearScreen();
    console.GotoXY(1, 1);
    console.WriteText("full screen");
    while (console.ReadKey() != '!') {
    }
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
