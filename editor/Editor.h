// The colour editor: the key loop over the work areas and its status line.
#pragma once

#include "colours/ColourSet.h"

namespace tintlab {

// Lets the user change the set in place; returns when the user presses Esc.
void EditColours(ColourSet& colours);

}  // namespace tintlab
