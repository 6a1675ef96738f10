#include "driver/StatementOutput.h"

namespace tintlab {

int ShowStatement(const ColourSet&, std::uint8_t) { return 0; }

}  // namespace tintlab
