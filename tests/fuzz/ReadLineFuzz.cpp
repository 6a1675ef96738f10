// Types arbitrary keys into the line input and checks what the file-name
// prompt relies on: the buffer keeps its layout (the count byte is the
// text's length, a zero byte ends it), no control byte is taken, at most
// capacity - 1 characters, and in a UTF-8 locale the text is whole UTF-8.
//
// The first input byte chooses the locale (bit 0 set: UTF-8) and is, with
// bit 0 set, the capacity; the other bytes are the key-model bytes typed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/Locale.h"
#include "tests/support/ScriptedConsole.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool utf8 = (data[0] & 1) != 0;
    const unsigned char capacity = static_cast<unsigned char>(data[0] | 1);
    tintlab::ScriptedConsole console(tintlab::kTargetProfile);
    console.SetUtf8Input(utf8);
    console.Type(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    // Two, since a zero byte takes the next as its scan code.
    console.Type("\r\r");

    unsigned char buffer[tintlab::kReadLineBufferSize];
    std::memset(buffer, 0xAA, sizeof buffer);
    buffer[0] = capacity;
    console.ReadLine(buffer);

    const int count = buffer[1];
    Check(count <= tintlab::kReadLineMaxBytes);
    Check(buffer[2 + count] == 0);
    Check(std::strlen(reinterpret_cast<const char*>(buffer + 2)) == static_cast<std::size_t>(count));
    int characters = 0;
    tintlab::Utf8Reader reader;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t byte = buffer[2 + i];
        Check(byte >= 0x20 && byte != 0x7F);
        if (!utf8) {
            ++characters;
            continue;
        }
        const auto result = reader.Take(byte);
        Check(result != tintlab::Utf8Reader::Result::Dropped);
        if (result == tintlab::Utf8Reader::Result::Character) ++characters;
    }
    Check(!reader.Partial());
    Check(characters <= capacity - 1);
    return 0;
}
