// What the tests type into a ScriptedConsole and look for in its log.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>

#include "tests/support/ScriptedConsole.h"

namespace tintlab {

// Key-model bytes, for ScriptedConsole::Type: 0 and a scan code for an
// extended key, Keys({0, 72}) for Up.
inline std::string Keys(std::initializer_list<int> bytes) {
    std::string keys;
    for (const int b : bytes) keys += static_cast<char>(b);
    return keys;
}

// Whether the console's log holds the entry, "BeginFullScreen()" say.
inline bool Logged(const ScriptedConsole& console, const std::string& entry) {
    const auto& log = console.Log();
    return std::find(log.begin(), log.end(), entry) != log.end();
}

}  // namespace tintlab
