// FONTSHT.EXE: every glyph of the display's font once, white on black, 64 to
// a row on rows 1-4 (glyph n at column n % 64 + 1, row n / 64 + 1); a key ends
// it. The font fixture of the DOS tests is read from a screenshot of it.
#include <cstdint>

#include "runtime/dos/Dos.h"

int main(int, char**) {
    using namespace tintlab::dos;
    Registers r;
    r.ax = 0x0003;  // 80x25 colour text, cleared
    Interrupt<0x10>(r);
    for (int n = 0; n < 256; ++n) {
        const auto offset = static_cast<std::uint16_t>(2 * ((n / 64) * 80 + n % 64));
        PokeWord(0xB800, offset, static_cast<std::uint16_t>(0x0F00 | n));
    }
    r = Registers{};
    r.ax = 0x0100;
    r.cx = 0x2000;  // no cursor over the sheet
    Interrupt<0x10>(r);
    r = Registers{};
    Interrupt<0x16>(r);
    r = Registers{};
    r.ax = 0x0003;
    Interrupt<0x10>(r);
    return 0;
}
