// File names at the prompt that begin with a tilde, taken as a shell takes
// them: "~/" is the home directory, "~user/" that user's.
#pragma once

#include <cstddef>
#include <string_view>

namespace tintlab {

// The home directory of the named user, or nullptr when there is no such
// user; an empty name asks for the current user's entry.
using FindHomeDirectory = const char* (*)(std::string_view user);

enum class HomeNameResult {
    AsTyped,   // no tilde prefix, or an unknown user: the name as typed
    Expanded,  // the home directory in front of the rest of the name
    NoHome,    // "~" with HOME unset and no entry for the current user
    TooLong,   // the expanded name does not fit
};

// Writes into `out` the name that `typed` stands for. A name that begins
// with "~" up to its first "/" (or its end) names a home directory: "~"
// alone is HOME, or the current user's entry where HOME is not set (an
// empty HOME stands for nothing, as in a shell); "~user" is that user's.
// A tilde anywhere else, and one before an unknown user, stays as typed.
HomeNameResult ExpandHomeName(const char* typed, const char* home, FindHomeDirectory findHome, char* out,
                              std::size_t size);

}  // namespace tintlab
