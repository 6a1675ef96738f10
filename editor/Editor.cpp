#include "editor/Editor.h"

namespace tintlab {

void EditColours(ColourSet&) {}

}  // namespace tintlab
