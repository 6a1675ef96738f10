// The whole of the configuration file to be changed, read before a byte of
// it is written.
#pragma once

#include <string>

namespace tintlab {

// Reads every byte of the regular file at path (as given, no "~" taken).
// Empty on success, else why not: a directory, a device, a FIFO or a socket
// is no file to change.
std::string ReadWholeFile(const char* path, std::string& bytes);

}  // namespace tintlab
