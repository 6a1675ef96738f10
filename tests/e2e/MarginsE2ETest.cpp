// Terminals with automatic margins but without xenl (ansi, pcansi, cons25,
// scoansi) move the cursor to the next row the moment column 80 is
// written. libvterm waits at the margin as xterm does, so the programs'
// bytes are read back here through a model that does not wait: a program
// that took such a terminal for one that waits would draw every row after
// a full one a row too low, and writing the bottom right cell would
// scroll the whole screen up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "Fixtures.h"
#include "Programs.h"

namespace tintlab::e2e {
namespace {

constexpr char kStatus[] = "Current work area: Border colour";

// An 80x25 terminal whose margin does not wait: just enough of the
// sequences the programs send to place the text.
class NoWaitTerminal {
public:
    NoWaitTerminal() : cells_(25, std::vector<std::string>(80, " ")) {}

    void Feed(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b && i + 1 < bytes.size()) {
                i = Escape(bytes, i);
            } else if (b == '\r') {
                column_ = 1;
            } else if (b == '\n') {
                Down();
            } else if (b == '\b') {
                if (column_ > 1) --column_;
            } else if (b == '\t') {
                column_ = std::min(80, (column_ - 1) / 8 * 8 + 9);
            } else if (b >= 0x20 && b != 0x7f) {
                const std::size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
                Put(std::string(bytes.substr(i, length)));
                i += length - 1;
            }
        }
    }
    std::vector<std::string> Rows(int count) const {
        std::vector<std::string> rows;
        for (int r = 0; r < count; ++r) {
            std::string text;
            for (const auto& cell : cells_[static_cast<std::size_t>(r)]) text += cell;
            rows.push_back(text);
        }
        return rows;
    }

private:
    std::size_t Escape(std::string_view bytes, std::size_t i) {
        const char kind = bytes[i + 1];
        if (kind == ']' || kind == 'P') {
            // A string up to BEL or ST.
            std::size_t j = i + 2;
            while (j < bytes.size() && bytes[j] != '\a' && !(bytes[j] == '\x1b' && j + 1 < bytes.size())) ++j;
            return bytes[j] == '\a' ? j : j + 1;
        }
        if (kind == '(' || kind == ')') return i + 2;
        if (kind != '[') return i + 1;
        std::size_t j = i + 2;
        std::vector<int> numbers{0};
        bool privateMode = false;
        while (j < bytes.size() && (static_cast<unsigned char>(bytes[j]) < 0x40)) {
            if (bytes[j] >= '0' && bytes[j] <= '9') {
                numbers.back() = numbers.back() * 10 + (bytes[j] - '0');
            } else if (bytes[j] == ';') {
                numbers.push_back(0);
            } else {
                privateMode = true;
            }
            ++j;
        }
        if (privateMode || j >= bytes.size()) return j;
        const auto n = [&](std::size_t k, int otherwise) {
            return k < numbers.size() && numbers[k] != 0 ? numbers[k] : otherwise;
        };
        switch (bytes[j]) {
        case 'H':
        case 'f':
            row_ = n(0, 1);
            column_ = n(1, 1);
            break;
        case 'G': column_ = n(0, 1); break;
        case 'd': row_ = n(0, 1); break;
        case 'A': row_ = std::max(1, row_ - n(0, 1)); break;
        case 'B': row_ = std::min(25, row_ + n(0, 1)); break;
        case 'C': column_ = std::min(80, column_ + n(0, 1)); break;
        case 'D': column_ = std::max(1, column_ - n(0, 1)); break;
        case 'X':
            for (int c = column_; c < column_ + n(0, 1) && c <= 80; ++c) At(c) = " ";
            break;
        case 'K':
            for (int c = column_; c <= 80; ++c) At(c) = " ";
            break;
        case 'J':
            if (numbers[0] == 2) {
                for (auto& r : cells_) r.assign(80, " ");
            }
            break;
        case 'b':
            for (int k = 0; k < n(0, 1); ++k) Put(last_);
            break;
        default: break;  // colours, modes and questions
        }
        return j;
    }
    std::string& At(int column) {
        return cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column - 1)];
    }
    void Down() {
        if (row_ < 25) {
            ++row_;
            return;
        }
        cells_.erase(cells_.begin());
        cells_.emplace_back(80, " ");
    }
    void Put(const std::string& glyph) {
        At(column_) = glyph;
        last_ = glyph;
        if (column_ < 80) {
            ++column_;
            return;
        }
        // The margin: at once to the next row.
        column_ = 1;
        Down();
    }

    std::vector<std::vector<std::string>> cells_;
    int row_ = 1;
    int column_ = 1;
    std::string last_ = " ";
};

class MarginsE2E : public ::testing::TestWithParam<Program> {};

TEST_P(MarginsE2E, WithoutXenlNoRowIsDrawnOutOfPlace) {
    for (const char* term : {"TERM=ansi", "TERM=cons25"}) {
        PtySession s(Launch(GetParam().path, {"/XE5"}, {term, "COLORTERM"}));
        ASSERT_TRUE(s.WaitForText(kStatus)) << term << s.ScreenText();
        s.Settle();
        NoWaitTerminal terminal;
        terminal.Feed(s.Output());
        EXPECT_EQ(RowDifferences(term, ShownRows(s), terminal.Rows(24)), "") << term;
        EXPECT_EQ(RowDifferences(term, ReadLayout("xer5").rows, terminal.Rows(24)), "") << term;
        // ansi has ech but no bce: an erase would show the terminal's own
        // background, so blanks are written.
        const std::string& out = s.Output();
        for (std::size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
            std::size_t end = at + 2;
            while (end < out.size() && out[end] >= '0' && out[end] <= '9') ++end;
            ASSERT_FALSE(end < out.size() && out[end] == 'X' && std::string_view(term) == "TERM=ansi")
                << term << ": an erase at byte " << at;
        }
        s.Press(EmulatorKey::Escape);
        ASSERT_TRUE(s.WaitForText("[y/N]?")) << term;
        s.Send("n");
        EXPECT_EQ(Describe(s.WaitExit()), "exit 0") << term;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, MarginsE2E, ::testing::ValuesIn(kPrograms), ProgramTestName);

}  // namespace
}  // namespace tintlab::e2e
