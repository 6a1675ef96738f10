// The command line of a Windows program in UTF-8. Windows gives the
// arguments in UTF-16; the programs take them in UTF-8 and open files by
// their UTF-16 names again. Through the ANSI code page a name such as
// 日本.cfg would arrive as ??.cfg: not the file, and a '?' that asks for the
// usage text.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tintlab {

class Utf8Arguments {
public:
    Utf8Arguments(int argc, wchar_t** wideArgv)
        : arguments_(static_cast<std::size_t>(argc)), argv_(static_cast<std::size_t>(argc) + 1, nullptr) {
        for (int i = 0; i < argc; ++i) {
            std::string& argument = arguments_[static_cast<std::size_t>(i)];
            const int size = WideCharToMultiByte(CP_UTF8, 0, wideArgv[i], -1, nullptr, 0, nullptr, nullptr);
            if (size > 1) {
                argument.resize(static_cast<std::size_t>(size));
                WideCharToMultiByte(CP_UTF8, 0, wideArgv[i], -1, argument.data(), size, nullptr, nullptr);
                argument.resize(static_cast<std::size_t>(size) - 1);
            }
            argv_[static_cast<std::size_t>(i)] = argument.data();
        }
    }
    Utf8Arguments(const Utf8Arguments&) = delete;
    Utf8Arguments& operator=(const Utf8Arguments&) = delete;

    // argv as main() has it, ending in a null pointer.
    char** Argv() { return argv_.data(); }

private:
    std::vector<std::string> arguments_;
    std::vector<char*> argv_;
};

}  // namespace tintlab
