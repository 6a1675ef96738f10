// Reading the colour set from the first Colors statement of a configuration file.
#pragma once

#include <cstdio>

#include "driver/ColourSet.h"

namespace tintlab {

// A line is read in parts of at most this many characters (the line break
// counts as one); each part is offered as a line of its own.
inline constexpr int kConfigPartLength = 99;

struct ConfigReading {
    bool readable = true;   // false: the file could not be opened or read
    bool accepted = false;  // a Colors statement was found and stored
    int error = 0;          // the errno value where not readable
};

// Reads the text in parts as a DOS or OS/2 text file reads (CR LF is one
// line break, Ctrl-Z ends the text) and offers each part to
// ReadStatementLine; the first part accepted ends the reading. The set is
// changed only by an accepted part. Streams: any size in constant memory.
ConfigReading ReadConfigText(std::FILE* file, ColourSet& colours);

// Opens the path exactly as given and reads it as above.
ConfigReading ReadConfigFile(const char* path, ColourSet& colours);

}  // namespace tintlab
