// The colour editor: the key loop over the work areas and its status line.
#pragma once

#include "colours/ColourSet.h"
#include "console/Console.h"

namespace tintlab {

// Lets the user change the set in place on the console's full screen;
// returns when the user presses Esc.
void EditColours(Console& console, ColourSet& colours);

}  // namespace tintlab
