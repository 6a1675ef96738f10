// The preview: a still mock-up of the mailer's main screen in a set's colours.
#pragma once

#include "driver/ColourSet.h"

namespace tintlab {

// Draws rows 1 to 24 in the layout of the set's variant; another variant
// draws nothing.
void DrawPreview(const ColourSet& colours);

}  // namespace tintlab
