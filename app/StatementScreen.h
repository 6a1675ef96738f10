// The last stage of a run: the finished statement on a cleared screen, and
// on request the statement saved into a file that the user names.
#pragma once

#include <cstdint>

#include "colours/ColourSet.h"
#include "console/Console.h"

namespace tintlab {

// Shows the statement, asks whether to save it and saves it on yes. The
// attribute is the one noted at start. Returns the exit status: 0, or 1 when
// the user named a file and it was not written (an empty name gives up).
int ShowStatement(Console& console, const ColourSet& colours, std::uint8_t startAttribute);

}  // namespace tintlab
