// Runs a program in a pseudo-terminal and reads its screen back through a
// real terminal emulator (libvterm), as a user's terminal would show it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/RepeatExpander.h"

struct VTerm;
struct VTermScreen;

namespace tintlab::e2e {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct ShownCell {
    std::string text;  // UTF-8; " " for an empty cell
    Rgb foreground;
    Rgb background;
    int foregroundIndex = -1;  // the palette index sent, or -1 for an RGB colour
    int backgroundIndex = -1;
    bool defaultForeground = false;
    bool defaultBackground = false;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
};

enum class EmulatorKey {
    Up,
    Down,
    Left,
    Right,
    PageUp,
    PageDown,
    Home,
    End,
    Insert,
    Delete,
    Escape,
    Enter,
    Backspace,
    F1
};

struct SessionOptions {
    std::vector<std::string> argv;         // argv[0] is the program's path
    std::vector<std::string> environment;  // "NAME=value" or "NAME" to unset, over a small clean set
    int columns = 80;
    int rows = 25;
    std::string directory;          // where the program starts; empty: the current one
    bool stderrToTerminal = false;  // else collected apart, see Stderr()
    std::function<void()> inChild;  // runs in the child before exec
    // The terminal repeats glyphs (REP) right, at its margin too, which
    // libvterm does not: the repeats are made in front of it.
    bool repeats = false;
    // The program runs as a job: a small stand-in for a job-control shell
    // leads the session, gives the program the terminal and waits for it.
    // Without one the program leads the session itself, and its process
    // group is orphaned: the kernel discards a SIGTSTP sent to it.
    bool asJob = false;
    // The terminal answers the two questions that every terminal answers,
    // the primary device attributes and the cursor position, as libvterm
    // does; silent, it answers nothing: for tests of a terminal that never
    // answers and for those that play the terminal themselves.
    bool silent = false;
};

// Finds in the program's output the questions that the terminal answers:
// ESC [ c or ESC [ 0 c, and ESC [ 6 n.
class QuestionScanner {
public:
    enum class Step { Other, SequenceBegins, Question };
    Step Feed(char byte);

private:
    enum class State { Ground, Escape, Csi };
    State state_ = State::Ground;
    std::string csi_;  // the parameter and intermediate bytes so far
};

class PtySession {
public:
    explicit PtySession(SessionOptions options);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    void Send(std::string_view bytes);
    // A key as the emulator encodes it (in the cursor mode the program set).
    void Press(EmulatorKey key);
    // The mouse as the emulator reports it, in the mode and form that the
    // program set, and not at all where it set none: the pointer moved to a
    // cell, then a button (1 the first, 4 and 5 the wheel up and down)
    // pressed and, but for the wheel, released.
    void Click(int column, int row, int button = 1);
    // Whether the emulator reports mouse buttons (the program asked it to).
    bool MouseReported() const { return mouseMode_ != 0; }

    // Reads the program's output until the predicate holds or the time runs out.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));
    bool WaitForText(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Reads whatever arrives within the time (to see that nothing more comes).
    void Settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(150));

    // Rows and columns are 1-based, as on the PC screen.
    std::string RowText(int row) const;  // trailing blanks removed
    std::string ScreenText() const;      // all rows, one per line
    ShownCell Cell(int column, int row) const;
    bool AltScreen() const { return altScreen_; }
    bool CursorVisible() const { return cursorVisible_; }
    // How often the program has rung the terminal's bell.
    int Bells() const { return bells_; }
    void CursorPosition(int& column, int& row) const;
    const std::string& Output() const { return output_; }
    std::string Stderr();
    // What has come on standard error so far, without reading on.
    const std::string& StderrRead() const { return stderr_; }

    void Resize(int columns, int rows);
    void Signal(int sig);
    // Stops what runs in front, as Ctrl-Z would where the program leaves the
    // key to the terminal (the editor reads it as a key): SIGTSTP to the
    // terminal's foreground process group, the job where a shell or asJob
    // runs the program, else the program itself. As a user's stop comes
    // later than a terminal's answers, it waits for the program to read what
    // the terminal sent (the kernel passes the bytes on a moment after they
    // were written: the last answer at least 200 ms ago, a second at most).
    // The group.
    pid_t StopForeground();
    // Waits for the program to end; the raw wait status, or -1 on time-out.
    int WaitExit(std::chrono::milliseconds limit = std::chrono::seconds(10));
    bool Running();
    // The raw wait status once the session's leader has ended, else -1.
    int EndStatus() const { return exited_ ? status_ : -1; }
    // Whether the program is stopped (by a signal), as a shell sees its job
    // before it continues it.
    bool Stopped() const;
    // The program's process (the job's, where it runs as one).
    pid_t Pid() const { return programPid_; }
    // The terminal's foreground process group (a job-control shell's job).
    pid_t ForegroundGroup() const;

    // The terminal's modes now, and as they were before the program started.
    termios Modes() const;
    const termios& ModesBefore() const { return before_; }
    // Closes the terminal's master side, as a dropped ssh link does.
    void CloseMaster();
    // Suspends or resumes the terminal's output, as Ctrl-S and Ctrl-Q or
    // Scroll Lock do (tcflow on the program's side).
    void SuspendOutput(bool suspend);
    // The status flags of the open terminal that the program shares with
    // whoever started it (O_NONBLOCK and the like).
    int SharedStatusFlags() const;

private:
    void Pump(int timeoutMs);
    // What the program wrote, to the emulator, and its answers back.
    void Show(std::string_view bytes);
    static int OnTermProp(int prop, void* value, void* user);

    int master_ = -1;
    int slave_ = -1;
    int stderrPipe_ = -1;
    pid_t pid_ = -1;         // the session's leader: the program, or its stand-in shell
    pid_t programPid_ = -1;  // where signals go
    int status_ = 0;
    bool exited_ = false;
    std::string output_;
    std::string stderr_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    bool altScreen_ = false;
    bool cursorVisible_ = true;
    int bells_ = 0;
    int mouseMode_ = 0;
    termios before_{};
    bool repeats_ = false;
    test::RepeatExpander repeater_;
    bool silent_ = false;
    QuestionScanner questions_;
    std::chrono::steady_clock::time_point answered_{};  // the last answer sent
};

bool ModesEqual(const termios& a, const termios& b);
std::string Describe(int waitStatus);

}  // namespace tintlab::e2e
