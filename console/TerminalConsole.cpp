/*
 * Puts the PC screen model on a real terminal: changes in the model are rendered into out_, which
 * Emit writes to standard output, while bytes from standard input pass through decoder_ and come
 * out as key bytes. Prepare must run before anything is drawn, and until it has, Flush does
 * nothing. The keyboard is taken late, on entering full screen or on the first wait for a key. The
 * signal handlers cannot ask this object anything, so UpdateRestoreBytes hands them ready-made
 * bytes when the cursor style, the screen in use or the hold on the keyboard changes.
 */
#include "console/TerminalConsole.h"

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/ColourMode.h"
#include "console/Glyphs.h"
#include "console/TerminalSetup.h"
#include "console/Terminfo.h"
#include "console/Tty.h"

namespace tintlab {

namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;

// terminfo's key strings and the PC scan codes they stand for.
struct KeyName {
    const char* capability;
    std::uint8_t scanCode;
};
// kf1 to kf10 count up from kScanF1, so kf10 is kScanF1 + 9; F11 and F12 do not continue that run
// and have constants of their own.
constexpr KeyName kKeyNames[] = {
    {"kcuu1", kScanUp},     {"kcud1", kScanDown},      {"kcub1", kScanLeft},   {"kcuf1", kScanRight},
    {"kpp", kScanPageUp},   {"knp", kScanPageDown},    {"khome", kScanHome},   {"kend", kScanEnd},
    {"kich1", kScanInsert}, {"kdch1", kScanDelete},    {"kf1", kScanF1},       {"kf2", kScanF1 + 1},
    {"kf3", kScanF1 + 2},   {"kf4", kScanF1 + 3},      {"kf5", kScanF1 + 4},   {"kf6", kScanF1 + 5},
    {"kf7", kScanF1 + 6},   {"kf8", kScanF1 + 7},      {"kf9", kScanF1 + 8},   {"kf10", kScanF1 + 9},
    {"kf11", kScanF11},     {"kf12", kScanF12},
};

// Unset and empty look the same to the caller, who may dereference the result without a null
// check.
const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Whether the user's locale is UTF-8. The program itself keeps the "C"
// locale, so that nothing else depends on the user's.
bool LocaleIsUtf8() {
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        utf8 = IsUtf8Codeset(nl_langinfo(CODESET));
    } else {
        // The locale is not installed here; its name still says what the
        // terminal speaks.
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* value = Env(name);
            // The first variable that is not empty decides alone: with LC_ALL=de_DE.ISO-8859-1 and
            // LANG=de_DE.UTF-8 the answer is false.
            if (*value == '\0') continue;
            utf8 = std::strstr(value, "UTF-8") != nullptr || std::strstr(value, "utf8") != nullptr ||
                   std::strstr(value, "utf-8") != nullptr || std::strstr(value, "UTF8") != nullptr;
            break;
        }
    }
    // Comes after the codeset was examined, because a later setlocale may overwrite the string
    // nl_langinfo returned.
    std::setlocale(LC_CTYPE, "C");
    return utf8;
}

// A short text built from terminal strings, for the signal handlers.
struct SmallText {
    char bytes[256];
    std::size_t size = 0;
    // Stops at 256 bytes and stores no terminator, so the text is read through View, which is
    // valid only while this object lives.
    void Add(const char* text) {
        for (; *text != '\0' && size < sizeof bytes; ++text) bytes[size++] = *text;
    }
    std::string_view View() const { return {bytes, size}; }
};

}  // namespace

TerminalConsole::TerminalConsole(const PlatformProfile& profile) : ModelConsole(profile) {}

TerminalConsole::~TerminalConsole() { Finish(); }

void TerminalConsole::Prepare() {
    if (prepared_) return;
    prepared_ = true;
    inputIsTerminal_ = tty::IsTerminal(kInput);
    outputIsTerminal_ = tty::IsTerminal(kOutput);
    const char* term = std::getenv("TERM");
    // Where this test fails no entry is loaded, and the terminfo lookups below give empty strings,
    // -1 and false instead of failing.
    if (outputIsTerminal_ && term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0) {
        terminfoFound_ = terminfo::Load(term, kOutput);
    }
    keyWait_ = KeyWaitMilliseconds(std::getenv("ESCDELAY"));
    for (const KeyName& key : kKeyNames) {
        const char* sequence = terminfo::String(key.capability);
        // A key the terminal does not have gives an empty sequence, which must not be bound.
        if (*sequence != '\0') decoder_.Bind(sequence, key.scanCode);
    }
    PrepareRenderer();
}

void TerminalConsole::PrepareRenderer() {
    const char* term = std::getenv("TERM");
    // TERM may be null here, but then terminfoFound_ is false and DecideColourMode is not called.
    setup_.colours = terminfoFound_ ? DecideColourMode(term, Env("COLORTERM"), terminfo::Number("colors"))
                                    : ColourMode::Monochrome;
    setup_.bit7 = View().Profile().bit7;
    setup_.defaultAttribute = View().Profile().startAttribute;
    setup_.acsc = terminfo::String("acsc");
    setup_.enterAcs = terminfo::String("smacs");
    setup_.exitAcs = terminfo::String("rmacs");
    const bool hasAcs = *setup_.acsc != '\0' && *setup_.enterAcs != '\0';
    // UTF-8 wins even where the terminal has a line drawing set. That set needs both its character
    // map and the string that switches to it; with either one absent, ASCII is used.
    setup_.glyphs = LocaleIsUtf8() ? GlyphMode::Utf8 : hasAcs ? GlyphMode::Acs : GlyphMode::Ascii;
    setup_.hideCursor = terminfo::String("civis");
    setup_.showCursor = terminfo::String("cnorm");
    setup_.plain = !outputIsTerminal_ || !terminfoFound_;
    setup_.backColourErase = terminfo::Flag("bce");
    setup_.eraseChars = terminfo::String("ech");
    setup_.columnAddress = terminfo::String("hpa");
    setup_.rowAddress = terminfo::String("vpa");
    // With both flags the cursor stays at the margin after a glyph in the last column and wraps
    // only when the next one comes.
    setup_.marginWaits = terminfo::Flag("am") && terminfo::Flag("xenl");
    setup_.autoMargins = terminfo::String("smam");
    renderer_.Setup(setup_);
    renderer_.StartPage();
}

void TerminalConsole::InitConsole() { Prepare(); }

void TerminalConsole::ClearScreen() {
    Prepare();
    if (!fullScreen_) {
        // A cleared screen outside the editor is a fresh page below what the
        // terminal shows; nothing of the user's is erased.
        renderer_.Render(View(), CursorVisible(), out_);
        renderer_.NewPageBelow(out_);
    }
    ModelConsole::ClearScreen();
}

void TerminalConsole::SetCursorShape(CursorShape shape) {
    ModelConsole::SetCursorShape(shape);
    ApplyCursorShape();
}

void TerminalConsole::ShowNormalCursor() {
    ModelConsole::ShowNormalCursor();
    ApplyCursorShape();
}

// Only queues the bytes; they reach the terminal with the next Emit.
void TerminalConsole::ApplyCursorShape() {
    // The normal shape is the terminal's own cursor; another one becomes a
    // block or an underline where the terminal can set its cursor style.
    const CursorShape shape = Shape();
    const char* styles = terminfo::String("Ss");
    if (!(shape == kNormalCursor) && *styles != '\0') {
        // Four scan lines or more make a block: 0 to 7 differs by 7 and is a block, 6 to 7 differs
        // by 1 and is an underline. A shape whose last line is above its first also becomes an
        // underline.
        const bool block = shape.last >= shape.first && shape.last - shape.first >= 3;
        out_.Append(block ? "\x1b[1 q" : "\x1b[3 q");
        shapeChanged_ = true;
    } else if (shapeChanged_) {
        const char* reset = terminfo::String("Se");
        out_.Append(*reset != '\0' ? reset : "\x1b[0 q");
        shapeChanged_ = false;
    }
    UpdateRestoreBytes();
}

bool TerminalConsole::BeginFullScreen() {
    Prepare();
    TerminalFacts facts;
    facts.inputIsTerminal = inputIsTerminal_;
    facts.outputIsTerminal = outputIsTerminal_;
    facts.term = std::getenv("TERM");
    facts.terminfoFound = terminfoFound_;
    facts.colours = setup_.colours;
    if (tty::WindowSize(kOutput, facts.columns, facts.rows)) {
        renderer_.SetTerminalSize(facts.columns, facts.rows);
    } else {
        // terminfo's size serves only for the check below and is not given to the renderer. Where
        // the entry has no size, Number gives -1 and the check fails.
        renderer_.SetTerminalSize(0, 0);
        facts.columns = terminfo::Number("cols");
        facts.rows = terminfo::Number("lines");
    }
    char problem[256];
    FullScreenProblem(facts, View().Profile().programName, problem, sizeof problem);
    if (problem[0] != '\0') {
        // Text that waits goes out first, so that the message on stderr follows it.
        Flush();
        std::fprintf(stderr, "%s\n", problem);
        return false;
    }
    // Must run while fullScreen_ is still false: what the model holds now belongs on the normal
    // screen, ahead of the switch.
    Flush();
    TakeKeyboard();
    fullScreen_ = true;
    renderer_.StartFullScreen();
    out_.Append(terminfo::String("smcup"));
    // Terminals that draw lines through a second character set get it ready.
    if (setup_.glyphs == GlyphMode::Acs) out_.Append(terminfo::String("enacs"));
    Send("\x1b[0m\x1b[H\x1b[2J");
    // fullScreen_ is true by now, so the restore bytes end with the way out of the alternate
    // screen instead of a new line.
    UpdateRestoreBytes();
    return true;
}

void TerminalConsole::EndFullScreen() {
    if (!fullScreen_) return;
    Flush();
    out_.Append("\x1b[0m");
    const char* leave = terminfo::String("rmcup");
    out_.Append(leave);
    // Without an alternate screen the editor's picture is still there: the
    // text that follows starts on a cleared screen instead.
    if (*leave == '\0') out_.Append("\x1b[H\x1b[2J");
    fullScreen_ = false;
    tooSmall_ = false;
    // The model now stands for the fresh page, not the editor's screen.
    const std::uint8_t attribute = View().Attribute();
    Model().SetAttribute(View().Profile().startAttribute);
    Model().Clear();
    Model().GotoXY(1, 1);
    Model().SetAttribute(attribute);
    renderer_.StartPage();
    Flush();
    UpdateRestoreBytes();
}

// Does its work once; a second call, or one before Prepare, returns at once.
void TerminalConsole::Finish() {
    if (finished_ || !prepared_) return;
    finished_ = true;
    Flush();
    if (fullScreen_) {
        out_.Append("\x1b[0m");
        out_.Append(terminfo::String("rmcup"));
        fullScreen_ = false;
    } else {
        renderer_.FinishPage(out_);
    }
    if (keyboardTaken_) {
        out_.Append(setup_.showCursor);
        if (shapeChanged_) out_.Append(terminfo::String("Se"));
    }
    Emit();
    // The undoing bytes were just written by Emit. Emptied here, they are not sent a second time
    // by Restore, which then only puts the modes back.
    tty::SetRestoreBytes({});
    tty::Restore();
}

void TerminalConsole::UpdateRestoreBytes() {
    // Until the keyboard is taken the handlers are not installed, and nothing would use these
    // bytes.
    if (!keyboardTaken_) return;
    SmallText restore;
    restore.Add("\x1b[0m");
    // A signal can arrive in the middle of line drawing, and the shell's text would then appear in
    // the line drawing set.
    restore.Add(setup_.exitAcs);
    restore.Add(setup_.showCursor);
    if (shapeChanged_) restore.Add(terminfo::String("Se"));
    // Out of the alternate screen; outside it, the shell's prompt comes on a
    // line of its own.
    restore.Add(fullScreen_ ? terminfo::String("rmcup") : "\r\n");
    tty::SetRestoreBytes(restore.View());

    SmallText resume;
    if (fullScreen_) {
        resume.Add(terminfo::String("smcup"));
        if (setup_.glyphs == GlyphMode::Acs) resume.Add(terminfo::String("enacs"));
        // The restore bytes showed the cursor for the shell, so a hidden one has to be hidden
        // again.
        if (!CursorVisible()) resume.Add(setup_.hideCursor);
    }
    tty::SetResumeBytes(resume.View());
}

void TerminalConsole::TakeKeyboard() {
    if (keyboardTaken_ || !inputIsTerminal_) return;
    // On failure keyboardTaken_ stays false, and the next wait for a key tries again.
    if (!tty::TakeOver(kInput, kOutput)) return;
    tty::EnterRawMode();
    keyboardTaken_ = true;
    UpdateRestoreBytes();
}

void TerminalConsole::Flush() {
    if (!prepared_) return;
    // While the size notice is up the model may go on changing; PaintAgain shows the result once
    // the window is large enough.
    if (!(fullScreen_ && tooSmall_)) renderer_.Render(View(), CursorVisible(), out_);
    Emit();
}

void TerminalConsole::Send(std::string_view bytes) {
    out_.Append(bytes);
    Emit();
}

void TerminalConsole::Emit() {
    if (out_.Size() == 0) return;
    tty::WriteAll(kOutput, out_.View());
    out_.Clear();
}

void TerminalConsole::PaintAgain() {
    int columns = 0;
    int rows = 0;
    // WindowSize sets the sizes only when it succeeds, so a terminal that does not tell its size
    // is repainted with 0 by 0, as in BeginFullScreen.
    if (fullScreen_ && tty::WindowSize(kOutput, columns, rows) && !LargeEnough(columns, rows)) {
        ShowSizeNotice(columns, rows);
        return;
    }
    tooSmall_ = false;
    if (fullScreen_) {
        renderer_.SetTerminalSize(columns, rows);
        out_.Append("\x1b[0m\x1b[H\x1b[2J");
        // The screen was cleared behind the renderer's back, so what it remembers must be dropped
        // before Flush draws.
        renderer_.ForgetTerminalState();
        renderer_.Invalidate();
    } else {
        // Back from a stop outside the editor: the page is shown again from
        // the line the shell left the cursor on.
        renderer_.StartPage();
    }
    Flush();
}

void TerminalConsole::ShowSizeNotice(int columns, int rows) {
    tooSmall_ = true;
    char notice[160];
    std::snprintf(notice, sizeof notice,
                  "\x1b[0m\x1b[H\x1b[2JTintLab needs a window of at least 80x25; this one is %dx%d."
                  " Please make it larger.",
                  columns, rows);
    // The notice bypasses the renderer and moves the cursor and resets the colours without its
    // knowledge.
    renderer_.ForgetTerminalState();
    Send(notice);
}

std::uint8_t TerminalConsole::NextKeyByte() {
    Prepare();
    if (decoder_.HasKey()) return decoder_.Next();
    TakeKeyboard();
    // The screen is brought up to date before the program blocks, so the user answers to what the
    // model holds now.
    Flush();
    while (!decoder_.HasKey()) ReadInput();
    return decoder_.Next();
}

// Makes one round of waiting, which may end without a key; NextKeyByte repeats it until the
// decoder has one.
void TerminalConsole::ReadInput() {
    pollfd fds[2] = {{kInput, POLLIN, 0}, {tty::WakeDescriptor(), POLLIN, 0}};
    // The wake descriptor is -1 until TakeOver has made the pipe, for instance when input comes
    // from a file.
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    // Only an unfinished sequence limits the wait, by default to 50 ms; otherwise it lasts until
    // input or a signal.
    const int ready = poll(fds, count, decoder_.Waiting() ? keyWait_ : -1);
    if (ready < 0 && errno != EINTR) tty::HangUp();
    if (count == 2 && (fds[1].revents & POLLIN) != 0) {
        char drain[64];
        // Drained before the flags are taken: a signal that comes in between leaves a new byte and
        // wakes the next poll. In the other order its byte could be lost and its flag go unseen.
        // The pipe does not block, so the loop ends when it is empty.
        while (read(fds[1].fd, drain, sizeof drain) > 0) {
        }
    }
    // Both flags are taken before either is tested, so that one repaint answers both.
    const bool resumed = tty::TakeResumed();
    const bool resized = tty::TakeResized();
    if (resumed || (resized && fullScreen_)) PaintAgain();
    if (ready == 0) {
        decoder_.Timeout();
        return;
    }
    // A hangup or error goes on to read, whose result tells whether the terminal is gone.
    if (ready < 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
    unsigned char bytes[64];
    const ssize_t n = read(kInput, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // End of input or an error: the terminal is gone (the link dropped).
    if (n <= 0) tty::HangUp();
    for (ssize_t i = 0; i < n; ++i) decoder_.Feed(bytes[i]);
}

}  // namespace tintlab
