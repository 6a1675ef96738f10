#include "driver/Driver.h"

namespace tintlab {

int RunTintLab(int, char**) { return 0; }

}  // namespace tintlab
