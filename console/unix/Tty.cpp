#include "console/unix/Tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/EndingSignals.h"
#include "base/WriteAll.h"

namespace tintlab::tty {

namespace {

// A write from a signal handler waits at most this long, this many times,
// for a terminal to take more bytes: a slow line gets its bytes, a terminal
// whose output is suspended (Scroll Lock, tcflow) does not hold the end up.
constexpr int kHandlerWaitMs = 500;
constexpr int kHandlerWaits = 4;

// Writes from a signal handler without blocking for ever. The descriptor's
// flags are shared with the shell, so O_NONBLOCK is set only for the write.
void WriteBounded(int fd, const char* p, std::size_t left) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return;
    const bool wasBlocking = (flags & O_NONBLOCK) == 0;
    if (wasBlocking && fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return;
    int waits = 0;
    tintlab::WriteAll(
        p, left, [fd](const char* bytes, std::size_t count, std::size_t) { return write(fd, bytes, count); },
        [fd, &waits] {
            if (waits++ >= kHandlerWaits) return EAGAIN;
            pollfd room{fd, POLLOUT, 0};
            return poll(&room, 1, kHandlerWaitMs) > 0 ? 0 : EAGAIN;
        });
    if (wasBlocking) fcntl(fd, F_SETFL, flags);
}

// A byte string that a signal handler may read at any moment: written into
// the idle half, then made current with one store.
struct SignalSafeBytes {
    char bytes[2][256];
    volatile sig_atomic_t length[2];
    volatile sig_atomic_t current;

    void Set(std::string_view text) {
        const int next = 1 - current;
        const std::size_t n = text.size() < sizeof bytes[0] ? text.size() : sizeof bytes[0];
        if (n > 0) std::memcpy(bytes[next], text.data(), n);
        length[next] = static_cast<sig_atomic_t>(n);
        current = next;
    }
    std::string_view Get() const {
        const int i = current;
        return {bytes[i], static_cast<std::size_t>(length[i])};
    }
};

int terminalFd = -1;  // where the modes are set
int outputFd = -1;    // where the restore bytes go
termios savedModes;
termios rawModes;  // as the terminal reported them back
volatile sig_atomic_t haveSavedModes = 0;
volatile sig_atomic_t rawActive = 0;
// The terminal is the user's while the program is stopped: its modes and
// screen were given back, or the shell took it meanwhile.
volatile sig_atomic_t givenBack = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t resumed = 0;
volatile sig_atomic_t resumeError = 0;
// Continued in the background where no shell can bring it to the front.
volatile sig_atomic_t lostForeground = 0;
SignalSafeBytes restoreBytes;
SignalSafeBytes resumeBytes;
int wakePipe[2] = {-1, -1};
bool handlersInstalled = false;

void Wake() {
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(wakePipe[1], &byte, 1);
    }
}

// Sets the modes, retrying on interruption (a stop and continue in between);
// 0, or the error.
int SetModes(const termios& modes) {
    for (;;) {
        if (tcsetattr(terminalFd, TCSANOW, &modes) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

bool SameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Whether the terminal is this program's to change: its process group is in
// front, or job control does not apply (it is not the controlling terminal).
bool InForeground() {
    const pid_t front = tcgetpgrp(terminalFd);
    return front <= 0 || front == getpgrp();
}

// A job started in the background waits, stopped, until the shell brings it
// to the foreground, as shells and curses programs do. The kernel itself
// checks and stops: asking to be the foreground group, which we already are
// once in front, raises SIGTTOU for a background group in the same step, so
// that no bg or fg between a check and a stop can leave the program stopped
// in front. False where the wait can never end: in an orphaned process
// group the kernel refuses instead of stopping (ENOTTY from this call).
bool WaitForForeground(int fd) {
    const pid_t front = tcgetpgrp(fd);
    if (front <= 0 || front == getpgrp()) return true;
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction old {};
    sigaction(SIGTTOU, &stop, &old);
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigset_t mask;
    sigprocmask(SIG_UNBLOCK, &ttou, &mask);
    int result = 0;
    while ((result = tcsetpgrp(fd, getpgrp())) != 0 && errno == EINTR) {
    }
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    sigaction(SIGTTOU, &old, nullptr);
    return result == 0;
}

// From a signal handler: the modes first (TCSANOW does not wait for output),
// then the bytes, written without blocking for ever.
void PutTerminalBackFromHandler() {
    if (terminalFd < 0 || givenBack || !InForeground()) return;
    if (rawActive && haveSavedModes) SetModes(savedModes);
    const std::string_view bytes = restoreBytes.Get();
    WriteBounded(outputFd, bytes.data(), bytes.size());
}

void SetHandler(int sig, void (*handler)(int), int flags, bool blockAll) {
    struct sigaction action {};
    action.sa_handler = handler;
    if (blockAll) {
        sigfillset(&action.sa_mask);
    } else {
        sigemptyset(&action.sa_mask);
    }
    action.sa_flags = flags;
    sigaction(sig, &action, nullptr);
}

void SetDefault(int sig) { SetHandler(sig, SIG_DFL, 0, false); }

// Puts the terminal back, then lets the signal take its normal course, so
// that the exit status tells which signal ended the program.
void OnEndingSignal(int sig) {
    const int savedErrno = errno;
    PutTerminalBackFromHandler();
    SetDefault(sig);
    raise(sig);  // delivered, with the default action, when the handler returns
    errno = savedErrno;
}

// Whether a continue waits behind the handler that runs now.
bool ContinuePending() {
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
}

// Takes the terminal again after it was given back: the raw modes, the
// resume bytes, and the key loop woken to paint. In the background (bg) the
// program first waits, stopped by the kernel, until the shell brings it to
// the foreground (fg), as when it was started with &; the fg continues it
// here. Where nobody can (an orphaned group) the key loop is told.
void TakeTerminalAgain() {
    if (terminalFd < 0 || !rawActive || !givenBack) return;
    if (!WaitForForeground(terminalFd)) {
        lostForeground = 1;
        Wake();
        return;
    }
    const int error = SetModes(rawModes);
    if (error != 0) {
        resumeError = error;
    } else {
        givenBack = 0;
        // May block while output is suspended; an ending signal still gets
        // through, as it is not held back here.
        WriteAll(outputFd, resumeBytes.Get());
    }
    resumed = 1;
    Wake();
}

// Gives the terminal back to the shell while the program is stopped. The
// stop is not always real: a continue that came while the terminal was
// being given back is discarded by the stop signal (so the stop is left
// out), and in an orphaned process group (the program is the command of a
// tmux pane, xterm -e, ssh -t) the kernel discards the stop itself. Where no
// continue waits behind the stop, the program runs on, and takes the
// terminal again at once.
void OnStop(int) {
    const int savedErrno = errno;
    if (!givenBack && rawActive) {
        PutTerminalBackFromHandler();
        givenBack = 1;
    }
    SetDefault(SIGTSTP);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    // Looked at last, so that a continue can still be lost only in the
    // moment between this look and the stop.
    if (!ContinuePending()) raise(SIGTSTP);  // stops here, where it stops at all
    // A further stop waits until this one is done.
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    SetHandler(SIGTSTP, OnStop, SA_RESTART, true);
    // A pending continue is handled by OnContinue when this handler returns.
    if (!ContinuePending()) TakeTerminalAgain();
    errno = savedErrno;
}

// Takes the terminal again after a stop; the screen is painted again by the
// key loop, woken through the pipe. A continue without a stop changes
// nothing.
void OnContinue(int) {
    const int savedErrno = errno;
    if (terminalFd >= 0 && rawActive) {
        // A stop that no handler saw (SIGSTOP): the shell has set its own
        // modes meanwhile.
        termios now{};
        if (!givenBack && tcgetattr(terminalFd, &now) == 0 && !SameModes(now, rawModes)) givenBack = 1;
        TakeTerminalAgain();
    }
    errno = savedErrno;
}

void OnResize(int) {
    const int savedErrno = errno;
    resized = 1;
    Wake();
    errno = savedErrno;
}

void RestoreAtExit() { Restore(); }

// Installs a handler unless whoever started the program ignores the signal
// (nohup, a background job): that one stays ignored.
void Handle(int sig, void (*handler)(int), int flags, bool blockAll) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    SetHandler(sig, handler, flags, blockAll);
}

void InstallHandlers() {
    if (handlersInstalled) return;
    handlersInstalled = true;
    if (pipe(wakePipe) == 0) {
        for (int end : wakePipe) {
            fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
            fcntl(end, F_SETFD, FD_CLOEXEC);
        }
    }
    for (const EndingSignal& s : kEndingSignals) Handle(s.number, OnEndingSignal, 0, true);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Handle(sig, OnEndingSignal, 0, true);
    Handle(SIGTSTP, OnStop, SA_RESTART, true);
    // Not all held back: an ending signal must get through a resume write
    // that blocks. Not restarted: a read that a stop interrupted (a read in
    // the background) returns, so that the key loop paints again at once.
    struct sigaction action {};
    action.sa_handler = OnContinue;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGTSTP);
    sigaddset(&action.sa_mask, SIGWINCH);
    action.sa_flags = 0;
    sigaction(SIGCONT, &action, nullptr);
    SetHandler(SIGWINCH, OnResize, SA_RESTART, false);
    std::atexit(RestoreAtExit);
}

// Holds every signal back while the terminal is restored in the normal
// way, so that a handler meanwhile does not restore it a second time.
class HoldSignals {
public:
    HoldSignals() {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &saved_);
    }
    ~HoldSignals() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    HoldSignals(const HoldSignals&) = delete;
    HoldSignals& operator=(const HoldSignals&) = delete;

private:
    sigset_t saved_;
};

}  // namespace

bool IsTerminal(int fd) { return isatty(fd) == 1; }

bool WindowSize(int fd, int& columns, int& rows) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
    columns = size.ws_col;
    rows = size.ws_row;
    return true;
}

bool TakeOver(int inputFd, int outFd, Problem& problem) {
    if (terminalFd >= 0) return true;
    InstallHandlers();
    if (!WaitForForeground(inputFd)) {
        problem = {
            "cannot take the terminal: the program runs in the background, and no shell is there to bring "
            "it to the foreground",
            0};
        return false;
    }
    // Noted in the foreground: in the background they would be the modes
    // that the shell uses while it reads a command.
    termios modes{};
    while (tcgetattr(inputFd, &modes) != 0) {
        if (errno != EINTR) {
            problem = {"cannot read the terminal's modes", errno};
            return false;
        }
    }
    savedModes = modes;
    haveSavedModes = 1;
    outputFd = outFd;
    terminalFd = inputFd;
    return true;
}

bool EnterRawMode(Problem& problem) {
    if (terminalFd < 0) return false;
    if (rawActive) return true;
    termios raw = savedModes;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Marked first: a signal from here on puts the saved modes back.
    rawModes = raw;
    rawActive = 1;
    if (const int error = SetModes(raw); error != 0) {
        rawActive = 0;
        problem = {"cannot set the terminal to raw mode", error};
        return false;
    }
    // tcsetattr succeeds where any of the changes was made: see that the
    // ones the keys depend on were.
    termios applied{};
    constexpr tcflag_t kKeyModes = ECHO | ICANON | ISIG | IEXTEN;
    const bool read = tcgetattr(terminalFd, &applied) == 0;
    if (!read || (applied.c_lflag & kKeyModes) != 0 || applied.c_cc[VMIN] != 1 || applied.c_cc[VTIME] != 0) {
        problem = {"cannot set the terminal to raw mode", read ? 0 : errno};
        SetModes(savedModes);
        rawActive = 0;
        return false;
    }
    rawModes = applied;
    return true;
}

void SetRestoreBytes(std::string_view bytes) { restoreBytes.Set(bytes); }
void SetResumeBytes(std::string_view bytes) { resumeBytes.Set(bytes); }

bool Restore() {
    if (terminalFd < 0) return true;
    int error = 0;
    char bytes[sizeof restoreBytes.bytes[0]];
    std::size_t length = 0;
    {
        // Done once: a signal meanwhile finds nothing left to restore.
        const HoldSignals hold;
        if (!givenBack) {
            if (rawActive && haveSavedModes) error = SetModes(savedModes);
            const std::string_view pending = restoreBytes.Get();
            length = pending.size();
            if (length > 0) std::memcpy(bytes, pending.data(), length);
        }
        restoreBytes.Set({});
        resumeBytes.Set({});
        rawActive = 0;
    }
    WriteAll(outputFd, std::string_view(bytes, length));
    errno = error;
    return error == 0;
}

void HangUp() {
    Restore();
    SetDefault(SIGHUP);
    raise(SIGHUP);
    _exit(129);  // where SIGHUP was blocked or ignored by whoever started us
}

int WakeDescriptor() { return wakePipe[0]; }

bool TakeResized() {
    const bool was = resized != 0;
    resized = 0;
    return was;
}

bool TakeResumed(Problem& problem) {
    const bool was = resumed != 0;
    resumed = 0;
    problem = {};
    if (lostForeground != 0) {
        problem = {
            "cannot take the terminal again: the program was continued in the background, and no shell is "
            "there to bring it to the foreground",
            0};
    } else if (resumeError != 0) {
        problem = {"cannot set the terminal to raw mode again after a stop", resumeError};
    }
    resumeError = 0;
    return was;
}

int WriteAll(int fd, std::string_view bytes) {
    return tintlab::WriteAll(
        bytes.data(), bytes.size(),
        [fd](const char* p, std::size_t count, std::size_t) { return write(fd, p, count); },
        [fd] {
            // A terminal that another program left non-blocking: wait for room.
            pollfd room{fd, POLLOUT, 0};
            return poll(&room, 1, -1) >= 0 || errno == EINTR ? 0 : errno;
        });
}

}  // namespace tintlab::tty
