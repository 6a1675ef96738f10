// The real-mode DOS program run in DOSBox on a virtual X display of its
// own: keys typed with xdotool, the 80x25 text screen read back from
// screenshots (ImageMagick's import), cell by cell against the VGA font.
//
// DOSBox shows the text screen at the window's origin in cells of 8x16
// pixels in the exact VGA colours, so each cell's glyph and its two
// colours can be recovered from the pixels alone.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Programs.h"

namespace tintlab::e2e {

// The VGA font: each glyph's 16 rows of 8 pixels, bit 7 the leftmost.
using Glyph = std::array<std::uint8_t, 16>;
using Font = std::array<Glyph, 256>;

// The font fixture (tests/fixtures/dos/vga-font.txt): one line a glyph,
// its 16 rows as two hex digits each. Empty glyphs where it cannot be read.
Font ReadFont(const std::string& path);

struct DosCell {
    std::uint8_t glyph = ' ';  // the lowest byte with that picture (printable ASCII first)
    Rgb foreground{};          // for a cell of one colour: that colour,
    Rgb background{};          // both
    bool solid = false;        // one colour only: a blank, or a full block
};

class DosScreen {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 400;

    DosScreen() = default;
    DosScreen(std::vector<std::uint8_t> pixels, const Font* font) : pixels_(std::move(pixels)), font_(font) {}

    bool Valid() const { return pixels_.size() == static_cast<std::size_t>(kWidth * kHeight * 3); }
    bool SameAs(const DosScreen& other) const { return Valid() && pixels_ == other.pixels_; }
    Rgb Pixel(int x, int y) const;
    // Whether the cell shows exactly this glyph in these colours.
    bool Shows(int column, int row, std::uint8_t glyph, Rgb foreground, Rgb background) const;
    DosCell Cell(int column, int row) const;
    // The row's text, trailing blanks removed; bytes as code page 437.
    std::string RowText(int row) const;
    // The first row whose text is exactly text (less trailing blanks), or 0.
    int RowOf(const std::string& text) const;
    // Whether the text stands on the screen from some cell on, running on
    // into the next rows past column 80.
    bool Contains(const std::string& text) const;
    std::string Dump() const;

private:
    std::vector<std::uint8_t> pixels_;
    const Font* font_ = nullptr;
};

class DosBoxSession {
public:
    // Starts DOSBox with the directory mounted as C: and the batch lines run
    // there; after them the batch notes the exit status of the last program
    // in RC.TXT (0, 1, or 2+ for any higher, through IF ERRORLEVEL), goes to a new line and
    // pauses, so that the program's last screen can be read.
    // The machine is DOSBox's: svga_s3 (VGA, 80x25 colour text at the
    // start), or hercules (monochrome text, mode 7), whose screen the shots
    // cannot read.
    DosBoxSession(const std::string& directory, const std::vector<std::string>& batch, const Font& font,
                  const std::string& machine = "svga_s3");
    ~DosBoxSession();
    DosBoxSession(const DosBoxSession&) = delete;
    DosBoxSession& operator=(const DosBoxSession&) = delete;

    bool Started() const { return window_ != 0; }
    const std::string& Failure() const { return failure_; }
    DosScreen Shot();
    // Shots until the screen is as wanted and stays so in the next shot, for
    // at most the limit.
    bool WaitFor(const std::function<bool(const DosScreen&)>& wanted, double seconds = 20);
    bool WaitForRow(const std::string& text, double seconds = 20);
    // An X key name (Right, Next, Escape, ctrl+Pause), or text typed as keys
    // (letters, digits and . \\ : _ - / ? * and blanks).
    void Key(const std::string& name);
    void Type(const std::string& text);
    // The status that the batch noted ("0", "1" or "2+"), with Last() the screen
    // that the program left; then a key at the pause lets DOSBox end. Empty
    // where no status came within the limit.
    std::string Finish(double seconds = 20);
    const DosScreen& Last() const { return last_; }

private:
    void StartDisplay();
    void StartDosBox(const std::vector<std::string>& batch);
    std::string Run(const std::vector<std::string>& argv);
    bool Running(pid_t& pid);

    std::string directory_;
    std::string own_;  // DOSBox's configuration and log
    std::string machine_;
    const Font* font_;
    int display_ = -1;
    pid_t xvfb_ = -1;
    pid_t dosbox_ = -1;
    unsigned long window_ = 0;
    std::string failure_;
    DosScreen last_;
};

}  // namespace tintlab::e2e
