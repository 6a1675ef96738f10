// The sixteen colours of the VGA text mode, as every console and picture
// that shows the PC screen in true colour uses them.
#pragma once

#include <array>
#include <cstdint>

namespace tintlab {

struct VgaColour {
    std::uint8_t red, green, blue;
};

// By PC colour number: blue is bit 0, green bit 1, red bit 2, bright bit 3.
// clang-format off
inline constexpr std::array<VgaColour, 16> kVgaPalette{{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
// clang-format on

// The palette packed into integers, with the shift of each component.
constexpr std::array<std::uint32_t, 16> PackedVgaPalette(int redShift, int greenShift, int blueShift) {
    std::array<std::uint32_t, 16> packed{};
    for (std::size_t i = 0; i < packed.size(); ++i) {
        const VgaColour c = kVgaPalette[i];
        packed[i] = std::uint32_t{c.red} << redShift | std::uint32_t{c.green} << greenShift |
                    std::uint32_t{c.blue} << blueShift;
    }
    return packed;
}

}  // namespace tintlab
