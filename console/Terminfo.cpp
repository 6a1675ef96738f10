/*
 * Wraps the terminfo lookups so that an absent capability, or no loaded entry, gives an ordinary
 * value: an empty string, -1 or false.
 */
#include "console/Terminfo.h"

#include <curses.h>
#include <term.h>

namespace tintlab::terminfo {

namespace {
bool loaded = false;
}

bool Load(const char* term, int fd) {
    int error = 0;
    // Because error is passed, setupterm returns on failure instead of printing a message and
    // ending the program.
    loaded = setupterm(term, fd, &error) == OK;
    return loaded;
}

const char* String(const char* name) {
    if (!loaded) return "";
    const char* value = tigetstr(name);
    // tigetstr gives null for an absent string and -1 for a name that is no string capability.
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
    return value;
}

int Number(const char* name) {
    if (!loaded) return -1;
    const int value = tigetnum(name);
    return value < 0 ? -1 : value;
}

bool Flag(const char* name) {
    // Negative where the name is no boolean of this entry.
    return loaded && tigetflag(name) > 0;
}

}  // namespace tintlab::terminfo
