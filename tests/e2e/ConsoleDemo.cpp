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

void Text(Console& console) {
    console.WriteText("line one");
    console.WriteText(kTargetProfile.lineBreak);
    console.WriteText("line two");
}

int Full(Console& console) {
    if (!console.BeginFullScreen()) return 1;
    console.HideCursor();
    console.SetAttribute(0x1E);  // yellow on blue
    console.ClearScreen();
    console.GotoXY(1, 1);
    console.WriteText("\xDA\xC4\xC4\xBF box");
    console.SetAttribute(0x4F);  // white on red
    console.GotoXY(1, 2);
    console.WriteText("RED");
    console.SetAttribute(0x06);  // brown on black
    console.GotoXY(1, 3);
    console.WriteText("brown");
    console.SetAttribute(0x00);  // black on black
    console.GotoXY(1, 4);
    console.WriteText("hidden");
    console.SetAttribute(0x9A);  // bit 7: light green on blue, bright or blinking
    console.GotoXY(1, 5);
    console.WriteText("bit7");
    console.SetAttribute(0x07);
    console.GotoXY(1, 24);
    console.WriteText("keys:");
    char keys[80] = "keys:";
    for (;;) {
        const unsigned key = console.ReadKey();
        if (key == 27) break;
        char code[8];
        std::snprintf(code, sizeof code, " %u", key);
        if (std::strlen(keys) + std::strlen(code) >= 79) std::strcpy(keys, "keys:");
        std::strcat(keys, code);
        console.GotoXY(1, 24);
        console.WriteText(keys);
    }
    console.ShowNormalCursor();
    console.EndFullScreen();
    console.SetAttribute(console.GetAttribute());
    console.ClearScreen();
    console.GotoXY(1, 1);
    console.WriteText("bye");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    TerminalConsole console(kTargetProfile);
    console.InitConsole();
    const int status = argc > 1 && std::strcmp(argv[1], "full") == 0 ? Full(console) : (Text(console), 0);
    console.Finish();
    return status;
}
