// The browser way: the programs compiled to WebAssembly in the web page,
// in headless Chromium, driven by tests/web/Driver.mjs (one browser for
// the whole test binary, a page for each view). The screen is the page's
// own model, read back cell by cell; a saved file is the browser's
// download. The page has no terminal of its own: nothing more to see of
// the full screen, the line mode or the end.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Fixtures.h"
#include "ScreenView.h"
#include "base/Glyphs.h"

// Runs the programs in a web page by writing text commands to a node child process and reading one
// line back for each. One Driver holds the pipes for the whole binary; a BrowserView opens a page
// through it and puts the id it got into its later commands. Read copies the exit status and the
// screen, sent as hex, into the view, and the text and colour queries look only at that copy.
// After the constructor only WaitUntil refreshes it, so a caller that sends keys must wait before
// it looks.
extern char** environ;

namespace tintlab::e2e {
namespace {

// Two lower-case digits a byte, high half first: "96" gives 3936. Commands are lines of words
// split by blanks, so a blank or line end inside the text would otherwise break them up.
std::string Hex(const std::string& text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : text) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return hex.empty() ? "-" : hex;  // an empty text as a word of its own
}

// Expects 0 to 9 or a lower-case a to f, as Hex writes them: 'c' is 99 - 97 + 10 = 12.
int HexDigit(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// The driver process, started on first use and ended with the binary.
class Driver {
public:
    Driver() {
        int in[2];
        int out[2];
        // Close-on-exec keeps the child from holding its own copy of the pipe's write end, with
        // which it would never see the end of its input. The copies made on 0 and 1 below don't
        // carry the flag.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string script = std::string(TINTLAB_SOURCE_DIR) + "/tests/web/Driver.mjs";
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
        environment.push_back(std::string("TINTLAB_WEB_FOLDER=") + TINTLAB_WEB_PAGE);
        // Pointers are taken only once all strings are in place: a growing vector moves its
        // strings, which would leave earlier pointers dangling.
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        char node[] = "node";
        std::vector<char*> argv{node, const_cast<char*>(script.c_str()), nullptr};
        if (posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The child's ends must be closed here: while this process still held out[1], a driver
        // that died would give no end of file and Ask would wait on.
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
    }
    ~Driver() {
        // Closing the driver's input comes before the wait, or a driver that reads until its input
        // ends and this process would wait for each other.
        if (to_ != nullptr) std::fclose(to_);
        if (from_ != nullptr) std::fclose(from_);
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    // One command, its one line of answer ("error ..." where it failed).
    std::string Ask(const std::string& command) {
        if (to_ == nullptr || from_ == nullptr || pid_ <= 0) return "error no driver";
        std::fprintf(to_, "%s\n", command.c_str());
        // A stream on a pipe is buffered in full; without the flush the command would stay here
        // while the next line waits for its answer.
        std::fflush(to_);
        std::string line;
        // Takes exactly one line. A second line of answer would be taken for the answer to the
        // next command.
        for (int c; (c = std::fgetc(from_)) != EOF && c != '\n';) line += static_cast<char>(c);
        return line.empty() ? "error the driver ended" : line;
    }

private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

Driver& TheDriver() {
    static Driver driver;
    return driver;
}

class BrowserView : public ScreenView {
public:
    BrowserView(const Program& program, const std::vector<std::string>& args) {
        // The arguments 96 and 9 for a program without os2 make the line "open 1 3936 39".
        std::string command = std::string("open ") + (program.os2 ? "0" : "1");
        for (const std::string& a : args) command += " " + Hex(a);
        const std::string answer = TheDriver().Ask(command);
        char id[32] = {};
        char downloads[4096] = {};
        // The widths leave room for the closing zero. Both words must be there; any other answer
        // becomes the failure text, and id_ and downloads_ stay empty, so the destructor has
        // nothing to close or remove.
        if (std::sscanf(answer.c_str(), "ok %31s %4095s", id, downloads) != 2) {
            failure_ = answer;
            return;
        }
        id_ = id;
        downloads_ = downloads;
        Read();
    }
    ~BrowserView() override {
        // Ask returns only when the driver has answered, so the page's close is dealt with before
        // its download folder goes.
        if (!id_.empty()) TheDriver().Ask("close " + id_);
        if (!downloads_.empty()) std::filesystem::remove_all(downloads_);
    }

    std::string Failure() const override { return failure_; }
    bool WaitUntil(const std::function<bool()>& done) override {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            // The condition is tested before the deadline, so what the last Read brought still
            // counts.
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Read();
        }
    }
    std::string RowText(int row) const override {
        std::string text;
        for (int column = 1; column <= 80; ++column) {
            char utf8[4];
            text.append(utf8, static_cast<std::size_t>(AppendUtf8(utf8, Cp437ToUnicode(Byte(column, row)))));
        }
        // On a row of blanks the search gives npos, and npos + 1 is 0, so the whole text goes.
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    std::string Differences(const LayoutFixture& layout, const std::vector<unsigned>& slots) const override {
        std::vector<std::string> rows;
        for (int row = 1; row <= 24; ++row) {
            std::string text;
            for (int column = 1; column <= 80; ++column) {
                char utf8[4];
                text.append(utf8, static_cast<std::size_t>(AppendUtf8(utf8, Cp437ToUnicode(Byte(column, row)))));
            }
            rows.push_back(text);
        }
        std::string report = RowDifferences(layout.name + " picture", layout.rows, rows);
        int wrong = 0;
        for (int row = 1; row <= 24; ++row) {
            for (int column = 1; column <= 80; ++column) {
                const int slot = layout.SlotAt(column, row);
                // Slots count from 1 and the vector from 0: slot 1 is slots[0]. Only the low byte
                // is compared, as a cell's attribute is one byte.
                const unsigned want = slots[static_cast<std::size_t>(slot - 1)] & 0xFFu;
                if (Attribute(column, row) == want) continue;
                // Eight cells are listed but all are counted: 20 wrong ones give eight lines and
                // "... 20 cells in all".
                if (++wrong <= 8) {
                    report += "(" + std::to_string(column) + "," + std::to_string(row) + ") slot " +
                              std::to_string(slot) + ": want " + std::to_string(want) + ", got " +
                              std::to_string(Attribute(column, row)) + "\n";
                }
            }
        }
        if (wrong > 8) report += "... " + std::to_string(wrong) + " cells in all\n";
        return report;
    }
    // The page draws each frame whole.
    bool WholeUpdates() const override { return true; }
    void Press(EmulatorKey key) override { TheDriver().Ask("press " + id_ + " " + KeyName(key)); }
    void Type(const std::string& text) override { TheDriver().Ask("type " + id_ + " " + Hex(text)); }
    void ExpectFullScreen() const override {}
    void ExpectLineMode() const override {}
    std::string Finish() override {
        // "-" stands for a program still running. The result of the wait can be dropped, as exit_
        // itself tells whether a status came in time.
        WaitUntil([&] { return exit_ != "-"; });
        return exit_ == "-" ? "no exit status" : "exit " + exit_;
    }
    void ExpectEnded() const override {}
    std::string RowAfterTheEnd() const override { return ""; }
    // The browser's downloads, once none is still on its way.
    std::vector<std::string> FilesWritten() const override {
        std::vector<std::string> files;
        // Waits about a second at most, then returns the names as they are, unfinished ones
        // included.
        for (int i = 0; i < 50; ++i) {
            files = DirectoryEntries(downloads_);
            bool partial = false;
            for (const std::string& name : files) partial = partial || name.ends_with(".crdownload");
            if (!partial) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return files;
    }
    std::string Dump() const override {
        std::string text;
        for (int row = 1; row <= 25; ++row) text += RowText(row) + "\n";
        return text + "(exit " + exit_ + ")\n";
    }

private:
    static const char* KeyName(EmulatorKey key) {
        switch (key) {
        case EmulatorKey::Up: return "ArrowUp";
        case EmulatorKey::Down: return "ArrowDown";
        case EmulatorKey::Left: return "ArrowLeft";
        case EmulatorKey::Right: return "ArrowRight";
        case EmulatorKey::PageUp: return "PageUp";
        case EmulatorKey::PageDown: return "PageDown";
        case EmulatorKey::Home: return "Home";
        case EmulatorKey::End: return "End";
        case EmulatorKey::Insert: return "Insert";
        case EmulatorKey::Delete: return "Delete";
        case EmulatorKey::Escape: return "Escape";
        case EmulatorKey::Enter: return "Enter";
        case EmulatorKey::Backspace: return "Backspace";
        case EmulatorKey::F1: return "F1";
        }
        return "Escape";
    }

    void Read() {
        const std::string answer = TheDriver().Ask("screen " + id_);
        const std::size_t blank = answer.find(' ');
        // After a failed command the last good screen and exit status stay as they were.
        if (answer.rfind("error", 0) == 0 || blank == std::string::npos) return;
        // The answer is the exit status, a blank, then the cells: "- 4160" means still running,
        // with byte 0x41 and attribute 0x60 in the first cell.
        exit_ = answer.substr(0, blank);
        const std::string hex = answer.substr(blank + 1);
        cells_.assign(hex.size() / 2, 0);
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            cells_[i / 2] = static_cast<std::uint8_t>(HexDigit(hex[i]) << 4 | HexDigit(hex[i + 1]));
    }
    std::uint8_t Cell(int column, int row, int part) const {
        // Rows and columns count from 1, two bytes a cell, character first: the attribute at
        // column 1, row 2 is at 80 * 2 + 1 = 161. Outside what was read, 0 comes back, also before
        // the first good Read.
        const std::size_t at = static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2 + part);
        return at < cells_.size() ? cells_[at] : 0;
    }
    std::uint8_t Byte(int column, int row) const { return Cell(column, row, 0); }
    unsigned Attribute(int column, int row) const { return Cell(column, row, 1); }

    std::string failure_;
    std::string id_;
    std::string downloads_;
    std::string exit_ = "-";
    std::vector<std::uint8_t> cells_;
};

}  // namespace

std::unique_ptr<ScreenView> OpenScreenView(const Program& program, const std::vector<std::string>& args) {
    // A view comes back even where the page did not open; Failure then holds the reason.
    return std::make_unique<BrowserView>(program, args);
}

}  // namespace tintlab::e2e
