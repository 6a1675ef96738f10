#include "DosBoxSession.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace tintlab::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Between two looks at a screen or a process that is not there yet.
constexpr auto kPollPause = std::chrono::milliseconds(50);

pid_t Spawn(const std::vector<std::string>& argv, const std::string& display, int outputFd = -1) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // X11 or nothing: SDL would otherwise fall back to drawing on a terminal.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(outputFd >= 0 ? outputFd : null, 1);
    dup2(null, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 40; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(kPollPause);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The font's glyphs by picture: each picture's lowest byte, printable ASCII first.
const std::map<Glyph, std::uint8_t>& Pictures(const Font& font) {
    static std::map<const Font*, std::map<Glyph, std::uint8_t>> all;
    auto& pictures = all[&font];
    if (pictures.empty()) {
        for (int pass = 0; pass < 2; ++pass) {
            for (int g = 0; g < 256; ++g) {
                const bool ascii = g >= 0x20 && g < 0x7F;
                if (ascii != (pass == 0)) continue;
                pictures.emplace(font[static_cast<std::size_t>(g)], static_cast<std::uint8_t>(g));
            }
        }
    }
    return pictures;
}

}  // namespace

Font ReadFont(const std::string& path) {
    Font font{};
    std::ifstream in(path);
    std::string line;
    for (std::size_t g = 0; g < font.size() && std::getline(in, line); ++g) {
        for (std::size_t y = 0; y < 16 && 2 * y + 2 <= line.size(); ++y)
            font[g][y] = static_cast<std::uint8_t>(std::stoul(line.substr(2 * y, 2), nullptr, 16));
    }
    return font;
}

Rgb DosScreen::Pixel(int x, int y) const {
    const std::size_t at = 3 * (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x));
    return {pixels_[at], pixels_[at + 1], pixels_[at + 2]};
}

bool DosScreen::Shows(int column, int row, std::uint8_t glyph, Rgb foreground, Rgb background) const {
    if (!Valid() || font_ == nullptr) return false;
    const Glyph& picture = (*font_)[glyph];
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool on = (picture[static_cast<std::size_t>(y)] >> (7 - x) & 1) != 0;
            if (!(Pixel((column - 1) * 8 + x, (row - 1) * 16 + y) == (on ? foreground : background))) return false;
        }
    }
    return true;
}

DosCell DosScreen::Cell(int column, int row) const {
    DosCell cell;
    if (!Valid() || font_ == nullptr) return cell;
    const int x0 = (column - 1) * 8;
    const int y0 = (row - 1) * 16;
    const Rgb first = Pixel(x0, y0);
    Rgb other = first;
    bool two = false;
    for (int y = 0; y < 16 && !two; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (!(Pixel(x0 + x, y0 + y) == first)) {
                other = Pixel(x0 + x, y0 + y);
                two = true;
                break;
            }
        }
    }
    if (!two) {
        cell.solid = true;
        cell.foreground = cell.background = first;
        return cell;
    }
    // Either colour may be the glyph's; the picture found decides.
    for (const Rgb on : {first, other}) {
        Glyph picture{};
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 8; ++x) {
                if (Pixel(x0 + x, y0 + y) == on)
                    picture[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
            }
        }
        const auto& pictures = Pictures(*font_);
        if (const auto found = pictures.find(picture); found != pictures.end()) {
            if (cell.foreground == Rgb{} && cell.background == Rgb{} && cell.glyph == ' ') {
                cell.glyph = found->second;
                cell.foreground = on;
                cell.background = on == first ? other : first;
            }
            if (found->second >= 0x20 && found->second < 0x7F) {
                cell.glyph = found->second;
                cell.foreground = on;
                cell.background = on == first ? other : first;
                break;
            }
        }
    }
    return cell;
}

std::string DosScreen::RowText(int row) const {
    std::string text;
    for (int column = 1; column <= 80; ++column) {
        const DosCell cell = Cell(column, row);
        text += cell.solid ? ' ' : static_cast<char>(cell.glyph);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

int DosScreen::RowOf(const std::string& text) const {
    std::string wanted = text;
    while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
    for (int row = 1; row <= 25; ++row)
        if (RowText(row) == wanted) return row;
    return 0;
}

bool DosScreen::Contains(const std::string& text) const {
    std::string all;
    for (int row = 1; row <= 25; ++row) {
        std::string line = RowText(row);
        line.resize(80, ' ');
        all += line;
    }
    return all.find(text) != std::string::npos;
}

std::string DosScreen::Dump() const {
    if (!Valid()) return "(no screenshot)\n";
    std::string dump;
    for (int row = 1; row <= 25; ++row) dump += "|" + RowText(row) + "\n";
    return dump;
}

DosBoxSession::DosBoxSession(const std::string& directory, const std::vector<std::string>& batch, const Font& font,
                             const std::string& machine)
    : directory_(directory), machine_(machine), font_(&font) {
    // A few tries: DOSBox now and then fails to reach a new display or hangs
    // before its window shows.
    for (int attempt = 0; attempt < 3 && window_ == 0; ++attempt) {
        if (attempt > 0) {
            Stop(dosbox_);
            Stop(xvfb_);
            dosbox_ = xvfb_ = -1;
        }
        StartDisplay();
        if (display_ < 0) {
            failure_ = "no X display from Xvfb";
            continue;
        }
        StartDosBox(batch);
    }
}

void DosBoxSession::StartDosBox(const std::vector<std::string>& batch) {
    const std::string number = std::to_string(display_);
    const std::string& directory = directory_;

    // DOSBox's configuration and its log lie beside the mounted directory.
    if (own_.empty()) {
        char own[] = "/tmp/tintlab-dosbox-XXXXXX";
        if (mkdtemp(own) == nullptr) {
            failure_ = "no directory for DOSBox's configuration";
            return;
        }
        own_ = own;
    }
    const std::string conf = own_ + "/dosbox.conf";
    {
        std::ofstream out(conf);
        out << "[sdl]\noutput=surface\n[dosbox]\nmachine=" << machine_
            << "\n[cpu]\ncore=normal\ncycles=fixed 30000\n"
               "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n[autoexec]\n@ECHO OFF\n"
            << "mount c \"" << directory << "\" >NUL\nc:\ncls\n";
        for (const auto& line : batch) out << line << "\n";
        // DOSBox opens a redirection before it tests the IF: each status
        // has a line of its own.
        out << "IF ERRORLEVEL 2 GOTO other\nIF ERRORLEVEL 1 GOTO failed\nECHO 0 >RC.TXT\nGOTO noted\n"
               ":failed\nECHO 1 >RC.TXT\nGOTO noted\n:other\nECHO 2+ >RC.TXT\n:noted\nECHO.\nPAUSE\nexit\n";
    }
    const int log = open((own_ + "/dosbox.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dosbox_ = Spawn({"dosbox", "-conf", conf}, ":" + number, log);
    close(log);
    // DOSBox now and then hangs before it shows its window: a new try then.
    const auto limit = Clock::now() + std::chrono::seconds(8);
    while (window_ == 0 && Clock::now() < limit && Running(dosbox_)) {
        const std::string found = Run({"xdotool", "search", "--name", "DOSBox"});
        if (!found.empty()) window_ = std::stoul(found);
        if (window_ == 0) std::this_thread::sleep_for(kPollPause);
    }
    if (window_ == 0) {
        std::ifstream in(own_ + "/dosbox.log");
        std::string said(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
        said.resize(std::min<std::size_t>(said.size(), 2000));
        failure_ = "no DOSBox window on display :" + number + "; DOSBox said:\n" + said;
    }
}

// Xvfb picks a free display number and writes it to the pipe; the display
// is taken once a client can reach it.
void DosBoxSession::StartDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    // -noreset: without it the server resets when its last client leaves
    // (the check below), and a client that comes meanwhile is turned away.
    xvfb_ = Spawn({"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"}, "",
                  fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) {
        display_ = std::stoi(number);
        const auto limit = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < limit && Running(xvfb_)) {
            if (!Run({"xdotool", "getdisplaygeometry"}).empty()) return;
            std::this_thread::sleep_for(kPollPause);
        }
    }
    display_ = -1;
    Stop(xvfb_);
    xvfb_ = -1;
}

DosBoxSession::~DosBoxSession() {
    Stop(dosbox_);
    Stop(xvfb_);
    if (!own_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(own_, ignored);
    }
}

bool DosBoxSession::Running(pid_t& pid) {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) != 0) pid = -1;  // ended, and reaped
    return pid > 0;
}

std::string DosBoxSession::Run(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    const pid_t pid = Spawn(argv, ":" + std::to_string(display_), fds[1]);
    close(fds[1]);
    std::string output;
    char buffer[65536];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return output;
}

DosScreen DosBoxSession::Shot() {
    const std::string raw = Run({"import", "-window", "root", "-crop", "640x400+0+0", "-depth", "8", "rgb:-"});
    last_ = DosScreen(std::vector<std::uint8_t>(raw.begin(), raw.end()), font_);
    return last_;
}

bool DosBoxSession::WaitFor(const std::function<bool(const DosScreen&)>& wanted, double seconds) {
    const auto limit = Clock::now() + std::chrono::duration<double>(seconds);
    // A shot may catch DOSBox halfway through drawing a frame: the screen
    // counts once the next shot is the same.
    do {
        if (wanted(Shot())) {
            const DosScreen first = last_;
            if (Shot().SameAs(first)) return true;
        }
        std::this_thread::sleep_for(kPollPause);
    } while (Clock::now() < limit);
    return false;
}

bool DosBoxSession::WaitForRow(const std::string& text, double seconds) {
    return WaitFor([&](const DosScreen& screen) { return screen.RowOf(text) != 0; }, seconds);
}

void DosBoxSession::Key(const std::string& name) {
    Run({"xdotool", "key", "--window", std::to_string(window_), name});
}

void DosBoxSession::Type(const std::string& text) {
    // As keys with Shift where the character needs it: DOSBox follows the
    // Shift key itself, which xdotool's typing does not press.
    std::vector<std::string> argv = {"xdotool", "key", "--window", std::to_string(window_), "--delay", "20"};
    static const std::map<char, std::string> kSymbols = {
        {'.', "period"}, {'\\', "backslash"},  {':', "shift+semicolon"}, {'_', "shift+minus"}, {'-', "minus"},
        {'/', "slash"},  {'?', "shift+slash"}, {' ', "space"},           {'*', "shift+8"},
    };
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z') {
            argv.push_back("shift+" + std::string(1, static_cast<char>(c - 'A' + 'a')));
        } else if (const auto symbol = kSymbols.find(c); symbol != kSymbols.end()) {
            argv.push_back(symbol->second);
        } else {
            argv.push_back(std::string(1, c));
        }
    }
    Run(argv);
}

std::string DosBoxSession::Finish(double seconds) {
    // The batch notes the status once the program has ended, then pauses:
    // the screen is the program's last one, with the pause's line below.
    const auto limit = Clock::now() + std::chrono::duration<double>(seconds);
    std::string noted;
    while (Clock::now() < limit) {
        std::ifstream in(directory_ + "/RC.TXT", std::ios::binary);
        noted.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (noted.find('\n') != std::string::npos) break;
        std::this_thread::sleep_for(kPollPause);
    }
    if (noted.find('\n') == std::string::npos) {
        Shot();
        return "";
    }
    // DOSBox shows video memory some frames later: the program's last
    // screen is whole once the pause's line, written after it, is there.
    if (machine_ == "svga_s3")
        WaitFor([](const DosScreen& screen) { return screen.Contains("Press any key"); }, seconds);
    const DosScreen programScreen = last_;
    // The key once the pause waits for it (DOSBox's pause empties the
    // keyboard buffer first), again where it was lost all the same.
    for (auto next = Clock::now(); Running(dosbox_) && Clock::now() < limit;
         std::this_thread::sleep_for(kPollPause)) {
        if (Clock::now() >= next) {
            Key("space");
            next = Clock::now() + std::chrono::seconds(2);
        }
    }
    last_ = programScreen;
    return noted.substr(0, noted.find_first_of(" \r\n"));
}

}  // namespace tintlab::e2e
