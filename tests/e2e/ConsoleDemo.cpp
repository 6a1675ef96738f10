// A small program that draws through the terminal console, for the tests
// that run it in a pseudo-terminal.
//   console_demo text   writes two lines of text and ends
//   console_demo full   draws a few cells full screen, shows the key codes
//                       read on row 24 until Esc, then writes "bye"
#include <cstdio>
#include <cstring>

#include "console/Console.h"
#include "console/unix/TerminalConsole.h"

using namespace tintlab;

namespace {

void Text() {
    WriteText("line one");
    WriteText(kTargetProfile.lineBreak);
    WriteText("line two");
}

int Full() {
    if (!BeginFullScreen()) return 1;
    HideCursor();
    SetAttribute(0x1E);  // yellow on blue
    ClearScreen();
    GotoXY(1, 1);
    WriteText("\xDA\xC4\xC4\xBF box");
    SetAttribute(0x4F);  // white on red
    GotoXY(1, 2);
    WriteText("RED");
    SetAttribute(0x06);  // brown on black
    GotoXY(1, 3);
    WriteText("brown");
    SetAttribute(0x00);  // black on black
    GotoXY(1, 4);
    WriteText("hidden");
    SetAttribute(0x9A);  // bit 7: light green on blue, bright or blinking
    GotoXY(1, 5);
    WriteText("bit7");
    SetAttribute(0x07);
    GotoXY(1, 24);
    WriteText("keys:");
    char keys[80] = "keys:";
    for (;;) {
        const unsigned key = ReadKey();
        if (key == 27) break;
        char code[8];
        std::snprintf(code, sizeof code, " %u", key);
        if (std::strlen(keys) + std::strlen(code) >= 79) std::strcpy(keys, "keys:");
        std::strcat(keys, code);
        GotoXY(1, 24);
        WriteText(keys);
    }
    ShowNormalCursor();
    EndFullScreen();
    SetAttribute(GetAttribute());
    ClearScreen();
    GotoXY(1, 1);
    WriteText("bye");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    TerminalConsole console(kTargetProfile);
    UseConsole(console);
    InitConsole();
    const int status = argc > 1 && std::strcmp(argv[1], "full") == 0 ? Full() : (Text(), 0);
    console.Finish();
    return status;
}
