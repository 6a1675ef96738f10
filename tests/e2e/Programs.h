// The two programs under test, for tests that run each of them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "PtySession.h"

namespace tintlab::e2e {

struct Program {
    const char* name;
    const char* path;
    const char* demo;
    bool os2;  // slot width 32 bits, bit 7 a bright background
};

inline void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

inline const Program kPrograms[] = {
    {"tintlab-os2", TINTLAB_OS2_PROGRAM, TINTLAB_OS2_DEMO, true},
    {"tintlab-dos", TINTLAB_DOS_PROGRAM, TINTLAB_DOS_DEMO, false},
};

// The VGA text-mode palette, by PC colour number.
inline constexpr Rgb kVga[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

inline SessionOptions Launch(const char* path, std::vector<std::string> args = {},
                             std::vector<std::string> environment = {}) {
    SessionOptions options;
    options.argv.push_back(path);
    for (auto& a : args) options.argv.push_back(std::move(a));
    options.environment = std::move(environment);
    return options;
}

}  // namespace tintlab::e2e
