// The builds without libpng (Windows): no PNG pictures.
#include "picture/Picture.h"

namespace tintlab {

bool CanWritePng() { return false; }

std::string PngPicture(const Screen&, Bit7, const BitmapFont&, std::string& png) {
    png.clear();
    return "this build cannot write PNG pictures";
}

std::string ReadFontFile(const char*, BitmapFont&) { return "this build reads no font"; }

}  // namespace tintlab
