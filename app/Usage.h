// The usage text that a help request shows.
#pragma once

#include "console/Console.h"

namespace tintlab {

// Writes the usage text with WriteText at the cursor, its lines ended by the
// console profile's line break; the last line has none, so the cursor stays
// behind it.
void WriteUsage(Console& console);

}  // namespace tintlab
