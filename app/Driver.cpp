#include "app/Driver.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/Arguments.h"
#include "app/StatementScreen.h"
#include "app/Usage.h"
#include "base/EscapedText.h"
#include "colours/ColourSet.h"
#include "colours/ConfigFile.h"
#include "console/Console.h"
#include "editor/Editor.h"

namespace tintlab {

int RunTintLab(Console& console, int argc, char** argv) {
    ColourSet colours = kBuiltInColours;
    const TargetProfile& profile = console.Profile();
    console.InitConsole();
    // Set again when the statement is shown, after the editor.
    const std::uint8_t startAttribute = console.GetAttribute();

    const ArgumentForm form = ExamineArguments(argc, argv, colours, profile);
    if (form == ArgumentForm::Help) {
        WriteUsage(console);
        // As cat does: text that could not be written is an error.
        if (const int error = console.OutputError(); error != 0) {
            std::fprintf(stderr, "%s: cannot write the usage text: %s\n", profile.programName,
                         std::strerror(error));
            return 1;
        }
        return 0;
    }
    // Whether the editor can run here is known before the configuration file
    // is read, which may take long or never end (a huge file, a FIFO).
    if (!console.CheckFullScreen()) return 1;
    if (form == ArgumentForm::ConfigFile) {
        const ConfigReading reading = ReadConfigFile(argv[1], colours);
        if (!reading.readable) {
            // A file that is not there is no set of colours to edit: say so and stop.
            char path[kEscapedTextSize];
            EscapeText(argv[1], path, sizeof path);
            char line[kEscapedTextSize + 160];
            std::snprintf(line, sizeof line,
                          "%s: cannot read configuration file \"%s\": %s (%s '-?' shows the usage)",
                          profile.programName, path, std::strerror(reading.error), profile.programName);
            WriteErrorLine(line);
            return 1;
        }
    }

    if (!console.BeginFullScreen()) return 1;
    EditColours(console, colours);
    console.EndFullScreen();
    return ShowStatement(console, colours, startAttribute);
}

}  // namespace tintlab
