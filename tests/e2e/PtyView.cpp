// The pseudo-terminal way: the program on the terminal itself, or Wine's
// console showing the program's console on it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "ScreenView.h"

namespace tintlab::e2e {
namespace {

class PtyView : public ScreenView {
public:
    PtyView(const Program& program, const std::vector<std::string>& args)
        : program_(program), session_(Launch(program, args, dir_.Path())) {}

    std::string Failure() const override { return Present(program_) ? "" : Present(program_).message(); }
    bool WaitUntil(const std::function<bool()>& done) override {
        // Once the program has ended the screen changes no more (under Wine
        // its console may show the last of it a moment later): no long wait
        // for what cannot come; Dump then says how it ended.
        const auto grace = program_.way == Way::Wine ? std::chrono::seconds(2) : std::chrono::milliseconds(200);
        std::optional<std::chrono::steady_clock::time_point> ended;
        session_.WaitUntil([&] {
            if (done()) return true;
            if (session_.Running()) return false;
            const auto now = std::chrono::steady_clock::now();
            if (!ended) ended = now;
            return now - *ended > grace;
        });
        return done();
    }
    std::string RowText(int row) const override { return session_.RowText(row); }
    std::string Differences(const LayoutFixture& layout, const std::vector<unsigned>& slots) const override {
        return PictureDifferences(session_, layout) + ColourDifferences(session_, layout, slots, program_);
    }
    bool WholeUpdates() const override { return program_.way == Way::Terminal; }
    void Press(EmulatorKey key) override { e2e::Type(session_, program_, key); }
    void Type(const std::string& text) override { e2e::Type(session_, program_, text); }
    void ExpectFullScreen() const override {
        // Wine's console has no alternate screen.
        if (program_.way == Way::Terminal) {
            EXPECT_TRUE(session_.AltScreen());
        }
        EXPECT_FALSE(session_.CursorVisible());
        EXPECT_EQ(LookOf(session_.Cell(1, 25), program_.way), LookOf(7, program_))
            << "the status line is light grey on black";
    }
    void ExpectLineMode() const override {
        if (program_.way == Way::Terminal) {
            EXPECT_FALSE(session_.AltScreen());
        }
        EXPECT_TRUE(session_.CursorVisible());
    }
    std::string Finish() override { return Describe(session_.WaitExit()); }
    void ExpectEnded() const override {
        // Wine's console keeps the terminal's modes to itself.
        if (program_.way == Way::Terminal) {
            ExpectTerminalRestored(session_);
        } else {
            EXPECT_TRUE(session_.CursorVisible());
        }
    }
    std::string RowAfterTheEnd() const override { return ""; }
    std::vector<std::string> FilesWritten() const override { return DirectoryEntries(dir_.Path()); }
    std::string Dump() const override {
        std::string dump = session_.ScreenText();
        if (session_.EndStatus() != -1) {
            dump += "the program has ended: " + Describe(session_.EndStatus()) + "; its stderr:\n" +
                    session_.StderrRead();
        }
        return dump;
    }

private:
    Program program_;
    // Must stay declared before session_: the session starts the program in this directory as it
    // is constructed, and is destroyed first, which kills a program still running before the
    // directory object goes.
    TempDirectory dir_;
    PtySession session_;
};

}  // namespace

// The program is already started when this returns, and destroying the view ends it.
std::unique_ptr<ScreenView> OpenScreenView(const Program& program, const std::vector<std::string>& args) {
    return std::make_unique<PtyView>(program, args);
}

}  // namespace tintlab::e2e
