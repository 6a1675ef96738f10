// How the tests run Wine: with its error lines on, so that a Wine that
// cannot start says why, and which of them every start prints without a
// display, to be left out where a test compares standard error.
#pragma once

#include <string>
#include <string_view>

namespace tintlab {

inline constexpr char kWineDebug[] = "WINEDEBUG=-all,err+all";

// Standard error without the error lines that Wine gives on every start
// without a display (its desktop process has no window driver, so no tray
// either; and where the prefix is made, OLE's marshalling). Each such line
// is "0044:err:channel:function text", a thread's number in front; every
// other line stays.
inline std::string WithoutWineNoise(std::string_view text) {
    static constexpr std::string_view kNoise[] = {
        ":err:winediag:nodrv_CreateWindow ",
        ":err:systray:initialize_systray ",
        ":err:ole:StdMarshalImpl_MarshalInterface ",
    };
    std::string kept;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
        text.remove_prefix(line.size());
        const std::size_t colon = line.find(':');
        bool noise = false;
        if (colon != std::string_view::npos && colon > 0 &&
            line.substr(0, colon).find_first_not_of("0123456789abcdef") == std::string_view::npos) {
            for (const std::string_view n : kNoise) noise = noise || line.substr(colon, n.size()) == n;
        }
        if (!noise) kept += line;
    }
    return kept;
}

}  // namespace tintlab
