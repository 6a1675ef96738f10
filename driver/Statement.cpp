/*
 * The statement is one fixed word for every set, and ReadStatementLine accepts no line.
 */
#include "driver/Statement.h"

namespace tintlab {

StatementText FormatStatement(const ColourSet&) { return StatementText{"Colors"}; }
bool ReadStatementLine(const char*, ColourSet&) { return false; }

}  // namespace tintlab
