#include "driver/Driver.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/Console.h"
#include "driver/Arguments.h"
#include "driver/ColourSet.h"
#include "driver/ConfigFile.h"
#include "driver/ShowPath.h"
#include "driver/StatementOutput.h"
#include "driver/Usage.h"
#include "editor/Editor.h"

namespace tintlab {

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
            char path[kShownPathSize];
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
