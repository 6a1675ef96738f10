// A helper of the Windows end-to-end tests: runs a program on its own
// console and writes console input records into that console's input as the
// test asks, so that the program reads mouse events as a Windows console
// reports them (Wine's console on a Unix terminal makes none of what the
// terminal sends). It also notes the console's input mode as it changes.
//
//   mouse_feeder_windows.exe FEED MODES PROGRAM [ARGUMENT...]
//
// FEED is a file the test appends lines to; the records of one line go into
// the input in one write, in order, separated by ';':
//   m COLUMN ROW BUTTONS FLAGS KEYS   a mouse event (MOUSE_EVENT_RECORD)
//   k VIRTUAL-KEY SCAN CHARACTER      a key pressed and released
// Numbers in C notation (0x for hex). MODES gets "user M" (the mode before
// the program), "mode M" at each change seen, and "end M" once the program
// has ended; the feeder's exit status is the program's.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

HANDLE input = nullptr;

unsigned long Number(const char*& p) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(p, &end, 0);
    p = end;
    return value;
}

// One line of the feed: its records written in one call.
void Feed(const std::string& line) {
    std::vector<INPUT_RECORD> records;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t stop = line.find(';', start);
        if (stop == std::string::npos) stop = line.size();
        const std::string part = line.substr(start, stop - start);
        start = stop + 1;
        const char* p = part.c_str();
        while (*p == ' ') ++p;
        const char kind = *p;
        if (kind == '\0') continue;
        ++p;
        INPUT_RECORD record{};
        if (kind == 'm') {
            record.EventType = MOUSE_EVENT;
            MOUSE_EVENT_RECORD& mouse = record.Event.MouseEvent;
            mouse.dwMousePosition.X = static_cast<SHORT>(static_cast<long>(Number(p)));
            mouse.dwMousePosition.Y = static_cast<SHORT>(static_cast<long>(Number(p)));
            mouse.dwButtonState = static_cast<DWORD>(Number(p));
            mouse.dwEventFlags = static_cast<DWORD>(Number(p));
            mouse.dwControlKeyState = static_cast<DWORD>(Number(p));
            records.push_back(record);
        } else if (kind == 'k') {
            record.EventType = KEY_EVENT;
            KEY_EVENT_RECORD& key = record.Event.KeyEvent;
            key.wRepeatCount = 1;
            key.wVirtualKeyCode = static_cast<WORD>(Number(p));
            key.wVirtualScanCode = static_cast<WORD>(Number(p));
            key.uChar.UnicodeChar = static_cast<WCHAR>(Number(p));
            key.bKeyDown = TRUE;
            records.push_back(record);
            key.bKeyDown = FALSE;
            records.push_back(record);
        }
    }
    if (records.empty()) return;
    DWORD written = 0;
    WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &written);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: mouse_feeder_windows FEED MODES PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    input = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE feed = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    std::FILE* modes = std::fopen(argv[2], "w");
    if (feed == INVALID_HANDLE_VALUE || modes == nullptr) {
        std::fprintf(stderr, "mouse_feeder_windows: cannot open %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    DWORD mode = 0;
    GetConsoleMode(input, &mode);
    std::fprintf(modes, "user %lx\n", mode);
    std::fflush(modes);

    std::string command;
    for (int i = 3; i < argc; ++i) {
        if (i > 3) command += ' ';
        command += '"';
        command += argv[i];
        command += '"';
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "mouse_feeder_windows: cannot start %s (%lu)\n", argv[3], GetLastError());
        return 2;
    }

    DWORD seen = mode;
    std::string pending;
    for (;;) {
        const bool ended = WaitForSingleObject(process.hProcess, 10) != WAIT_TIMEOUT;
        if (GetConsoleMode(input, &mode) && mode != seen) {
            std::fprintf(modes, "mode %lx\n", mode);
            std::fflush(modes);
            seen = mode;
        }
        if (ended) break;
        char bytes[512];
        DWORD read = 0;
        while (ReadFile(feed, bytes, sizeof bytes, &read, nullptr) && read > 0) pending.append(bytes, read);
        for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            Feed(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    GetConsoleMode(input, &mode);
    std::fprintf(modes, "end %lx\n", mode);
    std::fclose(modes);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
