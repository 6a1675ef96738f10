#include "console/unix/TerminalConsole.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "base/EscapedText.h"
#include "base/Glyphs.h"
#include "base/Locale.h"
#include "console/ansi/ColourMode.h"
#include "console/ansi/ColourQuery.h"
#include "console/ansi/RepeatProbe.h"
#include "console/unix/TerminalDecisions.h"
#include "console/unix/Terminfo.h"
#include "console/unix/Tty.h"

namespace tintlab {

namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;

// Escape sequences this file emits itself (the picture's own come from
// Renderer, the others from terminfo, their padding left out: smcup, rmcup,
// enacs, civis, cnorm):
//   ESC [ 0 m                   colours back to the terminal's own
//   ESC [ H ESC [ 2 J           clear, cursor home (also where rmcup is none)
//   ESC [ r ; 1 H               a line of the size notice at row r
//   ESC [ ? 1000 h ESC [ ? 1006 h   mouse buttons reported in the SGR form
//                                   (in the X10 form by terminals without
//                                   it), only while the editor runs;
//   ESC [ ? 1006 l ESC [ ? 1000 l   off in the opposite order
//   ESC [ ? 9 l ... ESC [ ? 1006 l  every mouse and focus report off, as the
//                                   editor starts and after a stop, where
//                                   keys read like reports (SCO consoles)
//   ESC [ 2 ; 1 H                   the cursor away from where it started,
//                                   before the alternate screen is left
//   the questions of ColourQuery.h: the cursor position before the
//   alternate screen and after it (alone there where the terminal never
//   answered the device attributes), the colour question (or who the
//   terminal is) as the editor starts; the repeat probe of RepeatProbe.h, once, as
//   the editor starts
constexpr const char* kPlainColours = "\x1b[0m";
constexpr const char* kClearHome = "\x1b[H\x1b[2J";
constexpr const char* kPlainClearHome = "\x1b[0m\x1b[H\x1b[2J";
constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1000l";
// X10, button, drag and motion mouse reports, focus reports and the SGR form.
constexpr const char* kReportsOff = "\x1b[?9l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1004l\x1b[?1006l";

// terminfo's key strings and the PC scan codes they stand for.
struct KeyName {
    const char* capability;
    std::uint8_t scanCode;
};
// clang-format off
constexpr KeyName kKeyNames[] = {
    {"kcuu1", kScanUp},     {"kcud1", kScanDown},      {"kcub1", kScanLeft},   {"kcuf1", kScanRight},
    {"kpp", kScanPageUp},   {"knp", kScanPageDown},    {"khome", kScanHome},   {"kend", kScanEnd},
    {"kich1", kScanInsert}, {"kdch1", kScanDelete},    {"kf1", kScanF1},       {"kf2", kScanF1 + 1},
    {"kf3", kScanF1 + 2},   {"kf4", kScanF1 + 3},      {"kf5", kScanF1 + 4},   {"kf6", kScanF1 + 5},
    {"kf7", kScanF1 + 6},   {"kf8", kScanF1 + 7},      {"kf9", kScanF1 + 8},   {"kf10", kScanF1 + 9},
    {"kf11", kScanF11},     {"kf12", kScanF12},
};
// clang-format on

// Whether two descriptors are the same terminal device.
bool SameTerminal(int a, int b) {
    struct stat first {};
    struct stat second {};
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_rdev == second.st_rdev;
}

const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Whether the user's locale is UTF-8. The program itself keeps the "C"
// locale, so that nothing else depends on the user's.
bool UserLocaleIsUtf8() {
    LocaleFacts facts{std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"), nullptr};
    if (std::setlocale(LC_CTYPE, "") != nullptr) facts.codeset = nl_langinfo(CODESET);
    const bool utf8 = LocaleIsUtf8(facts);
    std::setlocale(LC_CTYPE, "C");
    return utf8;
}

// A short text built from terminal strings, for the signal handlers.
struct SmallText {
    char bytes[256];
    std::size_t size = 0;
    void Add(const char* text) {
        for (; *text != '\0' && size < sizeof bytes; ++text) bytes[size++] = *text;
    }
    std::string_view View() const { return {bytes, size}; }
};

}  // namespace

TerminalConsole::TerminalConsole(const TargetProfile& profile) : ScreenConsole(profile) {}

TerminalConsole::~TerminalConsole() { Finish(); }

void TerminalConsole::Prepare() {
    if (prepared_) return;
    prepared_ = true;
    inputIsTerminal_ = tty::IsTerminal(kInput);
    outputIsTerminal_ = tty::IsTerminal(kOutput);
    term_ = std::getenv("TERM");
    const char* term = term_;
    if (outputIsTerminal_ && term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0) {
        terminfoFound_ = terminfo::Load(term, kOutput);
    }
    router_.SetKeyWait(KeyWaitMilliseconds(std::getenv("ESCDELAY")));
    for (const KeyName& key : kKeyNames) {
        const char* sequence = terminfo::String(key.capability);
        if (*sequence == '\0') continue;
        router_.Bind(sequence, key.scanCode);
        if (KeyLooksLikeReport(sequence)) keysLookLikeReports_ = true;
    }
    PrepareRenderer();
}

void TerminalConsole::PrepareRenderer() {
    colourFacts_.term = term_ != nullptr ? term_ : "";
    colourFacts_.colorterm = Env("COLORTERM");
    colourFacts_.terminfoColours = terminfo::Number("colors");
    // RGB is a boolean in the *-direct entries, a number or a string in some
    // others; Tc is tmux's name for it.
    colourFacts_.terminfoDirect = terminfo::Flag("RGB") || terminfo::Flag("Tc") || terminfo::Number("RGB") > 0 ||
                                  *terminfo::String("RGB") != '\0';
    capabilities_.colours = terminfoFound_ ? DecideColourMode(colourFacts_) : ColourMode::Monochrome;
    capabilities_.bit7 = View().Profile().bit7;
    capabilities_.defaultAttribute = View().Profile().startAttribute;
    capabilities_.acsc = terminfo::String("acsc");
    capabilities_.enterAcs = terminfo::Sequence("smacs");
    capabilities_.exitAcs = terminfo::Sequence("rmacs");
    const bool hasAcs = *capabilities_.acsc != '\0' && *capabilities_.enterAcs != '\0';
    const bool utf8 = UserLocaleIsUtf8();
    SetUtf8Input(utf8);
    capabilities_.glyphs = utf8 ? GlyphMode::Utf8 : hasAcs ? GlyphMode::Acs : GlyphMode::Ascii;
    capabilities_.hideCursor = terminfo::Sequence("civis");
    capabilities_.showCursor = terminfo::Sequence("cnorm");
    capabilities_.plain = !outputIsTerminal_ || !terminfoFound_;
    capabilities_.backColourErase = terminfo::Flag("bce");
    capabilities_.eraseChars = terminfo::Sequence("ech");
    capabilities_.columnAddress = terminfo::Sequence("hpa");
    capabilities_.rowAddress = terminfo::Sequence("vpa");
    capabilities_.marginWaits = terminfo::Flag("am") && terminfo::Flag("xenl");
    capabilities_.wrapsAtOnce = terminfo::Flag("am") && !terminfo::Flag("xenl");
    capabilities_.autoMargins = terminfo::Sequence("smam");
    capabilities_.lineFeedDown = std::strcmp(terminfo::String("cud1"), "\n") == 0;
    renderer_.SetCapabilities(capabilities_);
    renderer_.StartPage();
    FollowWindowWidth();
}

void TerminalConsole::FollowWindowWidth() {
    int columns = 0;
    int rows = 0;
    if (outputIsTerminal_ && tty::WindowSize(kOutput, columns, rows)) renderer_.SetWidth(columns, out_);
}

void TerminalConsole::Bell() { out_.Append('\a'); }

void TerminalConsole::InitConsole() { Prepare(); }

void TerminalConsole::ClearScreen() {
    Prepare();
    if (!fullScreen_) {
        // A cleared screen outside the editor is a fresh page below what the
        // terminal shows; nothing of the user's is erased.
        renderer_.Render(View(), CursorVisible(), out_);
        renderer_.NewPageBelow(out_);
    }
    ScreenConsole::ClearScreen();
}

// Every shape is the terminal's own cursor: scan lines mean nothing to a
// terminal, so only the cursor's visibility reaches it (and the bytes that
// give it back after a stop).
void TerminalConsole::SetCursorShape(CursorShape shape) {
    ScreenConsole::SetCursorShape(shape);
    UpdateRestoreBytes();
}

void TerminalConsole::ShowNormalCursor() {
    ScreenConsole::ShowNormalCursor();
    UpdateRestoreBytes();
}

bool TerminalConsole::CanRunFullScreen() {
    TerminalFacts facts;
    facts.inputIsTerminal = inputIsTerminal_;
    facts.outputIsTerminal = outputIsTerminal_;
    facts.term = term_;
    facts.terminfoFound = terminfoFound_;
    facts.colours = capabilities_.colours;
    if (tty::WindowSize(kOutput, facts.columns, facts.rows)) {
        renderer_.SetTerminalSize(facts.columns, facts.rows);
    } else {
        renderer_.SetTerminalSize(0, 0);
        facts.columns = terminfo::Number("cols");
        facts.rows = terminfo::Number("lines");
    }
    char problem[kEscapedTextSize + 128];
    FullScreenProblem(facts, View().Profile().programName, problem, sizeof problem);
    if (problem[0] == '\0') return true;
    ShowModel();
    std::fprintf(stderr, "%s\n", problem);
    return false;
}

bool TerminalConsole::CheckFullScreen() {
    Prepare();
    return CanRunFullScreen();
}

bool TerminalConsole::BeginFullScreen() {
    Prepare();
    // Asked again: the window may have changed since CheckFullScreen.
    if (!CanRunFullScreen()) return false;
    ShowModel();
    if (!TakeKeyboard()) return false;
    fullScreen_ = true;
    renderer_.StartFullScreen();
    // The answers come on the input: only where that is the same terminal,
    // in raw mode, so that nothing is echoed.
    askable_ = keyboardTaken_ && outputIsTerminal_ && SameTerminal(kInput, kOutput);
    // Where the cursor is before the alternate screen: after leaving it, the
    // cursor is back there only where the terminal really switched. The
    // question that follows ends its answer; where none does, it ends itself.
    if (askable_ && *terminfo::String("rmcup") != '\0' && tty::WindowSize(kOutput, startWidth_, startHeight_)) {
        if (QuestionFor(colourFacts_) == Question::None) {
            SendQuestion(kPositionQuestion);
        } else {
            router_.BeginAnswers(std::chrono::steady_clock::now());
            out_.Append(kPositionRequest);
        }
        router_.ExpectPosition();
    }
    out_.Append(terminfo::Sequence("smcup"));
    // Terminals that draw lines through a second character set get it ready.
    if (capabilities_.glyphs == GlyphMode::Acs) out_.Append(terminfo::Sequence("enacs"));
    // SCO-style keys: a report that another program left on would read as
    // F1 or Page Up, so none may come, and the mouse stays unused.
    if (keysLookLikeReports_) out_.Append(kReportsOff);
    SendNow(kPlainClearHome);
    UpdateRestoreBytes();
    AskForRepeat();
    AskTheTerminal();
    SwitchMouseOnWhereWanted();
    return true;
}

// Asks the terminal whether it repeats glyphs right (RepeatProbe.h), on the
// cleared screen before the first frame. Nothing waits for the answer: the
// first frames go without repeats, and the answer, whenever it comes, is
// taken out of the input on its way to the keys (InputRouter).
void TerminalConsole::AskForRepeat() {
    if (!askable_) return;
    int columns = 0;
    int rows = 0;
    if (!tty::WindowSize(kOutput, columns, rows)) return;
    if (!ShouldProbeRepeat(terminfo::String("rep"), capabilities_.glyphs == GlyphMode::Utf8, columns)) return;
    SendNow(MakeRepeatQuestion(columns).View());
    router_.RepeatProbeSent(columns, std::chrono::steady_clock::now());
    // The probe's glyphs are wiped with the question's, or here.
    if (QuestionFor(colourFacts_) == Question::None) SendNow(kPlainClearHome);
}

// Reads what the terminal sent and hands it to the router; where the repeat
// probe's answer came with it, the frames from now on use REP as it says.
// What read gave.
ssize_t TerminalConsole::ReadTerminal(unsigned char* bytes, std::size_t size) {
    const ssize_t n = read(kInput, bytes, size);
    if (n <= 0) return n;
    router_.Feed(bytes, static_cast<std::size_t>(n), std::chrono::steady_clock::now());
    bool repeats = false;
    if (router_.TakeRepeatAnswer(repeats)) {
        capabilities_.repeats = repeats;
        renderer_.AllowRepeats(repeats);
    }
    return n;
}

// Asks the terminal who it is and whether it shows direct colour, on the
// cleared screen before the first frame, and waits a short while for the
// answers. Keys typed meanwhile go on to the decoder; answers that come
// later are still taken (ReadInput) and the editor painted again.
void TerminalConsole::AskTheTerminal() {
    const Question question = askable_ ? QuestionFor(colourFacts_) : Question::None;
    if (question == Question::None) return;
    SendQuestion(question == Question::Colours ? kColourQuestion : kWhoQuestion);
    WaitForAnswers(kColourAnswerWait);
    ApplyAnswers();
    // A terminal that showed the question instead of taking it has it wiped.
    SendNow(kPlainClearHome);
}

// Sends a question that ends with the device attributes, and awaits its
// answers (with those of the questions before it) until the late wait ends.
void TerminalConsole::SendQuestion(std::string_view question) {
    router_.QuestionSent(std::chrono::steady_clock::now());
    SendNow(question);
}

// Reads the terminal's input until every awaited answer has come or the
// time is up; true where they all came.
bool TerminalConsole::WaitForAnswers(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (router_.AnswersPending()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd input{kInput, POLLIN, 0};
        const int ready = poll(&input, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        unsigned char bytes[64];
        const ssize_t n = ReadTerminal(bytes, sizeof bytes);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // The key loop finds out what became of the terminal.
        if (n <= 0) break;
    }
    return !router_.AnswersPending();
}

// Takes what the terminal has answered so far: who it is, its colours (the
// editor painted again where they change) and the mouse.
void TerminalConsole::ApplyAnswers() {
    const TerminalAnswers& answers = router_.Answers().Answers();
    if (startRow_ == 0 && answers.row > 0) {
        startRow_ = answers.row;
        startColumn_ = answers.column;
    }
    known_ = IdentifyTerminal(answers);
    colourFacts_.answer = router_.Answers().Answer();
    colourFacts_.paletteAnswered = answers.palette;
    colourFacts_.knownDirect = known_.traits.directColour;
    colourFacts_.knownPalette = known_.traits.palette256;
    colourFacts_.knownDropsDirect = known_.traits.dropsDirectColour;
    const ColourMode colours = DecideColourMode(colourFacts_);
    if (fullScreen_ && colours != capabilities_.colours) {
        capabilities_.colours = colours;
        renderer_.SetCapabilities(capabilities_);
        renderer_.StartFullScreen();
    }
    SwitchMouseOnWhereWanted();
}

// Mouse reporting in the editor, where the terminal has it and a lone Esc
// still arrives alone with it on, and only where the restore bytes can
// switch it off again.
void TerminalConsole::SwitchMouseOnWhereWanted() {
    if (!fullScreen_ || mouseOn_ || !keyboardTaken_ || keysLookLikeReports_) return;
    if (!ReportsMouseButtons(term_, terminfo::String("kmous"))) return;
    if (MouseHoldsLoneEscape(term_, known_.name.empty() ? nullptr : &known_.traits)) return;
    SendNow(kMouseOn);
    mouseOn_ = true;
    router_.DeliverMouse(true);
    UpdateRestoreBytes();
}

void TerminalConsole::EndFullScreen() {
    if (!fullScreen_) return;
    ShowModel();
    SwitchMouseOff();
    out_.Append(kPlainColours);
    const bool stayed = AlternateScreenStayed();
    // A terminal that ignored the alternate screen (GNU screen without
    // altscreen) still shows the editor: cleared, as on the Linux console.
    if (stayed) SendNow(kClearHome);
    fullScreen_ = false;
    tooSmall_ = false;
    // The model now stands for the fresh page, not the editor's screen.
    const std::uint8_t attribute = View().Attribute();
    Model().SetAttribute(View().Profile().startAttribute);
    Model().Clear();
    Model().GotoXY(1, 1);
    Model().SetAttribute(attribute);
    renderer_.StartPage();
    FollowWindowWidth();
    ShowModel();
    UpdateRestoreBytes();
}

// Leaves the alternate screen and finds out whether the terminal really
// switched back: the cursor, put elsewhere first, is then where it was
// before the editor. Only where that position is known and the window kept
// its size; the terminal's answer is awaited as long as late answers are,
// and no longer than it takes to come.
bool TerminalConsole::AlternateScreenStayed() {
    // A window resized meanwhile may have moved the cursor the terminal kept.
    int width = 0;
    int height = 0;
    const bool sameWindow =
        tty::WindowSize(kOutput, width, height) && width == startWidth_ && height == startHeight_;
    if (startRow_ == 0 || router_.AnswersPending() || router_.RepeatAwaited() || !askable_ || !sameWindow) {
        out_.Append(LeaveFullScreenBytes());
        return false;
    }
    const bool home = startRow_ == 1 && startColumn_ == 1;
    out_.Append(home ? "\x1b[2;1H" : "\x1b[H");
    out_.Append(LeaveFullScreenBytes());
    if (router_.AttributesAnswered()) {
        SendQuestion(kPositionQuestion);
        router_.ExpectPosition();
    } else {
        // A terminal that never answered the device attributes is not
        // asked them again: the wait ends with the position.
        router_.PositionAloneSent(std::chrono::steady_clock::now());
        SendNow(kPositionRequest);
    }
    WaitForAnswers(kLateAnswerWait);
    const TerminalAnswers& answers = router_.Answers().Answers();
    return answers.row > 0 && (answers.row != startRow_ || answers.column != startColumn_);
}

bool TerminalConsole::Finish() {
    if (finished_ || !prepared_) return true;
    finished_ = true;
    ShowModel();
    if (fullScreen_) {
        SwitchMouseOff();
        out_.Append(kPlainColours);
        out_.Append(LeaveFullScreenBytes());
        fullScreen_ = false;
    } else {
        renderer_.FinishPage(out_);
    }
    if (keyboardTaken_) out_.Append(capabilities_.showCursor);
    WriteBuffered();
    tty::SetRestoreBytes({});
    bool clean = true;
    if (!tty::Restore()) {
        Report("cannot give the terminal its modes back", errno);
        clean = false;
    }
    if (writeError_ != 0 && !writeErrorTold_) {
        Report("cannot write to standard output", writeError_);
        writeErrorTold_ = true;
        clean = false;
    }
    return clean;
}

int TerminalConsole::OutputError() {
    Prepare();
    ShowModel();
    if (writeError_ != 0) writeErrorTold_ = true;
    return writeError_;
}

void TerminalConsole::GiveUp(const char* what, int error) {
    Finish();
    Report(what, error);
    std::exit(1);
}

void TerminalConsole::Report(const char* what, int error) const {
    if (error != 0) {
        std::fprintf(stderr, "%s: %s: %s\n", View().Profile().programName, what, std::strerror(error));
    } else {
        std::fprintf(stderr, "%s: %s\n", View().Profile().programName, what);
    }
}

// Out of the alternate screen. A terminal without one (the Linux console)
// has its screen cleared instead, so that the editor's picture does not stay.
const char* TerminalConsole::LeaveFullScreenBytes() const {
    const char* leave = terminfo::Sequence("rmcup");
    return *leave != '\0' ? leave : kClearHome;
}

void TerminalConsole::UpdateRestoreBytes() {
    if (!keyboardTaken_) return;
    SmallText restore;
    if (mouseOn_) restore.Add(kMouseOff);
    restore.Add(kPlainColours);
    restore.Add(capabilities_.exitAcs);
    restore.Add(capabilities_.showCursor);
    // Out of the full screen; outside it, the shell's prompt comes on a line
    // of its own.
    restore.Add(fullScreen_ ? LeaveFullScreenBytes() : "\r\n");
    tty::SetRestoreBytes(restore.View());

    SmallText resume;
    // What ran while the program was stopped may have switched reports on.
    if (keysLookLikeReports_) resume.Add(kReportsOff);
    if (fullScreen_) {
        resume.Add(terminfo::Sequence("smcup"));
        if (capabilities_.glyphs == GlyphMode::Acs) resume.Add(terminfo::Sequence("enacs"));
        if (!CursorVisible()) resume.Add(capabilities_.hideCursor);
        if (mouseOn_) resume.Add(kMouseOn);
    }
    tty::SetResumeBytes(resume.View());
}

void TerminalConsole::SwitchMouseOff() {
    if (!mouseOn_) return;
    out_.Append(kMouseOff);
    mouseOn_ = false;
    // Reports still on their way are swallowed.
    router_.DeliverMouse(false);
}

bool TerminalConsole::TakeKeyboard() {
    if (keyboardTaken_ || !inputIsTerminal_) return true;
    tty::Problem problem;
    if (!tty::TakeOver(kInput, kOutput, problem) || !tty::EnterRawMode(problem)) {
        Report(problem.what, problem.error);
        return false;
    }
    keyboardTaken_ = true;
    UpdateRestoreBytes();
    return true;
}

void TerminalConsole::ShowModel() {
    if (!prepared_) return;
    if (!(fullScreen_ && tooSmall_)) renderer_.Render(View(), CursorVisible(), out_);
    WriteBuffered();
}

void TerminalConsole::SendNow(std::string_view bytes) {
    out_.Append(bytes);
    WriteBuffered();
}

void TerminalConsole::WriteBuffered() {
    if (out_.Size() == 0) return;
    const int error = tty::WriteAll(kOutput, out_.View());
    if (error != 0 && writeError_ == 0) writeError_ = error;
    out_.Clear();
}

void TerminalConsole::PaintAgain() {
    int columns = 0;
    int rows = 0;
    if (fullScreen_ && tty::WindowSize(kOutput, columns, rows) && !LargeEnough(columns, rows)) {
        ShowSizeNotice(columns, rows);
        return;
    }
    tooSmall_ = false;
    if (fullScreen_) {
        renderer_.SetTerminalSize(columns, rows);
        out_.Append(kPlainClearHome);
        renderer_.ForgetTerminalState();
        renderer_.Invalidate();
    } else {
        // Back from a stop outside the editor: the page is shown again from
        // the line the shell left the cursor on.
        renderer_.StartPage();
    }
    ShowModel();
}

void TerminalConsole::ShowSizeNotice(int columns, int rows) {
    tooSmall_ = true;
    char notice[128];
    SizeNotice(columns, rows, notice, sizeof notice);
    // Broken between words to the window's width, each line put in place.
    TextLine lines[sizeof notice];
    const int capacity = rows < static_cast<int>(std::size(lines)) ? rows : static_cast<int>(std::size(lines));
    const int count = WrapWords(notice, columns, lines, capacity);
    out_.Append(kPlainClearHome);
    for (int i = 0; i < count; ++i) {
        out_.Append("\x1b[");
        out_.AppendNumber(static_cast<unsigned>(i + 1));
        out_.Append(";1H");
        out_.Append(std::string_view(notice + lines[i].start, lines[i].length));
    }
    renderer_.ForgetTerminalState();
    WriteBuffered();
}

std::uint8_t TerminalConsole::NextKeyByte() { return NextInput(false).key; }

InputEvent TerminalConsole::NextEvent() { return NextInput(true); }

// The next key byte or, where pointer events are wanted, the next such event.
InputEvent TerminalConsole::NextInput(bool pointer) {
    Prepare();
    InputEvent event;
    // Mouse reports that come while the size notice covers the picture are dropped.
    if (router_.Next(pointer, tooSmall_, event)) return event;
    if (!TakeKeyboard()) {
        Finish();
        std::exit(1);
    }
    ShowModel();
    while (!router_.Next(pointer, tooSmall_, event)) ReadInput();
    return event;
}

void TerminalConsole::ReadInput() {
    pollfd fds[2] = {{kInput, POLLIN, 0}, {tty::WakeDescriptor(), POLLIN, 0}};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    // The key wait for an Esc, and the end of the wait for late answers.
    const int ready = poll(fds, count, router_.WaitFor(std::chrono::steady_clock::now()));
    if (ready < 0 && errno != EINTR) tty::HangUp();
    if (count == 2 && (fds[1].revents & POLLIN) != 0) {
        char drain[64];
        while (read(fds[1].fd, drain, sizeof drain) > 0) {
        }
    }
    tty::Problem lost;
    const bool resumed = tty::TakeResumed(lost);
    if (lost.what != nullptr) GiveUp(lost.what, lost.error);
    const bool resized = tty::TakeResized();
    // Outside the editor the text follows the terminal's wrap at its width.
    if (resized && !fullScreen_) {
        FollowWindowWidth();
        if (!resumed) ShowModel();
    }
    if (resumed || (resized && fullScreen_)) PaintAgain();
    if (ready == 0) {
        // What was held as the start of an answer goes on to the keys.
        if (router_.Tick(std::chrono::steady_clock::now())) {
            ApplyAnswers();
            ShowModel();
        }
        return;
    }
    if (ready < 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
    unsigned char bytes[64];
    const bool pending = router_.AnswersPending();
    const ssize_t n = ReadTerminal(bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // End of input or an error: the terminal is gone (the link dropped).
    if (n <= 0) tty::HangUp();
    // The last of the late answers: the editor in the colours they allow.
    if (pending && !router_.AnswersPending()) {
        ApplyAnswers();
        ShowModel();
    }
}

}  // namespace tintlab
