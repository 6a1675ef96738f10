// The console font reader of the PNG pictures on arbitrary bytes: never a
// read outside them, and a font without a Unicode table read by position.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "picture/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tintlab;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    BitmapFont font;
    if (!ReadPsfFont(bytes, font).empty()) return 0;
    if (size < 4 + 256 * 16) std::abort();  // accepted without all its glyphs
    if ((data[2] & 0x02) == 0) {
        for (std::size_t ch = 0; ch < 256; ++ch) {
            for (std::size_t row = 0; row < 16; ++row) {
                if (font.glyphs[ch][row] != data[4 + ch * 16 + row]) std::abort();
            }
        }
    }
    return 0;
}
