// Takes the VGA font from DOSBox itself, for the font fixture of the DOS
// tests (tests/fixtures/dos/vga-font.txt): runs FONTSHT.EXE (bash
// scripts/build-dos.sh --font-sheet) and writes each glyph's 16 rows of
// pixels as hex, one line a glyph.
//   dos_font_atlas BUILD-DOS-DIR > tests/fixtures/dos/vga-font.txt
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DosBoxSession.h"

int main(int argc, char** argv) {
    using namespace tintlab::e2e;
    if (argc != 2) {
        std::fprintf(stderr, "usage: dos_font_atlas BUILD-DOS-DIR\n");
        return 2;
    }
    char scratch[] = "/tmp/tintlab-font-XXXXXX";
    if (mkdtemp(scratch) == nullptr) return 1;
    std::filesystem::copy_file(std::string(argv[1]) + "/FONTSHT.EXE", std::string(scratch) + "/FONTSHT.EXE");
    const Font none{};
    DosBoxSession session(scratch, {"FONTSHT.EXE"}, none);
    const Rgb white{0xFF, 0xFF, 0xFF};
    const Rgb black{};
    // The sheet is there when the full block (219) is white and the row
    // below the sheet is black.
    const bool shown = session.Started() && session.WaitFor([&](const DosScreen& s) {
        if (!s.Valid()) return false;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                if (!(s.Pixel((219 % 64) * 8 + x, (219 / 64) * 16 + y) == white)) return false;
        for (int x = 0; x < 640; ++x)
            if (!(s.Pixel(x, 4 * 16 + 8) == black)) return false;
        return true;
    });
    if (!shown) {
        std::fprintf(stderr, "dos_font_atlas: no font sheet: %s\n", session.Failure().c_str());
        return 1;
    }
    const DosScreen& s = session.Last();
    for (int n = 0; n < 256; ++n) {
        for (int y = 0; y < 16; ++y) {
            unsigned bits = 0;
            for (int x = 0; x < 8; ++x)
                if (s.Pixel((n % 64) * 8 + x, (n / 64) * 16 + y) == white) bits |= 0x80u >> x;
            std::printf("%02X", bits);
        }
        std::printf("\n");
    }
    session.Key("space");
    std::filesystem::remove_all(scratch);
    return 0;
}
