#include "colours/ConfigFile.h"

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "colours/Statement.h"

namespace tintlab {

namespace {

constexpr char kCtrlZ = 0x1A;
#if defined(_WIN32)
// The longest path that Windows takes, in UTF-16 units with its zero.
constexpr int kWidePathCapacity = 32768;
#endif
constexpr auto kPartLength = static_cast<std::size_t>(kConfigPartLength);
// The bytes of one part at most: 99 characters, a CR LF counting as one.
constexpr std::size_t kPartBytes = kPartLength + 1;
#if defined(TINTLAB_NATIVE_DOS)
// The block lives on the stack, which shares DOS's 64 KB data segment.
constexpr std::size_t kBlockBytes = 4 * 1024;
#else
constexpr std::size_t kBlockBytes = 64 * 1024;
#endif

// One bit for each line feed among the 64 bytes from chunk.
std::uint64_t LineFeedBits(const char* chunk) {
    std::uint64_t bits = 0;
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(chunk + 16 * i));
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed)));
        bits |= std::uint64_t{hits} << (16 * i);
    }
#else
    for (int i = 0; i < 64; ++i) bits |= std::uint64_t{chunk[i] == '\n'} << i;
#endif
    return bits;
}

// The text read in large blocks, each read taking what the source has at
// the moment (a FIFO or a terminal gives a line when it comes), as the
// text mode of DOS and OS/2 delivers it up to its end: Ctrl-Z ends the
// text. What is left of a block when the next is read (less than a part)
// moves to the front.
class BlockInput {
public:
    BlockInput(ReadSome read, void* source) : read_(read), source_(source) {}

    // The first line feed in [from, limit) (within what has been read), or
    // limit; from never goes back. The line feeds are found 64 bytes at a
    // time, one bit each, and the bits kept for the next call.
    const char* FindLineFeed(const char* from, const char* limit) {
        const auto at = static_cast<std::size_t>(from - bytes_);
        const auto stop = static_cast<std::size_t>(limit - bytes_);
        if (at - chunk_ >= 64 || chunk_ == kNoChunk) {
            chunk_ = at & ~std::size_t{63};
            bits_ = LineFeedBits(bytes_ + chunk_);
        }
        std::uint64_t ahead = bits_ & (~std::uint64_t{0} << (at - chunk_));
        while (ahead == 0) {
            if (chunk_ + 64 >= stop) return limit;
            chunk_ += 64;
            ahead = bits_ = LineFeedBits(bytes_ + chunk_);
        }
        const std::size_t found = chunk_ + static_cast<std::size_t>(std::countr_zero(ahead));
        return found < stop ? bytes_ + found : limit;
    }

    // After the bytes up to next have been taken: one read more behind what
    // is left, unless the text has ended.
    void Fill(const char* next) {
        start_ = static_cast<std::size_t>(next - bytes_);
        if (ended_) return;
        const std::size_t left = end_ - start_;
        std::memmove(bytes_, bytes_ + start_, left);
        start_ = 0;
        end_ = left;
        chunk_ = kNoChunk;
        long n = 0;
        do {
            errno = 0;
            n = read_(source_, bytes_ + end_, sizeof bytes_ - end_);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            ended_ = true;
            if (n < 0) error_ = errno != 0 ? errno : EIO;
            return;
        }
        auto got = static_cast<std::size_t>(n);
        if (const void* z = std::memchr(bytes_ + end_, kCtrlZ, got)) {
            got = static_cast<std::size_t>(static_cast<const char*>(z) - (bytes_ + end_));
            ended_ = true;
        }
        end_ += got;
    }

    const char* Begin() const { return bytes_ + start_; }
    const char* End() const { return bytes_ + end_; }
    bool Ended() const { return ended_; }
    // The errno of a failed read; 0 where the text simply ended.
    int Error() const { return error_; }

private:
    static constexpr std::size_t kNoChunk = ~std::size_t{0};

    ReadSome read_;
    void* source_;
    // Whole chunks of 64 bytes, read in full (what has not been read yet
    // holds zeros or older bytes, and is never taken for text).
    alignas(64) char bytes_[kBlockBytes] = {};
    std::size_t chunk_ = kNoChunk;  // the chunk whose line feeds bits_ holds
    std::uint64_t bits_ = 0;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    int error_ = 0;
};

// What the first byte of a part says: most parts can be passed over at once.
enum class First : std::uint8_t { Other, Blank, Letter };
constexpr std::array<First, 256> kFirst = [] {
    std::array<First, 256> first{};
    for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'}) first[static_cast<unsigned char>(c)] = First::Blank;
    first['C'] = first['c'] = First::Letter;
    return first;
}();

ConfigReading ReadError(int error) {
    ConfigReading reading;
    reading.readable = false;
    reading.error = error != 0 ? error : EIO;
    return reading;
}

}  // namespace

ConfigReading ReadConfigStream(ReadSome read, void* source, ColourSet& colours) {
    BlockInput in(read, source);
    const char* text = in.Begin();
    for (;;) {
        in.Fill(text);
        text = in.Begin();
        const char* const end = in.End();
        if (text == end) return in.Error() != 0 ? ReadError(in.Error()) : ConfigReading{};
        // The parts that the bytes read so far decide.
        while (text < end) {
            const auto size = static_cast<std::size_t>(end - text);
            // One part: up to its line break (CR LF reads as one LF; a lone
            // CR stays), or 99 characters.
            std::size_t bytes = kPartLength;
            std::size_t length = kPartLength;
            bool crlf = false;
            const char* const window = text + (size < kPartBytes ? size : kPartBytes);
            if (const char* found = in.FindLineFeed(text, window); found != window) {
                const auto lf = static_cast<std::size_t>(found - text);
                crlf = lf > 0 && text[lf - 1] == '\r';
                if (lf + 1 - crlf <= kPartLength) {
                    bytes = lf + 1;
                    length = lf + 1 - crlf;
                } else {
                    crlf = false;  // 99 characters, the line break in the next part
                }
            } else if (size < kPartBytes) {
                // The part may go on in bytes that have not come yet.
                if (!in.Ended()) break;
                if (size < kPartLength) {
                    // The last part of the text, unless reading failed there.
                    if (in.Error() != 0) return ReadError(in.Error());
                    bytes = length = size;
                }
            }
            const First first = kFirst[static_cast<unsigned char>(*text)];
            if (first != First::Other && MayBeStatementLine(text, bytes)) {
                char part[kConfigPartLength + 1];
                std::memcpy(part, text, length);
                if (crlf) part[length - 1] = '\n';
                // A NUL inside the part ends the text that the reader sees there.
                part[length] = '\0';
                if (ReadStatementLine(part, colours)) {
                    ConfigReading reading;
                    reading.accepted = true;
                    return reading;
                }
            }
            text += bytes;
        }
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
