// The last stage of a run: the finished statement on a cleared screen, and
// on request the statement saved into a file that the user names.
#pragma once

#include <cstdint>

#include "colours/ColourSet.h"
#include "colours/save/SaveFile.h"
#include "console/Console.h"

namespace tintlab {

// Shows the statement, asks whether to save it and saves it on yes. The
// attribute is the one noted at start. Returns the exit status: 0, or 1 when
// the user named a file and it was not written (an empty name gives up).
int ShowStatement(Console& console, const ColourSet& colours, std::uint8_t startAttribute);

// Says what became of a save of the named file, one line for each thing
// done or not done, through say: the lines that the statement screen shows
// below the name. A name in them is shown with its control characters as \xNN.
using SaveLineSink = void (*)(void* context, const char* line);
void DescribeSave(const char* name, const SaveReport& report, SaveLineSink say, void* context);

}  // namespace tintlab
