#include "colours/ConfigFile.h"

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>

#include "colours/Statement.h"

namespace tintlab {

namespace {

constexpr char kCtrlZ = 0x1A;
#if defined(_WIN32)
// The longest path that Windows takes, in UTF-16 units with its zero.
constexpr int kWidePathCapacity = 32768;
#endif
constexpr auto kPartLength = static_cast<std::size_t>(kConfigPartLength);
#if defined(TINTLAB_NATIVE_DOS)
// The block lives on the stack, which shares DOS's 64 KB data segment.
constexpr std::size_t kBlockBytes = 4 * 1024;
#else
constexpr std::size_t kBlockBytes = 64 * 1024;
#endif

// The bytes of the part at the front of text: up to its line break (CR LF
// reads as one character, a lone CR stays), or 99 characters. 0 where the
// part may go on in bytes that have not come yet.
std::size_t PartBytes(const char* text, std::size_t size, bool ended) {
    if (const void* found = std::memchr(text, '\n', size <= kPartLength ? size : kPartLength + 1)) {
        const auto lf = static_cast<std::size_t>(static_cast<const char*>(found) - text);
        // A line break that would be the 100th character starts the next part.
        return lf < kPartLength || text[lf - 1] == '\r' ? lf + 1 : kPartLength;
    }
    if (size > kPartLength) return kPartLength;
    return ended ? size : 0;
}

// Offers one part to the statement reader; only a part whose first word is
// the keyword is copied.
bool TakePart(const char* text, std::size_t bytes, ColourSet& colours) {
    if (!IsStatementLine(text, bytes)) return false;
    const bool crlf = bytes >= 2 && text[bytes - 2] == '\r' && text[bytes - 1] == '\n';
    const std::size_t length = bytes - (crlf ? 1 : 0);
    char part[kConfigPartLength + 1];
    std::memcpy(part, text, length);
    if (crlf) part[length - 1] = '\n';
    // A NUL inside the part ends the text that the reader sees there.
    part[length] = '\0';
    return ReadStatementLine(part, colours);
}

// Whether the first word of the part at p (a whole part, before to) is the
// keyword; if not, p moves on to the next part.
bool AtStatement(const char*& p, const char* to) {
    const std::size_t bytes = PartBytes(p, static_cast<std::size_t>(to - p), true);
    if (IsStatementLine(p, bytes)) return true;
    p += bytes;
    return false;
}

// The first part in [from, to) whose first word is the keyword, or null;
// to follows a line feed, so that the range holds whole parts. A line feed
// ends a part, so the two halves of the range, split after a line feed,
// are walked side by side: each step waits on its own memchr, and the
// processor takes the two walks at once.
const char* FirstStatementPart(const char* from, const char* to) {
    if (from == to) return nullptr;
    const auto middle = static_cast<std::size_t>(to - from) / 2;
    const char* a = from;
    const char* const half =
        static_cast<const char*>(std::memchr(from + middle, '\n', static_cast<std::size_t>(to - from) - middle)) +
        1;
    const char* b = half;
    bool inSecond = false;
    while (a < half) {
        if (AtStatement(a, half)) return a;
        if (!inSecond && b < to) inSecond = AtStatement(b, to);
    }
    while (!inSecond && b < to) inSecond = AtStatement(b, to);
    return inSecond ? b : nullptr;
}

ConfigReading Accepted() {
    ConfigReading reading;
    reading.accepted = true;
    return reading;
}

ConfigReading ReadError(int error) {
    ConfigReading reading;
    reading.readable = false;
    reading.error = error != 0 ? error : EIO;
    return reading;
}

}  // namespace

ConfigReading ReadConfigStream(ReadSome read, void* source, ColourSet& colours) {
    // The text as the text mode of DOS and OS/2 delivers it, in blocks: each
    // read takes what the source has at the moment, and Ctrl-Z ends the text.
    char block[kBlockBytes];
    std::size_t start = 0;
    std::size_t end = 0;
    bool ended = false;
    int error = 0;
    for (;;) {
        // The whole lines read so far, then the parts after the last of them
        // that the bytes read so far decide.
        const char* lines = block + end;
        while (lines > block + start && lines[-1] != '\n') --lines;
        const char* const part = FirstStatementPart(block + start, lines);
        if (part != nullptr &&
            TakePart(part, PartBytes(part, static_cast<std::size_t>(lines - part), true), colours)) {
            return Accepted();
        }
        start = static_cast<std::size_t>(lines - block);
        while (const std::size_t bytes = PartBytes(block + start, end - start, ended)) {
            // A failed read leaves the last part unfinished.
            if (error != 0 && bytes < kPartLength && block[start + bytes - 1] != '\n') return ReadError(error);
            if (TakePart(block + start, bytes, colours)) return Accepted();
            start += bytes;
        }
        if (ended) return error != 0 ? ReadError(error) : ConfigReading{};
        // Less than a part is left: it moves to the front, the next read behind it.
        end -= start;
        std::memmove(block, block + start, end);
        start = 0;
        long n = 0;
        do {
            errno = 0;
            n = read(source, block + end, sizeof block - end);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            ended = true;
            if (n < 0) error = errno != 0 ? errno : EIO;
            continue;
        }
        const char* const got = block + end;
        const void* z = std::memchr(got, kCtrlZ, static_cast<std::size_t>(n));
        ended = z != nullptr;
        end += ended ? static_cast<std::size_t>(static_cast<const char*>(z) - got) : static_cast<std::size_t>(n);
    }
}

ConfigReading ReadConfigText(std::FILE* file, ColourSet& colours) {
    const ReadSome fromStream = [](void* source, char* into, std::size_t room) -> long {
        auto* stream = static_cast<std::FILE*>(source);
        const std::size_t n = std::fread(into, 1, room, stream);
        if (n == 0 && std::ferror(stream)) return -1;
        return static_cast<long>(n);
    };
    return ReadConfigStream(fromStream, file, colours);
}

ConfigReading ReadConfigFile(const char* path, ColourSet& colours) {
    // Binary: the text mode of DOS and OS/2 is done by the reading itself.
    // A descriptor, read by read(2): a read gives what there is at once.
#if defined(_WIN32)
    // The path comes in UTF-8 (see Main.cpp); Windows names files in UTF-16.
    static wchar_t wide[kWidePathCapacity];
    if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, kWidePathCapacity) == 0) return ReadError(ENAMETOOLONG);
    const int fd = _wopen(wide, _O_RDONLY | _O_BINARY);
#else
    const int fd = open(path, O_RDONLY);
#endif
    if (fd < 0) {
        int error = errno;
        // Windows refuses to open a directory as "permission denied".
#if defined(_WIN32)
        const DWORD attributes = GetFileAttributesW(wide);
        if (error == EACCES && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            error = EISDIR;
        }
#endif
        return ReadError(error);
    }
    const ReadSome fromDescriptor = [](void* source, char* into, std::size_t room) -> long {
        const int from = *static_cast<const int*>(source);
#if defined(_WIN32)
        return _read(from, into, static_cast<unsigned>(room));
#else
        return static_cast<long>(read(from, into, room));
#endif
    };
    int source = fd;
    const ConfigReading reading = ReadConfigStream(fromDescriptor, &source, colours);
#if defined(_WIN32)
    _close(fd);
#else
    close(fd);
#endif
    return reading;
}

}  // namespace tintlab
