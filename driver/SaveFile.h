// Saving the statement into the file that the user names.
#pragma once

#include <cstddef>

#include "driver/Version.h"

namespace tintlab {

// The line that the saved file holds in front of the statement.
inline constexpr char kSavedFileComment[] = "; Colour configuration created by TintLab " TINTLAB_VERSION;

// Replaces the named file whole with two lines, the comment line and the
// statement, each ending in CR LF. The new content goes into a temporary
// file beside the target first and is renamed over it, so the name holds
// either the old content or all of the new. A symbolic link is followed and
// the file that it points to is replaced; the link stays. An existing file
// keeps its permission bits (and owner and group where allowed); a new one
// gets 0666 under the umask. An empty name, a directory or anything else
// that is not a regular file is refused, as is a file that may not be
// written. On failure nothing is changed, no temporary file is left, and
// reason gets a short text such as "Permission denied".
bool SaveStatementFile(const char* name, const char* statement, char* reason, std::size_t reasonSize);

}  // namespace tintlab
