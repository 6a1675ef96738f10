// What the program needs of a C and C++ runtime, over INT 21h: string
// functions, formatted output of the kinds it uses, binary file streams for
// reading, stat for the kind of a path, errno and its texts, and the few
// hooks the compiler calls. Nothing here allocates.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "runtime/dos/Dos.h"

// Declared here rather than through <cstring>, whose C++ forms of memchr,
// strchr and strrchr are overloads that a definition cannot match.
extern "C" {
// Format calls strlen ahead of its definition, so it has to be declared up here.
std::size_t strlen(const char* s);
char* strchr(const char* s, int c);
void* memset(void* to, int value, std::size_t size);
}

namespace {

// Set on failure and never put back to 0 here, so a caller that tests errno has to clear it first.
int errorNumber = 0;

// The errno value for a DOS error code.
int ErrnoOf(std::uint16_t dosError) {
    switch (dosError) {
    case 2:
    case 3:
    case 18: return ENOENT;
    case 4: return EMFILE;
    case 5:
    case 32:
    case 33: return EACCES;
    case 15: return ENODEV;
    case 19: return EROFS;
    case 21: return ENXIO;
    // Codes such as 39 arrive through the extended error, which Dos.cpp asks for when a call
    // reports 83.
    case 39:
    case 112: return ENOSPC;
    default: return EIO;
    }
}

// A stream: a DOS handle and whether a read failed or met the end.
struct Stream {
    std::uint16_t handle = 0;
    // Marks the slot as taken; fopen looks for one where this is false.
    bool open = false;
    bool error = false;
};

// With no heap, this is the limit of files open through fopen at once; a further one fails with
// EMFILE.
constexpr int kStreams = 4;
Stream streams[kStreams];
// Handle 2 is the standard error that DOS gives a program at its start. It lies outside streams,
// so it takes no slot from fopen.
Stream errorStream{2, true, false};

// FILE serves as an opaque name for Stream. Nothing may look inside it except through AsStream.
std::FILE* AsFile(Stream* stream) { return reinterpret_cast<std::FILE*>(stream); }
Stream* AsStream(std::FILE* file) { return reinterpret_cast<Stream*>(file); }

// The formatted text goes here, cut at the buffer's end.
struct Sink {
    char* buffer;
    std::size_t capacity;
    std::size_t length = 0;
    void Put(char c) {
        // The last byte stays free for the terminator. Length counts on past the end: "hello" with
        // capacity 4 stores "hel" and leaves length at 5, which vsnprintf returns.
        if (length + 1 < capacity) buffer[length] = c;
        ++length;
    }
};

// Digits are gathered lowest first and put out in reverse; a 32-bit value needs at most ten in
// base 10. The sign goes before zeros but after spaces: -5 in width 4 becomes "-005" or "  -5".
void PutNumber(Sink& sink, unsigned long value, unsigned base, bool upper, int width, char pad, bool negative) {
    char digits[12];
    int count = 0;
    const char* const set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // The body runs once even for 0, which therefore prints as "0".
    do {
        digits[count++] = set[value % base];
        value /= base;
    } while (value != 0);
    int length = count + (negative ? 1 : 0);
    if (negative && pad == '0') sink.Put('-');
    for (; length < width; ++length) sink.Put(pad);
    if (negative && pad != '0') sink.Put('-');
    while (count > 0) sink.Put(digits[--count]);
}

// %s %c %d %i %u %x %X %%, with a 0 flag, a width (also as *), a '-' flag
// for %s and the l and z size letters.
void Format(Sink& sink, const char* format, va_list args) {
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            sink.Put(*p);
            continue;
        }
        ++p;
        char pad = ' ';
        bool left = false;
        for (;; ++p) {
            if (*p == '0') {
                pad = '0';
            } else if (*p == '-') {
                left = true;
            } else {
                break;
            }
        }
        int width = 0;
        if (*p == '*') {
            width = va_arg(args, int);
            // A negative width passed for * means left-aligned in its absolute value, as in
            // standard printf.
            if (width < 0) {
                left = true;
                width = -width;
            }
            ++p;
        }
        while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
        bool isLong = false;
        // A z argument is fetched as a long too, which relies on size_t and long having the same
        // width on this target.
        while (*p == 'l' || *p == 'z') {
            isLong = true;
            ++p;
        }
        switch (*p) {
        case 's': {
            const char* s = va_arg(args, const char*);
            if (s == nullptr) s = "(null)";
            const int length = static_cast<int>(strlen(s));
            if (!left)
                for (int i = length; i < width; ++i) sink.Put(' ');
            for (int i = 0; i < length; ++i) sink.Put(s[i]);
            if (left)
                for (int i = length; i < width; ++i) sink.Put(' ');
            break;
        }
        case 'c': sink.Put(static_cast<char>(va_arg(args, int))); break;
        case 'd':
        case 'i': {
            const long value = isLong ? va_arg(args, long) : va_arg(args, int);
            const bool negative = value < 0;
            // Negating as unsigned keeps the lowest value in range: -2147483648 in a 32-bit long
            // gives 2147483648, which a long cannot hold.
            const unsigned long magnitude =
                negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
            PutNumber(sink, magnitude, 10, false, width, pad, negative);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            const unsigned long value = isLong ? va_arg(args, unsigned long) : va_arg(args, unsigned);
            PutNumber(sink, value, *p == 'u' ? 10 : 16, *p == 'X', width, pad, false);
            break;
        }
        case '%': sink.Put('%'); break;
        // The format ended after a percent sign. Returning here keeps the loop from stepping past
        // the terminator.
        case '\0': return;
        // An unknown letter is printed behind its percent sign, and no argument is taken for it.
        default:
            sink.Put('%');
            sink.Put(*p);
            break;
        }
    }
}

// Writes to a handle in text mode: each LF goes out as CR LF.
void WriteText(std::uint16_t handle, const char* text, std::size_t length) {
    char out[128];
    std::size_t used = 0;
    for (std::size_t i = 0; i < length; ++i) {
        // One character can become two bytes, so room for both is made first: at 126 used bytes it
        // still fits, at 127 the buffer is sent.
        if (used + 2 > sizeof out) {
            tintlab::dos::Write(handle, out, static_cast<std::uint16_t>(used));
            used = 0;
        }
        if (text[i] == '\n') out[used++] = '\r';
        out[used++] = text[i];
    }
    if (used > 0) tintlab::dos::Write(handle, out, static_cast<std::uint16_t>(used));
}

}  // namespace

extern "C" {

FILE* stderr = reinterpret_cast<FILE*>(&errorStream);

// The errno macro of the C headers expands to a call of this, so reading or setting errno reaches
// errorNumber.
int* __errno_location() { return &errorNumber; }

// movsb writes through ES, so this relies on ES being equal to DS, and on a clear direction flag.
// The asm advances d and s, hence the return of to.
void* memcpy(void* to, const void* from, std::size_t size) {
    auto* d = static_cast<unsigned char*>(to);
    const auto* s = static_cast<const unsigned char*>(from);
    asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(size) : : "memory");
    return to;
}

void* memmove(void* to, const void* from, std::size_t size) {
    auto* d = static_cast<unsigned char*>(to);
    const auto* s = static_cast<const unsigned char*>(from);
    // A forward copy is right when the target starts at or before the source, or past its end.
    // Size 0 always ends here, so size - 1 below cannot wrap.
    if (d <= s || d >= s + size) return memcpy(to, from, size);
    // Overlapping with the target behind: copy from the end.
    d += size - 1;
    s += size - 1;
    // Moving 5 bytes from offset 10 to 12 copies 14 to 16 first, before anything overwrites 14.
    // cld must follow, since memcpy, memset and compiled code expect the flag clear.
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(size) : : "memory");
    return to;
}

void* memset(void* to, int value, std::size_t size) {
    auto* d = static_cast<unsigned char*>(to);
    asm volatile("rep stosb" : "+D"(d), "+c"(size) : "a"(value) : "memory");
    return to;
}

int memcmp(const void* a, const void* b, std::size_t size) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    // Bytes compare as unsigned, so 0x80 ranks above 0x7F.
    for (std::size_t i = 0; i < size; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

void* memchr(const void* from, int value, std::size_t size) {
    const auto* s = static_cast<const unsigned char*>(from);
    for (std::size_t i = 0; i < size; ++i)
        if (s[i] == static_cast<unsigned char>(value)) return const_cast<unsigned char*>(s + i);
    return nullptr;
}

std::size_t strlen(const char* s) {
    std::size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

char* strchr(const char* s, int c) {
    for (;; ++s) {
        // Tested before the end check, so that searching for '\0' finds the terminator.
        if (*s == static_cast<char>(c)) return const_cast<char*>(s);
        if (*s == '\0') return nullptr;
    }
}

char* strrchr(const char* s, int c) {
    const char* found = nullptr;
    for (;; ++s) {
        // As in strchr, the terminator itself can be the match.
        if (*s == static_cast<char>(c)) found = s;
        if (*s == '\0') return const_cast<char*>(found);
    }
}

int strcmp(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

char* strerror(int error) {
    // Stays for EIO and for any number without a case of its own.
    const char* text = "Input/output error";
    switch (error) {
    case 0: text = "Success"; break;
    case ENOENT: text = "No such file or directory"; break;
    case EACCES: text = "Permission denied"; break;
    case EISDIR: text = "Is a directory"; break;
    case EMFILE: text = "Too many open files"; break;
    case ENODEV: text = "No such drive"; break;
    case EROFS: text = "The disk is write-protected"; break;
    case ENXIO: text = "The drive is not ready"; break;
    case ENOSPC: text = "No space left on device"; break;
    default: break;
    }
    return const_cast<char*>(text);
}

int vsnprintf(char* buffer, std::size_t size, const char* format, va_list args) {
    Sink sink{buffer, size};
    Format(sink, format, args);
    // The terminator goes behind the text or, when that was cut, into the last byte: size 4 and
    // length 5 give buffer[3]. With size 0 nothing is written, and buffer may be null.
    if (size > 0) buffer[sink.length < size ? sink.length : size - 1] = '\0';
    return static_cast<int>(sink.length);
}

int snprintf(char* buffer, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(buffer, size, format, args);
    va_end(args);
    return length;
}

int fprintf(FILE* file, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the uncut length, which could lead WriteText beyond the buffer; at most
    // 511 characters are there.
    if (length >= static_cast<int>(sizeof text)) length = sizeof text - 1;
    WriteText(AsStream(file)->handle, text, static_cast<std::size_t>(length));
    return length;
}

// Binary reading only: the text mode of the configuration file is done by
// its reader.
FILE* fopen(const char* name, const char* mode) {
    // Any mode that could write is refused; other letters, such as b, make no difference.
    if (mode[0] != 'r' || strchr(mode, '+') != nullptr) {
        errorNumber = EACCES;
        return nullptr;
    }
    for (Stream& stream : streams) {
        if (stream.open) continue;
        const tintlab::dos::FileResult opened = tintlab::dos::Open(name, 0);
        if (opened.error != 0) {
            errorNumber = ErrnoOf(opened.error);
            return nullptr;
        }
        // The slot is filled after DOS has opened the file, so a failed open leaves it free. This
        // also clears an error left by its previous user.
        stream = Stream{opened.value, true, false};
        return AsFile(&stream);
    }
    errorNumber = EMFILE;
    return nullptr;
}

std::size_t fread(void* buffer, std::size_t size, std::size_t count, FILE* file) {
    Stream* stream = AsStream(file);
    std::size_t wanted = size * count;
    auto* to = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < wanted) {
        // DOS takes the count in a 16-bit register, so large reads go in pieces: 40000 bytes are
        // read as 32768 and then 7232.
        const std::size_t part = wanted - got > 0x8000 ? 0x8000 : wanted - got;
        const tintlab::dos::FileResult read =
            tintlab::dos::Read(stream->handle, to + got, static_cast<std::uint16_t>(part));
        if (read.error != 0) {
            stream->error = true;
            errorNumber = ErrnoOf(read.error);
            break;
        }
        got += read.value;
        // Fewer bytes than asked for is taken as the end of the file, without another call to
        // confirm it.
        if (read.value < part) break;
    }
    // Counts whole items: 10 bytes read with size 4 give 2. The test avoids a division by zero.
    return size == 0 ? 0 : got / size;
}

int ferror(FILE* file) { return AsStream(file)->error ? 1 : 0; }

int fclose(FILE* file) {
    Stream* stream = AsStream(file);
    // The slot is free again whatever DOS answers, so file must not be used after this call.
    stream->open = false;
    return tintlab::dos::Close(stream->handle).error == 0 ? 0 : EOF;
}

// Descriptors are DOS handles, for reading: DOS refuses to open a
// directory as "access denied", which is said as what it is.
int open(const char* name, int flags, ...) {
    if ((flags & O_ACCMODE) != O_RDONLY) {
        errorNumber = EACCES;
        return -1;
    }
    const tintlab::dos::FileResult opened = tintlab::dos::Open(name, 0);
    if (opened.error == 0) return opened.value;
    errorNumber = ErrnoOf(opened.error);
    if (opened.error == 5) {
        // Asked after error 5 alone. If the attributes cannot be read either, errorNumber keeps
        // the EACCES set above.
        const tintlab::dos::FileResult found = tintlab::dos::Attributes(name);
        if (found.error == 0 && (found.value & tintlab::dos::kAttributeDirectory) != 0) errorNumber = EISDIR;
    }
    return -1;
}

ssize_t read(int fd, void* buffer, std::size_t size) {
    // At most 32768 bytes come back per call, so a larger request can return short before the end;
    // 0 marks the end, and the caller has to loop.
    const std::uint16_t part = size > 0x8000 ? 0x8000 : static_cast<std::uint16_t>(size);
    const tintlab::dos::FileResult got = tintlab::dos::Read(static_cast<std::uint16_t>(fd), buffer, part);
    if (got.error != 0) {
        errorNumber = ErrnoOf(got.error);
        return -1;
    }
    return got.value;
}

int close(int fd) {
    const tintlab::dos::FileResult closed = tintlab::dos::Close(static_cast<std::uint16_t>(fd));
    if (closed.error == 0) return 0;
    errorNumber = ErrnoOf(closed.error);
    return -1;
}

// The kind of a path only: a directory or a regular file.
int stat(const char* name, struct stat* status) {
    const tintlab::dos::FileResult found = tintlab::dos::Attributes(name);
    if (found.error != 0) {
        errorNumber = ErrnoOf(found.error);
        return -1;
    }
    // Fields other than st_mode, the size among them, stay 0 and tell nothing about the file.
    memset(status, 0, sizeof *status);
    status->st_mode = (found.value & tintlab::dos::kAttributeDirectory) != 0 ? S_IFDIR | 0755 : S_IFREG | 0644;
    // Takes the write bits away: 0644 becomes 0444 and 0755 becomes 0555.
    if ((found.value & tintlab::dos::kAttributeReadOnly) != 0) status->st_mode &= ~0222u;
    return 0;
}

// The compiler's hooks: no exceptions, no heap, static objects live for
// the whole run (their destructors never need to run at exit).
void __cxa_pure_virtual() { tintlab::dos::Exit(255); }
// Reports success without keeping the destructor.
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
// Compiled code passes this symbol's address along when it registers a destructor; the stub above
// ignores it.
void* __dso_handle = nullptr;

// Counts the zero bits below the lowest set one: 8 gives 3. The limit ends the loop for 0, which
// gives 64.
int __ctzdi2(std::uint64_t value) {
    int count = 0;
    while ((value & 1u) == 0 && count < 64) {
        value >>= 1;
        ++count;
    }
    return count;
}

}  // extern "C"

namespace std {
// The library's range checks, such as string_view::substr, end here. Without exceptions the
// program stops with status 255 and the message is dropped.
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { tintlab::dos::Exit(255); }
}  // namespace std

// Virtual destructors refer to operator delete even when nothing is ever allocated, so both forms
// must exist for the link.
void operator delete(void*) {}
void operator delete(void*, std::size_t) {}
