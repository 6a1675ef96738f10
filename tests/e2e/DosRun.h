// The DOS program's runs in DOSBox: a scratch directory with the program in
// it, mounted as C:, the VGA font that reads the screenshots, and the
// command line that starts the program.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "DosBoxSession.h"
#include "tests/support/TestFiles.h"

namespace tintlab::e2e {

inline const Font& VgaFont() {
    static const Font font = ReadFont(std::string(TINTLAB_FIXTURES) + "/dos/vga-font.txt");
    return font;
}

struct DosDirectory {
    TempDirectory directory;
    DosDirectory() { std::filesystem::copy_file(TINTLAB_DOS_PROGRAM, directory / "TINTLAB.EXE"); }
    std::string operator/(const std::string& name) const { return directory / name; }
};

inline std::string Command(const std::vector<std::string>& args) {
    std::string line = "TINTLAB.EXE";
    for (const auto& a : args) line += " " + a;
    return line;
}

}  // namespace tintlab::e2e
