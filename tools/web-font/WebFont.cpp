// Writes the page's font: the code page 437 glyphs of a PSF console font,
// read as tintlab-picture reads it for its PNG pictures, as a script that
// gives them to the page (base64, 16 bytes a glyph), and with a second
// name the characters of code page 437 in Unicode for the page's tests.
//   web-font FONT.psf vga-font.js [cp437.json]
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "base/Glyphs.h"
#include "picture/Picture.h"

namespace {

std::string Base64(const std::string& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
        text += kDigits[group >> 18 & 63];
        text += kDigits[group >> 12 & 63];
        text += i + 1 < bytes.size() ? kDigits[group >> 6 & 63] : '=';
        text += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: web-font FONT.psf vga-font.js [cp437.json]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "web-font: cannot open %s\n", argv[1]);
        return 1;
    }
    const std::string psf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tintlab::BitmapFont font{};
    if (const std::string fault = tintlab::ReadPsfFont(psf, font); !fault.empty()) {
        std::fprintf(stderr, "web-font: %s: %s\n", argv[1], fault.c_str());
        return 1;
    }
    std::string glyphs;
    for (const auto& glyph : font.glyphs)
        for (const auto row : glyph) glyphs += static_cast<char>(row);
    std::ofstream script(argv[2]);
    script << "// The code page 437 glyphs of the console font, 16 rows of 8 pixels each.\n"
           << "globalThis.tintlabFont = '" << Base64(glyphs) << "';\n";
    if (argc > 3) {
        std::ofstream table(argv[3]);
        table << "[";
        for (int ch = 0; ch < 256; ++ch)
            table << (ch ? "," : "")
                  << static_cast<unsigned long>(tintlab::Cp437ToUnicode(static_cast<std::uint8_t>(ch)));
        table << "]\n";
    }
    return script ? 0 : 1;
}
