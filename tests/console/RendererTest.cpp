#include "console/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace tintlab {
namespace {

std::string Sgr(std::uint8_t attribute, ColourMode mode = ColourMode::TrueColour) {
    OutputBuffer out;
    AppendSgr(out, attribute, mode, Bit7::BrightBackground);
    return std::string(out.View());
}

struct Fixture {
    explicit Fixture(RendererSetup setup = {}, const PlatformProfile& profile = kOs2Profile) : screen(profile) {
        setup.colours = ColourMode::TrueColour;
        renderer.Setup(setup);
    }
    std::string Render(bool cursorVisible = false) {
        out.Clear();
        renderer.Render(screen, cursorVisible, out);
        return std::string(out.View());
    }
    Screen screen;
    Renderer renderer;
    OutputBuffer out;
};

TEST(Renderer, FullScreenSendsOnlyWhatChanged) {
    Fixture f;
    f.renderer.StartFullScreen();
    f.screen.SetAttribute(0x00);
    f.screen.Clear();
    // The first frame: the cursor hidden, one colour change, every cell,
    // and a cursor move at the start of each row.
    std::string first = "\x1b[?25l\x1b[H" + Sgr(0x00) + std::string(80, ' ');
    for (int row = 2; row <= 25; ++row) first += "\x1b[" + std::to_string(row) + "H" + std::string(80, ' ');
    EXPECT_EQ(f.Render(), first);

    struct Case {
        const char* name;
        int column, row;
        std::uint8_t attribute;
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"nothing changed", 1, 1, 0x00, "", ""},
        {"one cell", 10, 5, 0x1E, "x", "\x1b[5;10H" + Sgr(0x1E) + "x"},
        {"a run is one move and one colour", 1, 3, 0x4F, "abc", "\x1b[3H" + Sgr(0x4F) + "abc"},
        {"same colour as the terminal has: no colour change", 4, 3, 0x4F, "d", "d"},
        {"the same cell again: nothing", 10, 5, 0x1E, "x", ""},
        {"box character in UTF-8", 79, 25, 0x1E, "\xC4", "\x1b[25;79H" + Sgr(0x1E) + "\xE2\x94\x80"},
    };
    for (const Case& c : cases) {
        f.screen.GotoXY(c.column, c.row);
        f.screen.SetAttribute(c.attribute);
        f.screen.Write(c.text);
        EXPECT_EQ(f.Render(), c.expected) << c.name;
    }
}

TEST(Renderer, FullScreenSkipsWhatLooksTheSame) {
    Fixture f;
    f.renderer.StartFullScreen();
    f.screen.SetAttribute(0x1E);
    f.screen.Clear();
    f.screen.GotoXY(1, 1);
    f.screen.Write("ab  cd");
    f.Render();

    // A new foreground over the whole row: the blanks look the same, and
    // two of them are cheaper to write again than a cursor move.
    f.screen.SetAttribute(0x1C);
    f.screen.GotoXY(1, 1);
    f.screen.Write("ab  cd");
    EXPECT_EQ(f.Render(), "\x1b[H" + Sgr(0x1C) + "ab  cd");
    // Further blanks are jumped over.
    f.screen.GotoXY(1, 1);
    f.screen.SetAttribute(0x1A);
    f.screen.Write("ab");
    f.screen.GotoXY(1, 2);
    f.screen.Write("     z");
    EXPECT_EQ(f.Render(), "\x1b[H" + Sgr(0x1A) + "ab\x1b[2;6Hz");

    // Cells in other colours are not written again.
    f.screen.GotoXY(4, 1);
    f.screen.SetAttribute(0x1A);
    f.screen.Write("!");
    f.screen.GotoXY(6, 1);
    f.screen.Write("?");
    EXPECT_EQ(f.Render(), "\x1b[1;4H!\x1b[1;6H?");
}

TEST(Renderer, FullScreenPlacesAVisibleCursor) {
    Fixture f;
    f.renderer.StartFullScreen();
    f.Render();
    f.screen.GotoXY(5, 25);
    EXPECT_EQ(f.Render(true), "\x1b[25;5H\x1b[?25h");
    EXPECT_EQ(f.Render(true), "");
}

TEST(Renderer, LineModeWritesTextBelowTheCursorInTheTerminalsColours) {
    Fixture f;
    f.renderer.StartPage();
    f.screen.Write("ab\ncd");
    EXPECT_EQ(f.Render(), "\x1b[?25l\x1b[0mab\r\n\x1b[Kcd");

    f.screen.SetAttribute(0x4F);
    f.screen.Write("!");
    EXPECT_EQ(f.Render(), Sgr(0x4F) + "!");

    // Backwards over a row: relative moves only.
    f.screen.GotoXY(2, 1);
    f.screen.SetAttribute(0x07);
    f.screen.Write("B");
    EXPECT_EQ(f.Render(), "\x1b[1A\r\x1b[1C\x1b[0mB");

    f.out.Clear();
    f.renderer.FinishPage(f.out);
    EXPECT_EQ(std::string(f.out.View()), "\x1b[1B\r\r\n") << "the prompt comes below the text";
}

TEST(Renderer, PlainOutputIsTextOnly) {
    RendererSetup setup;
    setup.plain = true;
    setup.glyphs = GlyphMode::Ascii;
    Fixture f(setup, kDosProfile);
    f.renderer.StartPage();
    f.screen.SetAttribute(0x1E);
    f.screen.Write("a b\n\r\xDA\xC4\xBF");
    EXPECT_EQ(f.Render(true), "a b\n+-+");
    f.out.Clear();
    f.renderer.FinishPage(f.out);
    EXPECT_EQ(std::string(f.out.View()), "\n");
}

TEST(Renderer, AlternateCharacterSetForLineDrawing) {
    RendererSetup setup;
    setup.glyphs = GlyphMode::Acs;
    setup.acsc = "qqxxllkk";
    setup.enterAcs = "<";
    setup.exitAcs = ">";
    Fixture f(setup);
    f.renderer.StartPage();
    f.screen.Write("\xDA\xC4\xBFz\xC1");  // the last has no acsc pair here: ASCII
    EXPECT_EQ(f.Render(), "\x1b[?25l\x1b[0m<lqk>z+");
}

TEST(Renderer, LineModeFollowsTheModelWhenItScrolls) {
    Fixture f;
    f.renderer.StartPage();
    f.screen.GotoXY(1, 25);
    f.screen.Write("last\n");
    const std::string out = f.Render();
    // The page grows to 25 rows, then one more line pushes it up.
    EXPECT_NE(out.find("last"), std::string::npos);
    f.screen.Write("next");
    EXPECT_EQ(f.Render(), "\x1b[1B\rnext");
}

// Just enough of a terminal to see where line-mode output lands: it wraps
// at its width (waiting in the last column until the next glyph), never
// rewraps its lines, and moves down only onto lines that were made.
class NarrowTerminal {
public:
    explicit NarrowTerminal(int width) : width_(width), lines_(1) {}

    void Feed(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                std::size_t j = i + 2;
                int n = 0;
                bool digits = false;
                while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == '?')) {
                    if (bytes[j] >= '0' && bytes[j] <= '9') {
                        n = n * 10 + (bytes[j] - '0');
                        digits = true;
                    }
                    ++j;
                }
                Control(bytes[j], digits ? n : 1);
                i = j;
            } else if (b == '\r') {
                column_ = 0;
                pending_ = false;
            } else if (b == '\n') {
                ++line_;
                if (line_ == static_cast<int>(lines_.size())) lines_.emplace_back();
                pending_ = false;
            } else if (b >= 0x20 && (b & 0xC0) != 0x80) {
                std::size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
                Put(std::string(bytes.substr(i, length)));
                i += length - 1;
            }
        }
    }
    // A narrower or wider window: lines are cut, never rewrapped.
    void Resize(int width) {
        width_ = width;
        for (auto& line : lines_) {
            if (static_cast<int>(line.size()) > width) line.resize(static_cast<std::size_t>(width));
        }
        column_ = std::min(column_, width - 1);
        pending_ = false;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> text;
        for (const auto& line : lines_) {
            std::string t;
            for (const auto& cell : line) t += cell.empty() ? " " : cell;
            while (!t.empty() && t.back() == ' ') t.pop_back();
            text.push_back(t);
        }
        while (!text.empty() && text.back().empty()) text.pop_back();
        return text;
    }
    int Line() const { return line_; }
    int Column() const { return column_; }

private:
    void Control(char final, int n) {
        auto& line = lines_[static_cast<std::size_t>(line_)];
        switch (final) {
        case 'A': line_ = std::max(0, line_ - n); break;
        case 'B': line_ = std::min(static_cast<int>(lines_.size()) - 1, line_ + n); break;
        case 'C': column_ = std::min(width_ - 1, column_ + n); break;
        case 'K': if (static_cast<int>(line.size()) > column_) line.resize(static_cast<std::size_t>(column_)); break;
        case 'J':
            if (static_cast<int>(line.size()) > column_) line.resize(static_cast<std::size_t>(column_));
            for (std::size_t l = static_cast<std::size_t>(line_) + 1; l < lines_.size(); ++l) lines_[l].clear();
            break;
        default: return;  // colours and the cursor's visibility
        }
        pending_ = false;
    }
    void Put(std::string glyph) {
        if (pending_) {
            ++line_;
            if (line_ == static_cast<int>(lines_.size())) lines_.emplace_back();
            column_ = 0;
            pending_ = false;
        }
        auto& line = lines_[static_cast<std::size_t>(line_)];
        if (static_cast<int>(line.size()) <= column_) line.resize(static_cast<std::size_t>(column_) + 1);
        line[static_cast<std::size_t>(column_)] = std::move(glyph);
        if (column_ == width_ - 1) {
            pending_ = true;
        } else {
            ++column_;
        }
    }

    int width_;
    std::vector<std::vector<std::string>> lines_;
    int line_ = 0;
    int column_ = 0;
    bool pending_ = false;
};

std::string TrimmedRow(const Screen& screen, int row) {
    std::string text;
    for (int c = 1; c <= Screen::kColumns; ++c) text += static_cast<char>(screen.At(c, row).ch);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The model's rows as a terminal of that width shows them, each wrapped.
std::vector<std::string> Wrapped(const Screen& screen, int width, int rows) {
    std::vector<std::string> lines;
    for (int row = 1; row <= rows; ++row) {
        std::string text = TrimmedRow(screen, row);
        do {
            std::string line = text.substr(0, static_cast<std::size_t>(width));
            while (!line.empty() && line.back() == ' ') line.pop_back();
            lines.push_back(line);
            text.erase(0, std::min(text.size(), static_cast<std::size_t>(width)));
        } while (!text.empty());
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

TEST(Renderer, LineModeFollowsANarrowTerminalsWrap) {
    // A line input as the prompt has it: typed characters, Backspace erasing
    // the last, in bursts that are shown in between; a change of width
    // before a burst.
    struct Step {
        int width;       // 0: unchanged
        std::string typed;
        int erased;
    };
    struct Case {
        const char* name;
        int width;
        std::vector<Step> steps;
    };
    const std::string a36 = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::string a57 = a36 + "ABCDEFGHIJKLMNOPQRSTU";
    const Case cases[] = {
        {"80 columns", 80, {{0, a36, 15}, {0, "XY", 0}}},
        {"50 columns: erased across the terminal's wrap", 50, {{0, a36, 15}, {0, "XY", 0}}},
        {"50 columns: the model's wrap too", 50, {{0, a57, 0}, {0, "", 10}, {0, "12345678901", 0}, {0, "", 40}}},
        {"27 columns", 27, {{0, a57, 3}, {0, "", 30}}},
        {"ending exactly at the terminal's edge", 40, {{0, a36.substr(0, 14), 0}, {0, "x", 0}, {0, "", 1}, {0, "", 1}}},
        {"one character at a time", 30, {{0, "a", 0}, {0, "b", 0}, {0, "c", 0}, {0, "d", 0}, {0, "", 1}, {0, "", 1},
                                          {0, "", 1}, {0, "e", 0}}},
        {"made narrower before typing", 80, {{50, a36, 15}, {0, "XY", 0}}},
        {"made narrower with the line wrapped", 80, {{0, a36, 0}, {50, "", 15}, {0, "XY", 0}}},
        {"made wider with the line wrapped", 40, {{0, a57, 0}, {80, "", 5}, {0, "z", 0}}},
        {"narrower twice", 80, {{0, a57, 0}, {33, "", 0}, {20, "q", 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NarrowTerminal terminal(c.width);
        Fixture f;
        OutputBuffer out;
        f.renderer.StartPage();
        f.renderer.SetWidth(c.width, out);
        f.screen.Write("Heading\nline\n\nPlease enter a file name: ");
        int width = c.width;
        int typed = 0;
        terminal.Feed(f.Render(true));
        for (const Step& step : c.steps) {
            if (step.width != 0) {
                width = step.width;
                terminal.Resize(width);
                f.out.Clear();
                f.renderer.SetWidth(width, f.out);
                terminal.Feed(std::string(f.out.View()));
            }
            f.screen.Write(step.typed);
            typed += static_cast<int>(step.typed.size());
            for (int i = 0; i < step.erased && typed > 0; ++i, --typed) {
                f.screen.StepBack();
                f.screen.Put(' ');
                f.screen.StepBack();
            }
            terminal.Feed(f.Render(true));
            EXPECT_EQ(terminal.Lines(), Wrapped(f.screen, width, f.screen.Row()));
            // The cursor where the next character will show.
            int line = (f.screen.Column() - 1) / width;
            for (int row = 1; row < f.screen.Row(); ++row) {
                line += std::max(1, (static_cast<int>(TrimmedRow(f.screen, row).size()) + width - 1) / width);
            }
            EXPECT_EQ(terminal.Line(), line);
            EXPECT_EQ(terminal.Column(), (f.screen.Column() - 1) % width);
        }
    }
}

TEST(Renderer, AChangeOfWidthRedrawsOnlyTheCursorsLine) {
    Fixture f;
    f.renderer.StartPage();
    OutputBuffer out;
    f.renderer.SetWidth(80, out);
    EXPECT_EQ(out.Size(), 0u);
    f.renderer.SetWidth(40, out);
    EXPECT_EQ(out.Size(), 0u) << "nothing is shown yet";
    f.screen.Write("first\nName: abc");
    f.Render(true);
    f.renderer.SetWidth(20, out);
    EXPECT_EQ(std::string(out.View()), "\r\x1b[J") << "the cursor's line, from its start";
    EXPECT_EQ(f.Render(true), "Name: abc");
}

}  // namespace
}  // namespace tintlab
