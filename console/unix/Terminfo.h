// The user's terminal description, read through terminfo. Kept apart so
// that terminfo's macros reach no other file.
#pragma once

namespace tintlab::terminfo {

// Loads the entry for TERM; false where there is none.
bool Load(const char* term, int fd);
// A string capability, or "" where the terminal has none.
const char* String(const char* name);
// A string capability as it is sent to the terminal: without its padding
// (see StripPadding), "" where the terminal has none. Key strings, which
// the terminal sends, are read with String.
const char* Sequence(const char* name);
// A numeric capability, or -1 where the terminal has none.
int Number(const char* name);
// Whether a boolean capability is set; extended ones (RGB, Tc) included.
bool Flag(const char* name);

}  // namespace tintlab::terminfo
