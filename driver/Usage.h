// The usage text that a help request shows.
#pragma once

#include "console/Platform.h"

namespace tintlab {

// Writes the usage text with WriteText at the cursor, its lines ended by the
// profile's line break; the last line has none, so the cursor stays behind it.
void WriteUsage(const PlatformProfile& profile);

}  // namespace tintlab
