#include "driver/ConfigFile.h"

#include <sys/stat.h>

#include <cerrno>

#include "driver/Statement.h"

#if defined(_WIN32)
// The Windows C library's name for the read without stream locking.
#define getc_unlocked _getc_nolock
#endif

namespace tintlab {

namespace {

constexpr int kCtrlZ = 0x1A;

struct TextInput {
    std::FILE* file;
    bool ended;
};

// The next character as the text mode of DOS and OS/2 delivers it: CR LF
// reads as one LF, a lone CR stays, and Ctrl-Z ends the text. EOF at the
// end of the text and on a read error (the stream's error flag tells).
// The one thread of the program needs no stream locking.
int NextChar(TextInput& in) {
    if (in.ended) return EOF;
    int c = getc_unlocked(in.file);
    if (c == '\r') {
        const int next = getc_unlocked(in.file);
        if (next == '\n') return '\n';
        if (next == EOF) {
            in.ended = true;
        } else {
            std::ungetc(next, in.file);
        }
        return c;
    }
    if (c == EOF || c == kCtrlZ) {
        in.ended = true;
        return EOF;
    }
    return c;
}

ConfigReading ReadError(int error) {
    ConfigReading reading;
    reading.readable = false;
    reading.error = error != 0 ? error : EIO;
    return reading;
}

}  // namespace

ConfigReading ReadConfigText(std::FILE* file, ColourSet& colours) {
    TextInput in{file, false};
    // One part: up to 99 characters, a line break included; the terminator.
    char part[kConfigPartLength + 1];
    for (;;) {
        int length = 0;
        int c = 0;
        while (length < kConfigPartLength) {
            c = NextChar(in);
            if (c == EOF) break;
            part[length++] = static_cast<char>(c);
            if (c == '\n') break;
        }
        if (c == EOF && std::ferror(file)) return ReadError(errno);
        if (length == 0) return ConfigReading{};
        // A NUL inside the part ends the text that the reader sees there.
        part[length] = '\0';
        if (ReadStatementLine(part, colours)) {
            ConfigReading reading;
            reading.accepted = true;
            return reading;
        }
    }
}

ConfigReading ReadConfigFile(const char* path, ColourSet& colours) {
    // Binary: the text mode of DOS and OS/2 is done by the reading itself.
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        int error = errno;
        // Windows refuses to open a directory as "permission denied".
        struct stat st {};
        if (error == EACCES && stat(path, &st) == 0 && S_ISDIR(st.st_mode)) error = EISDIR;
        return ReadError(error);
    }
    const ConfigReading reading = ReadConfigText(file, colours);
    std::fclose(file);
    return reading;
}

}  // namespace tintlab
