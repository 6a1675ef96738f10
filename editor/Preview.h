// The preview: a still mock-up of the mailer's main screen in a set's colours.
#pragma once

#include "colours/ColourSet.h"
#include "console/Console.h"

namespace tintlab {

// Draws rows 1 to 24 in the layout of the set's variant; another variant
// draws nothing.
void DrawPreview(Console& console, const ColourSet& colours);

// The work area whose colour a cell of the preview shows, as its slot number
// (1-12, never beyond the variant's work areas); 0 for a cell outside rows
// 1-24 and columns 1-80, and for a variant without a layout.
int WorkAreaAt(LayoutVariant variant, int column, int row);

}  // namespace tintlab
