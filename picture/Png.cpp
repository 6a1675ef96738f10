// PNG pictures through libpng, and the font file read through zlib.
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "picture/Picture.h"

namespace tintlab {

namespace {

constexpr int kWidth = Screen::kColumns * kPngCellWidth;
constexpr int kHeight = Screen::kRows * kPngCellHeight;
// A font file is a few kilobytes; anything much larger is not one.
constexpr std::size_t kLongestFontFile = 1 << 20;

// Shared by the libpng callbacks as both their output and their error pointer. The message is a
// plain array, so the jump out of an error skips no destructor on its account.
struct PngSink {
    std::string* out;
    char message[200];
};

void WriteToString(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->out->append(reinterpret_cast<const char*>(data), length);
}

void FlushNothing(png_structp) {}

// libpng requires that an error handler does not return. The message is copied, cut to 199
// characters if longer, before the jump back to setjmp in EncodeRows.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The libpng calls alone, between setjmp and its longjmp: no object here
// needs a destructor.
bool EncodeRows(png_bytep* rows, PngSink& sink) {
    // The error pointer is the sink, so OnError can leave its message there even before the write
    // function is set.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // An error in a later libpng call comes back here with setjmp giving 1. Both pointers are set
    // before this point and not changed until the end, so they still hold good after the jump.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_color palette[16];
    for (int k = 0; k < 16; ++k) {
        palette[k].red = static_cast<png_byte>(kVgaColours[static_cast<std::size_t>(k)] >> 16);
        palette[k].green = static_cast<png_byte>(kVgaColours[static_cast<std::size_t>(k)] >> 8);
        palette[k].blue = static_cast<png_byte>(kVgaColours[static_cast<std::size_t>(k)]);
    }
    png_set_write_fn(png, &sink, WriteToString, FlushNothing);
    // Eight bits a pixel, although the palette has 16 entries, because the rows hold one whole
    // byte for each pixel.
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 16);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool CanWritePng() { return true; }

std::string PngPicture(const Screen& screen, Bit7 bit7, const BitmapFont& font, std::string& png) {
    std::vector<png_byte> pixels(static_cast<std::size_t>(kWidth) * kHeight);
    for (int row = 1; row <= Screen::kRows; ++row) {
        for (int column = 1; column <= Screen::kColumns; ++column) {
            const Cell& cell = screen.At(column, row);
            const auto& glyph = font.glyphs[cell.ch];
            const auto fg = static_cast<png_byte>(CellForeground(cell.attr));
            const auto bg = static_cast<png_byte>(CellBackground(cell.attr, bit7));
            const bool lineCharacter = cell.ch >= 0xC0 && cell.ch <= 0xDF;
            for (int y = 0; y < kPngCellHeight; ++y) {
                const unsigned bits = glyph[static_cast<std::size_t>(y)];
                // The first pixel of the cell's line y. Row 2, column 3, y 0 gives (16 + 0) * 720
                // + 18 = 11538.
                png_byte* out = &pixels[static_cast<std::size_t>(((row - 1) * kPngCellHeight + y) * kWidth +
                                                                 (column - 1) * kPngCellWidth)];
                for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80u >> x)) ? fg : bg;
                // Bit 0 is the eighth pixel. A glyph row of 0xFF gives nine foreground pixels for
                // 0xC4, but eight and a background one for 'A'.
                out[8] = lineCharacter && (bits & 1u) ? fg : bg;
            }
        }
    }
    // These pointers lead into the pixel buffer, which must not be resized or freed before the
    // encoding ends.
    std::vector<png_bytep> rows(kHeight);
    for (int y = 0; y < kHeight; ++y)
        rows[static_cast<std::size_t>(y)] = &pixels[static_cast<std::size_t>(y) * kWidth];
    png.clear();
    PngSink sink{&png, {}};
    if (!EncodeRows(rows.data(), sink)) {
        // An error midway has already appended part of a PNG, so it is dropped. An empty message
        // means that libpng failed without calling OnError.
        png.clear();
        return sink.message[0] != '\0' ? sink.message : "libpng could not start";
    }
    return "";
}

std::string ReadFontFile(const char* path, BitmapFont& font) {
    // Opened without waiting, so that a FIFO there is refused, not waited on.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    // Checks the open descriptor rather than the path, so the file checked is the one that is
    // read.
    struct stat info {};
    // The error number is kept because close may change errno.
    const int statError = fstat(fd, &info) == 0 ? 0 : errno;
    if (statError != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return statError != 0 ? std::strerror(statError) : "not a regular file";
    }
    // Only the opening had to be non-blocking; the reads go back to the usual mode.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Cleared so that a failure of gzdopen that sets no errno is told apart from one that does.
    errno = 0;
    // On success the gzFile owns the descriptor and gzclose closes it; on failure it is still ours
    // to close. gzread passes data without a gzip header through unchanged, so plain fonts need no
    // case of their own.
    gzFile file = gzdopen(fd, "rb");
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        return error != 0 ? std::strerror(error) : "cannot open it";
    }
    std::string bytes;
    char buffer[8192];
    int got = 0;
    while ((got = gzread(file, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(got));
        // The limit applies to the unpacked size, so a small compressed file cannot fill the
        // memory. The text passes the limit by one buffer at most.
        if (bytes.size() > kLongestFontFile) break;
    }
    int error = Z_OK;
    // Copied into a string before gzclose, which frees the message with the file. A clean end of
    // file leaves the reason empty.
    std::string reason = got < 0 ? gzerror(file, &error) : "";
    // For Z_ERRNO the cause is in errno, so it is read before gzclose can change it.
    if (error == Z_ERRNO) reason = std::strerror(errno);
    gzclose(file);
    if (!reason.empty()) return reason;
    if (bytes.size() > kLongestFontFile) return "too large for a console font";
    return ReadPsfFont(bytes, font);
}

}  // namespace tintlab
