// Configuration reading on arbitrary file contents: no fault, the stream is
// read to its end or to the first statement, the set changes only when a
// statement was accepted, and the block reader finds what a reader taking
// one character at a time finds, also when the bytes come a few at a time.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "colours/ConfigFile.h"
#include "colours/Statement.h"

namespace {

using namespace tintlab;

// The reference: the text mode of DOS and OS/2 one character at a time. CR
// LF reads as one LF, a lone CR stays, Ctrl-Z ends the text; each part of up
// to 99 characters, a line break included, is offered as a line.
struct TextInput {
    std::FILE* file;
    bool ended;
};

int NextChar(TextInput& in) {
    if (in.ended) return EOF;
    const int c = std::fgetc(in.file);
    if (c == '\r') {
        const int next = std::fgetc(in.file);
        if (next == '\n') return '\n';
        if (next == EOF) {
            in.ended = true;
        } else {
            std::ungetc(next, in.file);
        }
        return c;
    }
    if (c == EOF || c == 0x1A) {
        in.ended = true;
        return EOF;
    }
    return c;
}

ConfigReading ReferenceRead(std::FILE* file, ColourSet& colours) {
    TextInput in{file, false};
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
        if (c == EOF && std::ferror(file)) {
            ConfigReading error;
            error.readable = false;
            error.error = EIO;
            return error;
        }
        if (length == 0) return ConfigReading{};
        part[length] = '\0';
        if (ReadStatementLine(part, colours)) {
            ConfigReading reading;
            reading.accepted = true;
            return reading;
        }
    }
}

// The bytes as a slow stream gives them: reads of 1 to 128 bytes, each size
// taken from the byte where the read starts.
struct Trickle {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
};

long TrickleRead(void* source, char* into, std::size_t room) {
    auto& t = *static_cast<Trickle*>(source);
    if (t.at == t.size) return 0;
    std::size_t n = 1 + t.data[t.at] % 128u;
    if (n > room) n = room;
    if (n > t.size - t.at) n = t.size - t.at;
    std::memcpy(into, t.data + t.at, n);
    t.at += n;
    return static_cast<long>(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;  // fmemopen refuses an empty buffer
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    std::FILE* again = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (file == nullptr || again == nullptr) std::abort();
    ColourSet set = kBuiltInColours;
    set.variant = LayoutVariant::XeR1;
    ColourSet expected = set;
    const ConfigReading reading = ReadConfigText(file, set);
    const ConfigReading reference = ReferenceRead(again, expected);
    ColourSet trickled = kBuiltInColours;
    trickled.variant = LayoutVariant::XeR1;
    Trickle trickle{data, size, 0};
    const ConfigReading slow = ReadConfigStream(TrickleRead, &trickle, trickled);
    std::fclose(file);
    std::fclose(again);
    if (!reading.readable) std::abort();
    if (!reading.accepted && (set.slots != kBuiltInColours.slots || set.variant != LayoutVariant::XeR1)) {
        std::abort();
    }
    if (reading.accepted != reference.accepted || set.slots != expected.slots || set.variant != expected.variant) {
        std::abort();
    }
    if (!slow.readable || slow.accepted != reading.accepted || trickled.slots != set.slots ||
        trickled.variant != set.variant) {
        std::abort();
    }
    return 0;
}
