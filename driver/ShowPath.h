// A path as a message on the terminal shows it.
#pragma once

#include <cstddef>

namespace tintlab {

// At most this many bytes of a path are shown; a buffer of kShownPathSize
// holds any path so shown.
inline constexpr std::size_t kShownPathLongest = 200;
inline constexpr std::size_t kShownPathSize = 4 * kShownPathLongest + 4;

// Writes path into shown as a message shows it: control characters as
// \xNN, so that no byte of it can move the cursor or change the terminal,
// and a very long one cut short with "...".
void ShowPath(const char* path, char* shown, std::size_t size);

}  // namespace tintlab
