// Configuration reading on arbitrary file contents: no fault, the stream is
// read to its end or to the first statement, and the set changes only when a
// statement was accepted.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "driver/ConfigFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tintlab;
    if (size == 0) return 0;  // fmemopen refuses an empty buffer
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (file == nullptr) return 0;
    ColourSet set = kBuiltInColours;
    set.variant = LayoutVariant::XeR1;
    const ConfigReading reading = ReadConfigText(file, set);
    std::fclose(file);
    if (!reading.readable) std::abort();
    if (!reading.accepted && (set.slots != kBuiltInColours.slots || set.variant != LayoutVariant::XeR1)) {
        std::abort();
    }
    return 0;
}
