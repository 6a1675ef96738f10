#include "console/unix/Terminfo.h"

// Before terminfo's headers, whose macros (columns, lines) would clash.
#include "console/unix/TerminalDecisions.h"

#include <curses.h>
#include <term.h>

#include <cstring>
#include <iterator>

namespace tintlab::terminfo {

namespace {
bool loaded = false;

// The capabilities that had padding, without it, for the whole run: the
// entry is loaded once, and the console keeps the pointers.
struct Stripped {
    const char* name = nullptr;
    const char* text = nullptr;
};
Stripped stripped[16];
std::size_t strippedCount = 0;
char strippedText[4096];
std::size_t strippedUsed = 0;
}  // namespace

bool Load(const char* term, int fd) {
    int error = 0;
    loaded = setupterm(term, fd, &error) == OK;
    return loaded;
}

const char* String(const char* name) {
    if (!loaded) return "";
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
    return value;
}

const char* Sequence(const char* name) {
    const char* raw = String(name);
    if (std::strstr(raw, "$<") == nullptr) return raw;
    for (std::size_t i = 0; i < strippedCount; ++i) {
        if (std::strcmp(stripped[i].name, name) == 0) return stripped[i].text;
    }
    char* text = strippedText + strippedUsed;
    // No room left, which the entries' few short strings never need: sent as
    // the entry has it.
    if (strippedCount == std::size(stripped) || !StripPadding(raw, text, sizeof strippedText - strippedUsed)) {
        return raw;
    }
    strippedUsed += std::strlen(text) + 1;
    stripped[strippedCount++] = {name, text};
    return text;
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
