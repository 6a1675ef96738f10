#include "editor/Preview.h"

namespace tintlab {

void DrawPreview(const ColourSet&) {}

}  // namespace tintlab
