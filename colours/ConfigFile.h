// Reading the colour set from the first Colors statement of a configuration file.
#pragma once

#include <cstddef>
#include <cstdio>

#include "colours/ColourSet.h"

namespace tintlab {

// A line is read in parts of at most this many characters (the line break
// counts as one); each part is offered as a line of its own.
inline constexpr int kConfigPartLength = 99;

struct ConfigReading {
    bool readable = true;   // false: the file could not be opened or read
    bool accepted = false;  // a Colors statement was found and stored
    int error = 0;          // the errno value where not readable
};

// Gives the next bytes of a text, at most room of them, as soon as there
// are any: 0 at its end, -1 (errno set) where reading failed.
using ReadSome = long (*)(void* source, char* into, std::size_t room);

// Reads the text in parts as a DOS or OS/2 text file reads (CR LF is one
// line break, Ctrl-Z ends the text) and offers each part to
// ReadStatementLine; the first part accepted ends the reading. The set is
// changed only by an accepted part. Streams: any size in constant memory.
// Each read is acted on as it comes, so a part that is whole is never held
// up by a source that is slow to give the rest (a FIFO, a pipe).
ConfigReading ReadConfigStream(ReadSome read, void* source, ColourSet& colours);

// The same from a C stream.
ConfigReading ReadConfigText(std::FILE* file, ColourSet& colours);

// Opens the path exactly as given and reads it as above.
ConfigReading ReadConfigFile(const char* path, ColourSet& colours);

}  // namespace tintlab
