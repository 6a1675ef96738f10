#include "driver/Driver.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/Console.h"
#include "driver/Arguments.h"
#include "driver/ColourSet.h"
#include "driver/ConfigFile.h"
#include "driver/StatementOutput.h"
#include "driver/Usage.h"
#include "editor/Editor.h"

namespace tintlab {

namespace {

// A path as the one line on stderr shows it: control characters written as
// \xNN, so that no byte of it can move the cursor or change the terminal,
// and a very long one cut short.
void ShowPath(const char* path, char* shown, std::size_t size) {
    constexpr std::size_t kLongest = 200;
    std::size_t n = 0;
    std::size_t taken = 0;
    for (; path[taken] != '\0' && taken < kLongest && n + 5 < size; ++taken) {
        const auto byte = static_cast<unsigned char>(path[taken]);
        if (byte < 0x20 || byte == 0x7F) {
            n += static_cast<std::size_t>(std::snprintf(shown + n, size - n, "\\x%02X", byte));
        } else {
            shown[n++] = static_cast<char>(byte);
        }
    }
    if (path[taken] != '\0' && n + 4 < size) {
        std::memcpy(shown + n, "...", 3);
        n += 3;
    }
    shown[n] = '\0';
}

}  // namespace

int RunTintLab(int argc, char** argv) {
    ColourSet colours = kBuiltInColours;
    InitConsole();
    // Set again when the statement is shown, after the editor.
    const std::uint8_t startAttribute = GetAttribute();

    switch (ExamineArguments(argc, argv, colours, kPlatform)) {
    case ArgumentForm::Help:
        WriteUsage(kPlatform);
        return 0;
    case ArgumentForm::ConfigFile: {
        const ConfigReading reading = ReadConfigFile(argv[1], colours);
        if (!reading.readable) {
            // A file that is not there is no set of colours to edit: say so and stop.
            char path[4 * 200 + 4];
            ShowPath(argv[1], path, sizeof path);
            std::fprintf(stderr, "%s: cannot read configuration file \"%s\": %s (%s -? shows the usage)\n",
                         kPlatform.programName, path, std::strerror(reading.error), kPlatform.programName);
            return 1;
        }
        break;
    }
    default:
        break;
    }

    if (!BeginFullScreen()) return 1;
    EditColours(colours);
    EndFullScreen();
    return ShowStatement(colours, startAttribute);
}

}  // namespace tintlab
