// The programs under test, for tests that run each of them, and the
// ways of starting one and reading its screen: the Unix programs in a
// pseudo-terminal, the Windows programs under Wine in one, the DOS program
// in DOSBox. A test binary holds the programs of one way (the Windows one
// is built with TINTLAB_WINE, the DOSBox one with TINTLAB_DOSBOX).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "PtySession.h"
#include "tests/support/WineDebug.h"

namespace tintlab::e2e {

enum class Way {
    Terminal,  // the program itself on the pseudo-terminal
    Wine,      // Wine's console shows the program's console on it
    DosBox,    // the real-mode program in DOSBox, read from screenshots
    Browser,   // the WebAssembly program in the web page, in headless Chromium
};

struct Program {
    const char* name;
    const char* path;
    const char* demo;
    bool os2;  // slot width 32 bits, bit 7 a bright background
    Way way = Way::Terminal;
};

inline void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

#if defined(TINTLAB_DOSBOX)
inline const Program kPrograms[] = {
    {"tintlab-dos", TINTLAB_DOS_PROGRAM, "", false, Way::DosBox},
};
#elif defined(TINTLAB_WEB_PAGE)
inline const Program kPrograms[] = {
    {"tintlab-os2", TINTLAB_OS2_PROGRAM, "", true, Way::Browser},
    {"tintlab-dos", TINTLAB_DOS_PROGRAM, "", false, Way::Browser},
};
#else
#ifdef TINTLAB_WINE
inline constexpr Way kWay = Way::Wine;
#else
inline constexpr Way kWay = Way::Terminal;
#endif

inline const Program kPrograms[] = {
    {"tintlab-os2", TINTLAB_OS2_PROGRAM, TINTLAB_OS2_DEMO, true, kWay},
    {"tintlab-dos", TINTLAB_DOS_PROGRAM, TINTLAB_DOS_DEMO, false, kWay},
};
#endif

// The names of tests run for each program.
inline std::string ProgramLabel(const Program& program) { return program.os2 ? "Os2" : "Dos"; }
// The same, as INSTANTIATE_TEST_SUITE_P takes it.
inline std::string ProgramTestName(const ::testing::TestParamInfo<Program>& info) {
    return ProgramLabel(info.param);
}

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

#ifdef TINTLAB_WINE
inline constexpr char kWine[] = TINTLAB_WINE;
inline constexpr char kWinePrefix[] = TINTLAB_WINEPREFIX;
#else
inline constexpr char kWine[] = "";
inline constexpr char kWinePrefix[] = "";
#endif

// The program started its way, in the directory (empty: the current one).
inline SessionOptions Launch(const Program& program, std::vector<std::string> args, const std::string& directory) {
    SessionOptions options;
    if (program.way == Way::Wine) {
        options = Launch(kWine, {program.path});
        options.environment = {std::string("WINEPREFIX=") + kWinePrefix, kWineDebug, "DISPLAY"};
    } else {
        options = Launch(program.path);
    }
    for (auto& a : args) options.argv.push_back(std::move(a));
    options.directory = directory;
    return options;
}

// Whether the program and what runs it are there, and if not how to make them.
inline ::testing::AssertionResult Present(const Program& program) {
    struct stat st {};
    if (stat(program.path, &st) != 0) {
        return ::testing::AssertionFailure()
               << program.path << " is missing"
               << (program.way == Way::Wine ? ": bash scripts/build-windows.sh --tests" : "");
    }
    if (program.way == Way::Wine && stat((std::string(kWinePrefix) + "/system.reg").c_str(), &st) != 0) {
        return ::testing::AssertionFailure()
               << "no Wine prefix in " << kWinePrefix << ": bash scripts/build-windows.sh --tests";
    }
    return ::testing::AssertionSuccess();
}

// A test run for each program, which stops at once where it is missing.
class EachProgram : public ::testing::TestWithParam<Program> {
protected:
    void SetUp() override { ASSERT_TRUE(Present(GetParam())); }
};

// Wine's console has the terminal in raw mode only while the program waits
// for a key; what arrives in between is echoed by the terminal. So there a
// key is sent, as a user types, once the program waits for it.
inline void WaitForKeyWait(PtySession& s, const Program& program) {
    if (program.way != Way::Wine) return;
    s.WaitUntil([&] { return (s.Modes().c_lflag & ECHO) == 0 || !s.Running(); }, std::chrono::seconds(5));
}

inline void Type(PtySession& s, const Program& program, const std::string& bytes) {
    WaitForKeyWait(s, program);
    s.Send(bytes);
}

inline void Type(PtySession& s, const Program& program, EmulatorKey key) {
    WaitForKeyWait(s, program);
    s.Press(key);
}

// What the program wrote on standard error; under Wine without the lines
// that Wine itself gives on every start.
inline std::string ProgramStderr(PtySession& s, const Program& program) {
    return program.way == Way::Wine ? WithoutWineNoise(s.Stderr()) : s.Stderr();
}

// How a line ends on the program's standard error.
inline const char* LineEnd(const Program& program) { return program.way == Way::Wine ? "\r\n" : "\n"; }

}  // namespace tintlab::e2e
