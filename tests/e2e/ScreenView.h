// One way of starting a program and reading its screen, for the suites
// that run every program: the Unix programs and the Windows programs under
// Wine in a pseudo-terminal read back through libvterm (PtyView.cpp), the
// DOS program in DOSBox read back from screenshots (DosBoxView.cpp). A
// test binary links the one its programs need.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Programs.h"
#include "tests/support/LayoutFixture.h"

namespace tintlab::e2e {

class ScreenView {
public:
    virtual ~ScreenView() = default;

    // Empty when the program started; else why not.
    virtual std::string Failure() const = 0;
    // Reads the screen again until done holds or the time runs out.
    virtual bool WaitUntil(const std::function<bool()>& done) = 0;
    // Rows are 1-based, trailing blanks removed.
    virtual std::string RowText(int row) const = 0;
    // Empty when rows 1-24 show the layout's picture with each cell in its
    // slot's attribute; else the cells or rows that do not.
    virtual std::string Differences(const LayoutFixture& layout, const std::vector<unsigned>& slots) const = 0;
    // Whether each update reaches the screen whole (the terminal's one
    // write), so that what comes with the status line is there with it.
    virtual bool WholeUpdates() const = 0;
    // A key, or text typed, as the user gives them.
    virtual void Press(EmulatorKey key) = 0;
    virtual void Type(const std::string& text) = 0;
    // What this way can see of the full screen that the editor takes, and of
    // the line mode of the statement after it.
    virtual void ExpectFullScreen() const = 0;
    virtual void ExpectLineMode() const = 0;
    // Waits for the program's end: "exit N" (DOS: 2 and more are "exit 2+").
    virtual std::string Finish() = 0;
    // What the way can see of the end: the terminal as it was.
    virtual void ExpectEnded() const = 0;
    // The row after the program's last line, once it has ended: empty on a
    // terminal; in DOSBox the batch's pause, which a DOS program's last line
    // (ended by the next prompt, not by the program) runs on into.
    virtual std::string RowAfterTheEnd() const = 0;
    // The files in the directory where the program started, but for what
    // the way itself put there.
    virtual std::vector<std::string> FilesWritten() const = 0;
    // The screen as text, for a failure's message.
    virtual std::string Dump() const = 0;

    bool WaitForRow(int row, const std::string& text) {
        return WaitUntil([&] { return RowText(row) == text; });
    }
    // The first row whose text is exactly text (less trailing blanks), or 0.
    int RowOf(std::string text) const {
        text.erase(text.find_last_not_of(' ') + 1);
        for (int row = 1; row <= 25; ++row) {
            if (RowText(row) == text) return row;
        }
        return 0;
    }
};

// The program started with these arguments in a scratch directory of its own.
std::unique_ptr<ScreenView> OpenScreenView(const Program& program, const std::vector<std::string>& args);

}  // namespace tintlab::e2e
