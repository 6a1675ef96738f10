/*
 * Starts a program on a new pseudo-terminal and keeps a libvterm screen in step with what it
 * writes. The constructor forks and execs; after that no thread runs, and output moves only when a
 * method pumps the descriptors. Pump reads the master, records the raw bytes and hands them to
 * Show, which feeds the emulator and returns its answers to recognised questions through Send. The
 * wait methods pump in a loop, while the cell, row and cursor readers report only what has been
 * pumped so far. The parent also keeps the slave side open, to read modes and flags and suspend
 * output.
 */
#include "PtySession.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace tintlab::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Encodes one code point in one to four bytes, with the high bits first. U+2588 takes the
// three-byte branch: 0xE0|0x2, 0x80|0x16 and 0x80|0x08 give E2 96 88.
void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// In the session leader: forks the job and returns in it, in a process group
// of its own and in front; the leader stays its parent, as a job-control
// shell does, waits for it and ends as it ended.
void RunAsJob(int jobWriter) {
    const pid_t job = fork();
    if (job < 0) _exit(127);
    if (job == 0) {
        close(jobWriter);
        // The leader makes the same call for the job, so the group exists whichever of the two
        // runs first; tcsetpgrp below needs it.
        setpgid(0, 0);
        // In the background until the terminal is ours: the change must not
        // stop us.
        sigset_t ttou;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, nullptr);
        tcsetpgrp(STDIN_FILENO, getpid());
        sigprocmask(SIG_UNBLOCK, &ttou, nullptr);
        return;
    }
    setpgid(job, job);
    // The constructor blocks on this pid. If the leader ends before writing it, the closed pipe
    // gives end of file there instead of a hang.
    [[maybe_unused]] const ssize_t n = write(jobWriter, &job, sizeof job);
    close(jobWriter);
    int status = 0;
    // Without WUNTRACED the wait returns only when the job has ended, so a stopped job leaves the
    // leader waiting, and a later SIGCONT can resume it.
    while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        // The leader dies of the job's signal so that the test sees the same wait status; the zero
        // limit keeps it from leaving a core file of its own.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        signal(WTERMSIG(status), SIG_DFL);
        kill(getpid(), WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

}  // namespace

// Takes one byte at a time and keeps its state between calls, so a question split over two reads
// is still found.
QuestionScanner::Step QuestionScanner::Feed(char byte) {
    const auto b = static_cast<unsigned char>(byte);
    // An escape byte starts a new sequence from any state, also in the middle of an unfinished
    // one.
    if (b == 0x1B) {
        state_ = State::Escape;
        return Step::SequenceBegins;
    }
    switch (state_) {
    case State::Ground: return Step::Other;
    case State::Escape:
        state_ = b == '[' ? State::Csi : State::Ground;
        csi_.clear();
        return Step::Other;
    case State::Csi:
        // Controls act inside a sequence without ending it.
        if (b < 0x20) return Step::Other;
        if (b < 0x40) {
            // The cap bounds the memory. A cut-off string has 16 bytes and so can't be mistaken
            // for "0" or "6".
            if (csi_.size() < 16) csi_ += byte;
            return Step::Other;
        }
        state_ = State::Ground;
        // The parameters must match exactly: ESC [ > c leaves ">" here and is no question, so Show
        // drops whatever the emulator answers to it.
        if ((b == 'c' && (csi_.empty() || csi_ == "0")) || (b == 'n' && csi_ == "6")) return Step::Question;
        return Step::Other;
    }
    return Step::Other;
}

int PtySession::OnTermProp(int prop, void* value, void* user) {
    auto* self = static_cast<PtySession*>(user);
    const auto* v = static_cast<VTermValue*>(value);
    if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = v->boolean != 0;
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = v->boolean != 0;
    if (prop == VTERM_PROP_MOUSE) self->mouseMode_ = v->number;
    return 1;
}

PtySession::PtySession(SessionOptions options) : repeats_(options.repeats), silent_(options.silent) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(options.columns);
    size.ws_row = static_cast<unsigned short>(options.rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
    // Taken before the fork, so these are the terminal's modes before the program could change
    // them.
    tcgetattr(slave_, &before_);
    int errPipe[2] = {-1, -1};
    if (!options.stderrToTerminal && pipe(errPipe) != 0) throw std::runtime_error("pipe failed");

    vt_ = vterm_new(options.rows, options.columns);
    screen_ = vterm_obtain_screen(vt_);
    // libvterm keeps the pointer to this table, so it must outlive the constructor. All sessions
    // can share it because the session itself comes in as the user pointer.
    static VTermScreenCallbacks callbacks{};
    callbacks.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
        return OnTermProp(static_cast<int>(prop), val, user);
    };
    callbacks.bell = [](void* user) {
        ++static_cast<PtySession*>(user)->bells_;
        return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);

    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=/tmp", "LANG=C.UTF-8", "TERM=xterm-256color",
                                    "COLORTERM=truecolor"};
    // "NAME=value" sets a variable, a bare "NAME" unsets it.
    for (const auto& extra : options.environment) {
        const auto equals = extra.find('=');
        // The "=" belongs to the prefix, so unsetting "LANG" leaves a "LANGUAGE=..." entry alone.
        // For a bare name, substr with npos takes the whole string.
        const std::string prefix = extra.substr(0, equals) + "=";
        std::erase_if(env, [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
        if (equals != std::string::npos) env.push_back(extra);
    }

    // The emulator speaks UTF-8 where the program's locale says so, as a
    // user's terminal and locale agree: the first of LC_ALL, LC_CTYPE and
    // LANG that is set and not empty.
    bool utf8 = false;
    for (const char* name : {"LC_ALL=", "LC_CTYPE=", "LANG="}) {
        const auto found = std::find_if(env.begin(), env.end(), [&](const std::string& e) {
            // An entry no longer than its prefix, such as "LC_ALL=", is set but empty, and the
            // search goes on to the next name.
            return e.rfind(name, 0) == 0 && e.size() > std::strlen(name);
        });
        if (found == env.end()) continue;
        utf8 = found->find("UTF-8") != std::string::npos || found->find("utf8") != std::string::npos;
        break;
    }
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    vterm_screen_reset(screen_, 1);

    int jobPipe[2] = {-1, -1};
    if (options.asJob && pipe(jobPipe) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // The order matters: only a session leader without a controlling terminal can take one
        // with TIOCSCTTY.
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, 0);
        dup2(slave_, 1);
        dup2(options.stderrToTerminal ? slave_ : errPipe[1], 2);
        // The job pipe moves to 255, just above the range closed next, so it alone survives beside
        // the three standard descriptors.
        const int jobWriter = options.asJob ? dup2(jobPipe[1], 255) : -1;
        for (int fd = 3; fd < 255; ++fd) close(fd);
        if (!options.asJob) close(255);
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
        // Ignored signals and the blocked mask pass through exec, so both are reset lest the
        // program inherit the test runner's settings.
        for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Returns only in the job. The leader stays inside until the job ends and then exits, so
        // what follows runs in the program's process alone.
        if (options.asJob) RunAsJob(jobWriter);
        if (options.inChild) options.inChild();
        std::vector<char*> args;
        for (auto& a : options.argv) args.push_back(a.data());
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        // execve doesn't search PATH, so argv[0] must be a usable path. A failure shows up as exit
        // 127, a failed chdir above as 126.
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    if (errPipe[1] >= 0) close(errPipe[1]);
    stderrPipe_ = errPipe[0];
    programPid_ = pid_;
    if (options.asJob) {
        // The parent's copy of the write end must go first, or the read below would never see end
        // of file if the leader failed.
        close(jobPipe[1]);
        pid_t job = -1;
        ssize_t n = 0;
        while ((n = read(jobPipe[0], &job, sizeof job)) < 0 && errno == EINTR) {
        }
        close(jobPipe[0]);
        if (n != static_cast<ssize_t>(sizeof job)) throw std::runtime_error("the job did not start");
        programPid_ = job;
    }
    // Pump reads until nothing is left, which would block for ever on a blocking descriptor. The
    // flag is set on the master and so doesn't reach the slave that the program uses.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (stderrPipe_ >= 0) fcntl(stderrPipe_, F_SETFL, fcntl(stderrPipe_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
    // The job is the leader's child, not ours, so it gets its own SIGKILL before the leader does.
    if (programPid_ != pid_ && pid_ > 0 && Running()) kill(programPid_, SIGKILL);
    // Running may already have collected the leader; only one that is still alive is killed and
    // waited for here.
    if (pid_ > 0 && Running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    if (stderrPipe_ >= 0) close(stderrPipe_);
    if (vt_ != nullptr) vterm_free(vt_);
}

// Carries on after a partial write with the bytes left over. An interrupted write or a full queue
// is retried at once; on other errors the rest is dropped without a report.
void PtySession::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void PtySession::Press(EmulatorKey key) {
    VTermKey k = VTERM_KEY_NONE;
    switch (key) {
    case EmulatorKey::Up: k = VTERM_KEY_UP; break;
    case EmulatorKey::Down: k = VTERM_KEY_DOWN; break;
    case EmulatorKey::Left: k = VTERM_KEY_LEFT; break;
    case EmulatorKey::Right: k = VTERM_KEY_RIGHT; break;
    case EmulatorKey::PageUp: k = VTERM_KEY_PAGEUP; break;
    case EmulatorKey::PageDown: k = VTERM_KEY_PAGEDOWN; break;
    case EmulatorKey::Home: k = VTERM_KEY_HOME; break;
    case EmulatorKey::End: k = VTERM_KEY_END; break;
    case EmulatorKey::Insert: k = VTERM_KEY_INS; break;
    case EmulatorKey::Delete: k = VTERM_KEY_DEL; break;
    case EmulatorKey::Escape: k = VTERM_KEY_ESCAPE; break;
    case EmulatorKey::Enter: k = VTERM_KEY_ENTER; break;
    case EmulatorKey::Backspace: k = VTERM_KEY_BACKSPACE; break;
    case EmulatorKey::F1: k = static_cast<VTermKey>(VTERM_KEY_FUNCTION(1)); break;
    }
    // libvterm puts the encoded key in its output buffer. Show leaves that buffer empty, so what
    // is read here belongs to this key alone.
    vterm_keyboard_key(vt_, k, VTERM_MOD_NONE);
    char bytes[64];
    const std::size_t n = vterm_output_read(vt_, bytes, sizeof bytes);
    Send(std::string_view(bytes, n));
}

void PtySession::Click(int column, int row, int button) {
    // libvterm counts from 0 with the row first: column 1, row 25 becomes row 24, column 0.
    vterm_mouse_move(vt_, row - 1, column - 1, VTERM_MOD_NONE);
    vterm_mouse_button(vt_, button, true, VTERM_MOD_NONE);
    if (button < 4) vterm_mouse_button(vt_, button, false, VTERM_MOD_NONE);
    char bytes[64];
    // Read even when nothing will be sent, so that these bytes don't turn up in front of the next
    // key.
    const std::size_t n = vterm_output_read(vt_, bytes, sizeof bytes);
    // libvterm reports in the X10 form even where no mouse mode is set; a
    // terminal sends nothing then.
    if (mouseMode_ != 0) Send(std::string_view(bytes, n));
}

// Waits at most the given time for the first data, then takes everything ready on both
// descriptors. Without a stderr pipe only the first entry is polled.
void PtySession::Pump(int timeoutMs) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {stderrPipe_, POLLIN, 0}};
    const int ready = poll(fds, stderrPipe_ >= 0 ? 2 : 1, timeoutMs);
    if (ready <= 0) return;
    char bytes[4096];
    if (fds[0].revents != 0) {
        for (;;) {
            const ssize_t n = read(master_, bytes, sizeof bytes);
            if (n <= 0) break;
            // Output keeps the bytes as the program wrote them, before any repeats are expanded
            // for the emulator.
            output_.append(bytes, static_cast<std::size_t>(n));
            const std::string_view read(bytes, static_cast<std::size_t>(n));
            if (repeats_) {
                Show(repeater_.Feed(read));
            } else {
                Show(read);
            }
        }
    }
    if (stderrPipe_ >= 0 && fds[1].revents != 0) {
        for (;;) {
            const ssize_t n = read(stderrPipe_, bytes, sizeof bytes);
            if (n <= 0) break;
            stderr_.append(bytes, static_cast<std::size_t>(n));
        }
    }
}

// Each escape sequence goes to the emulator on its own, so that what it
// answers after a question is the answer to that question alone; its
// answers to anything else are dropped.
void PtySession::Show(std::string_view bytes) {
    char answer[256];
    const auto write = [&](std::size_t from, std::size_t to) {
        if (to > from) vterm_input_write(vt_, bytes.data() + from, to - from);
    };
    const auto drop = [&] {
        while (vterm_output_read(vt_, answer, sizeof answer) > 0) {
        }
    };
    // Bytes before this index have gone to the emulator. For "ab", ESC [ 6 n, "cd" the writes are
    // 0-1 at the escape, 2-5 at the question and 6-7 after the loop.
    std::size_t from = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const QuestionScanner::Step step = questions_.Feed(bytes[i]);
        if (step == QuestionScanner::Step::SequenceBegins) {
            write(from, i);
            drop();
            from = i;
        } else if (step == QuestionScanner::Step::Question) {
            write(from, i + 1);
            from = i + 1;
            // The emulator has now seen just what came before the question, so a cursor report
            // gives the position at that point.
            const std::size_t n = vterm_output_read(vt_, answer, sizeof answer);
            if (!silent_ && n > 0) {
                Send(std::string_view(answer, n));
                answered_ = Clock::now();
            }
            drop();
        }
    }
    // An unfinished sequence goes in as well: the scanner and the emulator both keep their state
    // and carry on with the next chunk.
    write(from, bytes.size());
    drop();
}

// Pumps before the first check, so the predicate is tested at least once, even with a limit of
// zero.
bool PtySession::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    for (;;) {
        Pump(0);
        if (done()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        // Short slices, because a predicate may depend on something that doesn't wake poll, such
        // as the process ending. With 7 ms left it waits 7, not 20.
        Pump(static_cast<int>(left < 20 ? left : 20));
    }
}

bool PtySession::WaitForText(std::string_view text, std::chrono::milliseconds limit) {
    // Each row ends in a newline without its trailing blanks, so a text that wraps to the next row
    // is not found.
    return WaitUntil([&] { return ScreenText().find(text) != std::string::npos; }, limit);
}

void PtySession::Settle(std::chrono::milliseconds quiet) {
    const auto end = Clock::now() + quiet;
    while (Clock::now() < end) Pump(10);
}

ShownCell PtySession::Cell(int column, int row) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    ShownCell shown;
    // A cell can hold a base character and combining marks; the list ends at a zero or at the
    // array's full length.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) AppendUtf8(shown.text, cell.chars[i]);
    if (shown.text.empty()) shown.text = " ";
    shown.defaultForeground = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg);
    shown.defaultBackground = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
    if (VTERM_COLOR_IS_INDEXED(&cell.fg)) shown.foregroundIndex = cell.fg.indexed.idx;
    if (VTERM_COLOR_IS_INDEXED(&cell.bg)) shown.backgroundIndex = cell.bg.indexed.idx;
    // The conversion overwrites its argument, so it works on copies, after the default and index
    // flags have been read from the cell.
    VTermColor fg = cell.fg;
    VTermColor bg = cell.bg;
    vterm_screen_convert_color_to_rgb(screen_, &fg);
    vterm_screen_convert_color_to_rgb(screen_, &bg);
    shown.foreground = {fg.rgb.red, fg.rgb.green, fg.rgb.blue};
    shown.background = {bg.rgb.red, bg.rgb.green, bg.rgb.blue};
    shown.bold = cell.attrs.bold != 0;
    shown.blink = cell.attrs.blink != 0;
    shown.reverse = cell.attrs.reverse != 0;
    return shown;
}

std::string PtySession::RowText(int row) const {
    int rows = 0;
    int columns = 0;
    vterm_get_size(vt_, &rows, &columns);
    std::string text;
    for (int column = 1; column <= columns; ++column) text += Cell(column, row).text;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string PtySession::ScreenText() const {
    int rows = 0;
    int columns = 0;
    vterm_get_size(vt_, &rows, &columns);
    std::string text;
    for (int row = 1; row <= rows; ++row) text += RowText(row) + "\n";
    return text;
}

void PtySession::CursorPosition(int& column, int& row) const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    column = pos.col + 1;
    row = pos.row + 1;
}

std::string PtySession::Stderr() {
    Pump(0);
    return stderr_;
}

void PtySession::Resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    // The emulator changes size before the program is told, so the redraw that SIGWINCH sets off
    // meets the new size.
    vterm_set_size(vt_, rows, columns);
    ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

void PtySession::Signal(int sig) { kill(programPid_, sig); }

pid_t PtySession::StopForeground() {
    WaitUntil(
        [&] {
            int unread = 0;
            // FIONREAD on the slave counts input the program hasn't read yet; if the call fails,
            // the input is taken as read. After the time limit the stop is sent anyway.
            const bool read = ioctl(slave_, FIONREAD, &unread) != 0 || unread == 0;
            return read && Clock::now() - answered_ >= std::chrono::milliseconds(200);
        },
        std::chrono::seconds(1));
    const pid_t group = ForegroundGroup();
    // A negative pid addresses the whole group. The check matters: a failed lookup gives -1, which
    // negated would signal process 1, and 0 would signal our own group.
    if (group > 0) kill(-group, SIGTSTP);
    return group;
}

bool PtySession::Stopped() const {
    std::ifstream in("/proc/" + std::to_string(programPid_) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The state letter follows the name in parentheses, which may itself contain ") ", so the last
    // one counts: "42 (a) b) T 1" gives T. A missing entry reads as not stopped.
    const auto end = stat.rfind(") ");
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'T';
}

// Asked on the master, since Linux refuses the slave to a process whose controlling terminal it
// isn't.
pid_t PtySession::ForegroundGroup() const { return tcgetpgrp(master_); }

bool PtySession::Running() {
    // A collected child can't be waited for again and its pid may be reused, so the first result
    // is kept.
    if (exited_) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    return !exited_;
}

int PtySession::WaitExit(std::chrono::milliseconds limit) {
    // Waiting goes on reading output, so a program with much left to write doesn't block on a full
    // terminal and can end.
    if (!WaitUntil([&] { return !Running(); }, limit)) return -1;
    // Picks up last output that arrives just after the process has ended.
    Settle(std::chrono::milliseconds(30));
    return status_;
}

termios PtySession::Modes() const {
    termios modes{};
    tcgetattr(slave_, &modes);
    return modes;
}

void PtySession::CloseMaster() {
    close(master_);
    // The -1 keeps the destructor from closing a number that may by then belong to another file.
    master_ = -1;
    close(slave_);
    slave_ = -1;
}

void PtySession::SuspendOutput(bool suspend) { tcflow(slave_, suspend ? TCOOFF : TCOON); }

// The child's descriptors are duplicates of this slave and share its status flags, so an
// O_NONBLOCK that the program leaves behind shows here.
int PtySession::SharedStatusFlags() const { return fcntl(slave_, F_GETFL); }

// Compares field by field, since padding in the struct could differ between equal modes.
bool ModesEqual(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string Describe(int status) {
    // -1 is WaitExit's time-out, not a wait status. Of real ones, 768 (3 << 8) gives "exit 3".
    if (status == -1) return "still running";
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

}  // namespace tintlab::e2e
