// The DOSBox way: the real-mode program in DOSBox, its 80x25 text screen
// read from screenshots, each 8x16 cell's glyph against the VGA font and
// its two colours against the exact VGA palette. DOSBox shows no cursor
// the shots can tell and has no line mode apart from the text screen, so
// there is nothing more to see of either.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DosRun.h"
#include "Fixtures.h"
#include "ScreenView.h"
#include "base/Glyphs.h"

namespace tintlab::e2e {
namespace {

// The code page 437 bytes of a fixture row (UTF-8).
std::vector<std::uint8_t> Cp437Row(const std::string& utf8) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + static_cast<std::size_t>(k) < utf8.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        bytes.push_back(UnicodeToCp437(c));
        i += static_cast<std::size_t>(length);
    }
    bytes.resize(80, ' ');
    return bytes;
}

// Whether a cell shows the glyph in the attribute's colours: bit 7 blinks,
// so a cell with it may also be in the blink's dark phase (background only).
bool ShowsIn(const DosScreen& s, int column, int row, std::uint8_t glyph, unsigned attribute) {
    const Rgb foreground = kVga[attribute & 15];
    const Rgb background = kVga[(attribute >> 4) & 7];
    if (s.Shows(column, row, glyph, foreground, background)) return true;
    return (attribute & 0x80) != 0 && s.Shows(column, row, ' ', background, background);
}

class DosBoxView : public ScreenView {
public:
    explicit DosBoxView(const std::vector<std::string>& args)
        : session_(dir_.directory.Path(), {Command(args)}, VgaFont()) {}

    std::string Failure() const override { return session_.Started() ? "" : session_.Failure(); }
    bool WaitUntil(const std::function<bool()>& done) override {
        // Each shot is read as it is taken: Last() is the shot being judged.
        // Once the program has ended, DOSBox has too: its last screen stays.
        if (finished_) return done();
        return session_.WaitFor([&](const DosScreen&) { return done(); });
    }
    std::string RowText(int row) const override { return session_.Last().RowText(row); }
    std::string Differences(const LayoutFixture& layout, const std::vector<unsigned>& slots) const override {
        const DosScreen& s = session_.Last();
        std::string report;
        int wrong = 0;
        for (int row = 1; row <= 24; ++row) {
            const std::vector<std::uint8_t> glyphs = Cp437Row(layout.rows[static_cast<std::size_t>(row - 1)]);
            for (int column = 1; column <= 80; ++column) {
                const int slot = layout.SlotAt(column, row);
                const unsigned attribute = slots[static_cast<std::size_t>(slot - 1)];
                const std::uint8_t glyph = glyphs[static_cast<std::size_t>(column - 1)];
                if (ShowsIn(s, column, row, glyph, attribute)) continue;
                if (++wrong <= 8) {
                    const DosCell cell = s.Cell(column, row);
                    char text[160];
                    std::snprintf(
                        text, sizeof text,
                        "(%d,%d) slot %d: want glyph %02X attribute %02X, got glyph %02X fg %02X%02X%02X "
                        "bg %02X%02X%02X\n",
                        column, row, slot, glyph, attribute, cell.glyph, cell.foreground.r, cell.foreground.g,
                        cell.foreground.b, cell.background.r, cell.background.g, cell.background.b);
                    report += text;
                }
            }
        }
        if (wrong > 8) report += "... " + std::to_string(wrong) + " cells in all\n";
        return report;
    }
    // A shot may catch DOSBox halfway through drawing a frame.
    bool WholeUpdates() const override { return false; }
    void Press(EmulatorKey key) override { session_.Key(KeyName(key)); }
    void Type(const std::string& text) override { session_.Type(text); }
    void ExpectFullScreen() const override {}
    void ExpectLineMode() const override {}
    std::string Finish() override {
        finished_ = true;
        const std::string status = session_.Finish();
        return status.empty() ? "no exit status" : "exit " + status;
    }
    std::string Dump() const override { return session_.Last().Dump(); }
    void ExpectEnded() const override {}
    std::string RowAfterTheEnd() const override { return "Press any key to continue."; }
    std::vector<std::string> FilesWritten() const override {
        std::vector<std::string> files;
        for (const std::string& name : DirectoryEntries(dir_.directory.Path())) {
            if (name != "TINTLAB.EXE" && name != "RC.TXT") files.push_back(name);
        }
        return files;
    }

private:
    // The X key that DOSBox takes for a key.
    static const char* KeyName(EmulatorKey key) {
        switch (key) {
        case EmulatorKey::Up: return "Up";
        case EmulatorKey::Down: return "Down";
        case EmulatorKey::Left: return "Left";
        case EmulatorKey::Right: return "Right";
        case EmulatorKey::PageUp: return "Prior";
        case EmulatorKey::PageDown: return "Next";
        case EmulatorKey::Home: return "Home";
        case EmulatorKey::End: return "End";
        case EmulatorKey::Insert: return "Insert";
        case EmulatorKey::Delete: return "Delete";
        case EmulatorKey::Escape: return "Escape";
        case EmulatorKey::Enter: return "Return";
        case EmulatorKey::Backspace: return "BackSpace";
        case EmulatorKey::F1: return "F1";
        }
        return "Escape";
    }

    DosDirectory dir_;
    DosBoxSession session_;
    bool finished_ = false;
};

}  // namespace

std::unique_ptr<ScreenView> OpenScreenView(const Program&, const std::vector<std::string>& args) {
    return std::make_unique<DosBoxView>(args);
}

}  // namespace tintlab::e2e
