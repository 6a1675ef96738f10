#include "console/Tty.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tintlab::tty {

namespace {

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
    void WriteTo(int fd) const {
        const int i = current;
        const char* p = bytes[i];
        sig_atomic_t left = length[i];
        while (left > 0) {
            const ssize_t n = write(fd, p, static_cast<std::size_t>(left));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            p += n;
            left -= static_cast<sig_atomic_t>(n);
        }
    }
};

int terminalFd = -1;  // where the modes are set
int outputFd = -1;    // where the restore bytes go
termios savedModes;
termios rawModes;
volatile sig_atomic_t haveSavedModes = 0;
volatile sig_atomic_t rawActive = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t resumed = 0;
SignalSafeBytes restoreBytes;
SignalSafeBytes resumeBytes;
int wakePipe[2] = {-1, -1};
bool handlersInstalled = false;

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

void Wake() {
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(wakePipe[1], &byte, 1);
    }
}

void PutTerminalBack() {
    if (terminalFd < 0) return;
    restoreBytes.WriteTo(outputFd);
    if (rawActive && haveSavedModes) tcsetattr(terminalFd, TCSANOW, &savedModes);
}

void SetHandler(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(sig, &action, nullptr);
}

// Puts the terminal back, then lets the signal take its normal course, so
// that the exit status tells which signal ended the program.
void OnEndingSignal(int sig) {
    const int savedErrno = errno;
    PutTerminalBack();
    SetHandler(sig, SIG_DFL);
    raise(sig);  // delivered, with the default action, when the handler returns
    errno = savedErrno;
}

// Gives the terminal back to the shell while the program is stopped.
void OnStop(int) {
    const int savedErrno = errno;
    PutTerminalBack();
    SetHandler(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);  // stops here; SIGCONT goes on below
    SetHandler(SIGTSTP, OnStop);
    errno = savedErrno;
}

// Takes the terminal again after a stop; the screen is painted again by the
// key loop, woken through the pipe.
void OnContinue(int) {
    const int savedErrno = errno;
    if (terminalFd >= 0) {
        if (rawActive) tcsetattr(terminalFd, TCSANOW, &rawModes);
        resumeBytes.WriteTo(outputFd);
    }
    resumed = 1;
    Wake();
    errno = savedErrno;
}

void OnResize(int) {
    const int savedErrno = errno;
    resized = 1;
    Wake();
    errno = savedErrno;
}

void RestoreAtExit() { Restore(); }

}  // namespace

bool IsTerminal(int fd) { return isatty(fd) == 1; }

bool WindowSize(int fd, int& columns, int& rows) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
    columns = size.ws_col;
    rows = size.ws_row;
    return true;
}

bool TakeOver(int inputFd, int outFd) {
    if (terminalFd >= 0) return true;
    termios modes{};
    if (tcgetattr(inputFd, &modes) != 0) return false;
    savedModes = modes;
    haveSavedModes = 1;
    outputFd = outFd;
    terminalFd = inputFd;
    if (!handlersInstalled) {
        handlersInstalled = true;
        if (pipe(wakePipe) == 0) {
            for (int end : wakePipe) {
                fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
                fcntl(end, F_SETFD, FD_CLOEXEC);
            }
        }
        // A signal that whoever started us ignores (nohup, a background job)
        // stays ignored.
        for (int sig : kEndingSignals) {
            struct sigaction old {};
            if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
            SetHandler(sig, OnEndingSignal);
        }
        SetHandler(SIGTSTP, OnStop);
        SetHandler(SIGCONT, OnContinue);
        SetHandler(SIGWINCH, OnResize);
        std::atexit(RestoreAtExit);
    }
    return true;
}

void EnterRawMode() {
    if (terminalFd < 0 || rawActive) return;
    rawModes = savedModes;
    rawModes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    rawModes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    rawModes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    rawModes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    rawModes.c_cflag |= CS8;
    rawModes.c_cc[VMIN] = 1;
    rawModes.c_cc[VTIME] = 0;
    if (tcsetattr(terminalFd, TCSANOW, &rawModes) == 0) rawActive = 1;
}

void SetRestoreBytes(std::string_view bytes) { restoreBytes.Set(bytes); }
void SetResumeBytes(std::string_view bytes) { resumeBytes.Set(bytes); }

void Restore() {
    if (terminalFd < 0) return;
    PutTerminalBack();
    restoreBytes.Set({});
    resumeBytes.Set({});
    rawActive = 0;
}

void HangUp() {
    Restore();
    SetHandler(SIGHUP, SIG_DFL);
    raise(SIGHUP);
    _exit(129);  // where SIGHUP was blocked or ignored by whoever started us
}

int WakeDescriptor() { return wakePipe[0]; }

bool TakeResized() {
    const bool was = resized != 0;
    resized = 0;
    return was;
}

bool TakeResumed() {
    const bool was = resumed != 0;
    resumed = 0;
    return was;
}

bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace tintlab::tty
