/*
 * Answers the DOS and BIOS calls of runtime/dos/Dos.h from one simulated PC in memory. Tests
 * prepare and inspect that PC through ThePc() and the Pc methods, while the code under test
 * reaches the same state through the dos functions. File calls first turn a name into a full one
 * in capitals, which is the key into the PC's files; open handles are kept in a table of their
 * own, with a name and a position. The state lasts as long as the process, so a test that needs a
 * fresh PC must call ResetPc first.
 */
#include "tests/support/FakeDos.h"

#include <algorithm>
#include <cstring>

#include "runtime/dos/Dos.h"

namespace tintlab::fake {

namespace {

Pc thePc;
Pc* const pc = &thePc;

// The full name in capitals: the drive (C: where none is given) and the
// path from the root.
std::string FullName(const char* name) {
    std::string full;
    for (const char* p = name; *p != '\0'; ++p) {
        const char c = *p == '/' ? '\\' : *p;
        full += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    // There is no current directory: a name without a leading backslash starts at the root.
    // "a.cfg" becomes "C:A.CFG" here and "C:\A.CFG" on the next line.
    if (full.size() < 2 || full[1] != ':') full = "C:" + full;
    if (full.size() == 2 || full[2] != '\\') full.insert(2, "\\");
    return full;
}

std::string Parent(const std::string& full) { return full.substr(0, full.rfind('\\')); }

// 0 where the directory that holds the name is there, else the DOS error.
std::uint16_t CheckParent(const std::string& full) {
    if (pc->drives.find(full[0]) == std::string::npos) return 15;
    const std::string parent = Parent(full);
    // Two characters, as in "C:", mean the root, which needs no entry of its own. Any other parent
    // must have been put in as a directory, or the answer is 3, path not found.
    if (parent.size() == 2) return 0;
    const auto found = pc->files.find(parent);
    return found != pc->files.end() && (found->second.attributes & dos::kAttributeDirectory) != 0 ? 0 : 3;
}

struct Handle {
    std::string name;
    std::size_t position = 0;
};
std::map<std::uint16_t, Handle> handles;
// DOS keeps handles 0 to 4 for the standard devices, so files start at 5.
std::uint16_t nextHandle = 5;
// ResetPc leaves this count running.
int uniqueNames = 0;

// An error of 0 means success, which Commit and Close rely on.
dos::FileResult Error(std::uint16_t error) { return {error, 0}; }

dos::FileResult OpenHandle(const std::string& full) {
    handles[nextHandle] = Handle{full};
    return {0, nextHandle++};
}

}  // namespace

Pc& ThePc() { return *pc; }

void ResetPc() {
    // Assigning to the object in place keeps pc and references from ThePc() valid.
    thePc = Pc{};
    handles.clear();
    nextHandle = 5;
}

void Pc::Put(const std::string& name, const std::string& bytes, std::uint16_t attributes) {
    files[FullName(name.c_str())] = DosFile{bytes, attributes};
}

std::string Pc::Bytes(const std::string& name) const {
    const auto found = files.find(FullName(name.c_str()));
    // The marker tells a missing file from an empty one, which gives "".
    return found == files.end() ? "(none)" : found->second.bytes;
}

std::string Pc::Names() const {
    std::string names;
    for (const auto& [name, file] : files) names += (names.empty() ? "" : " ") + name;
    return names;
}

std::string Pc::RowText(int row) const {
    std::string text;
    for (int column = 1; column <= 80; ++column) text += static_cast<char>(Glyph(column, row));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace tintlab::fake

namespace tintlab::dos {

using fake::pc;

// --- the screen, the keyboard and the BIOS data -----------------------------

void Video(Registers& r) {
    const int ah = r.ax >> 8;
    // Index of the cell under the cursor, counted from 0: row 2, column 5 is 2 * 80 + 5 = 165.
    const int cursor = pc->cursorRow * 80 + pc->cursorColumn;
    switch (ah) {
    case 0x0F:
        r.ax = static_cast<std::uint16_t>(80 << 8 | pc->videoMode);
        r.bx = 0;
        break;
    case 0x08: r.ax = pc->video[cursor]; break;
    case 0x03:
        r.dx = static_cast<std::uint16_t>(pc->cursorRow << 8 | pc->cursorColumn);
        r.cx = 0x0607;
        break;
    case 0x02:
        pc->cursorRow = r.dx >> 8;
        pc->cursorColumn = r.dx & 0xFF;
        break;
    case 0x06:  // the whole screen up by one row
        // A row is 80 cells of two bytes, so 160 bytes; source and target overlap, hence memmove.
        std::memmove(pc->video, pc->video + 80, sizeof pc->video - 160);
        // The new bottom row takes its colour from BH: BX 0x0700 fills it with 0x0720.
        for (int i = 0; i < 80; ++i) pc->video[24 * 80 + i] = static_cast<std::uint16_t>((r.bx & 0xFF00) | ' ');
        break;
    default: break;
    }
}

void Keyboard(Registers& r) {
    const bool enhancedRead = (r.ax >> 8) == 0x10;
    for (;;) {
        if (pc->keys.empty()) {
            // Lets a test see that the program asked for more keys than were typed.
            pc->starved = true;
            r.ax = 0x1C0D;  // Enter, so that every read ends
            return;
        }
        const std::uint16_t key = pc->keys.front();
        pc->keys.pop_front();
        // The old read passes over what only the enhanced keyboard has.
        const int scan = key >> 8;
        // Such a key is already off the queue and is lost. If no others follow, the loop comes
        // round to the empty queue and answers Enter.
        if (!enhancedRead && (scan == 0x85 || scan == 0x86 || (key & 0xFF) == 0xE0)) continue;
        r.ax = key;
        return;
    }
}

void OutputCharacter(char c) {
    // Bells are counted apart, so output holds only the text; bytes sent through Write to handle 1
    // are not sorted this way.
    if (c == '\a') {
        ++pc->bells;
    } else {
        pc->output += c;
    }
}

std::uint8_t PeekByte(std::uint16_t segment, std::uint16_t offset) {
    if (segment == 0xB800)
        return static_cast<std::uint8_t>(PeekWord(segment, offset & ~1) >> (offset & 1 ? 8 : 0));
    switch (offset) {
    case 0x84: return 24;  // rows less one
    case 0x96: return pc->enhancedKeyboard ? 0x10 : 0;
    default: return 0;  // page 0, at offset 0
    }
}

std::uint16_t PeekWord(std::uint16_t segment, std::uint16_t offset) {
    if (segment != 0xB800) return PeekByte(segment, offset);
    // The screen is 2000 words, so offsets from 4000 read as 0, and PokeWord ignores them.
    return offset / 2 < 80 * 25 ? pc->video[offset / 2] : 0;
}

void PokeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    if (segment == 0xB800 && offset / 2 < 80 * 25) pc->video[offset / 2] = value;
}

void CopyWordsOut(std::uint16_t segment, std::uint16_t offset, const std::uint16_t* from, std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i)
        PokeWord(segment, static_cast<std::uint16_t>(offset + 2 * i), from[i]);
}

void CopyWordsIn(std::uint16_t segment, std::uint16_t offset, std::uint16_t* to, std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i)
        to[i] = PeekWord(segment, static_cast<std::uint16_t>(offset + 2 * i));
}

// --- files -------------------------------------------------------------------

FileResult Open(const char* name, std::uint8_t) {
    const std::string full = fake::FullName(name);
    if (const std::uint16_t error = fake::CheckParent(full); error != 0) return fake::Error(error);
    const auto found = pc->files.find(full);
    if (found == pc->files.end()) return fake::Error(2);
    if ((found->second.attributes & kAttributeDirectory) != 0) return fake::Error(5);
    return fake::OpenHandle(full);
}

FileResult Create(const char* name) {
    // A test can make creation fail with an error of its choice, before any file is touched.
    if (pc->createError != 0) return fake::Error(pc->createError);
    const std::string full = fake::FullName(name);
    if (const std::uint16_t error = fake::CheckParent(full); error != 0) return fake::Error(error);
    pc->files[full] = fake::DosFile{};
    return fake::OpenHandle(full);
}

FileResult CreateUnique(char* path) {
    // The name is added straight to the path, which must therefore end in a backslash to stay
    // inside that directory. The remainder keeps it to eight characters, and the caller's buffer
    // needs room for those and the final zero.
    std::string name = std::string(path) + "TMP" + std::to_string(++fake::uniqueNames % 100000);
    const std::string full = fake::FullName(name.c_str());
    if (const std::uint16_t error = fake::CheckParent(full); error != 0) return fake::Error(error);
    std::strcpy(path, name.c_str());
    pc->files[full] = fake::DosFile{};
    return fake::OpenHandle(full);
}

FileResult Read(std::uint16_t handle, void* buffer, std::uint16_t size) {
    const auto h = fake::handles.find(handle);
    if (h == fake::handles.end()) return fake::Error(6);
    const std::string& bytes = pc->files[h->second.name].bytes;
    // The inner min keeps the subtraction from going below zero. With 10 bytes and position 8, a
    // read of 4 gives 2 and the next gives 0, the end of the file.
    const std::size_t count =
        std::min<std::size_t>(size, bytes.size() - std::min(bytes.size(), h->second.position));
    std::memcpy(buffer, bytes.data() + h->second.position, count);
    h->second.position += count;
    return {0, static_cast<std::uint16_t>(count)};
}

FileResult Write(std::uint16_t handle, const void* buffer, std::uint16_t size) {
    if (handle == 1) {
        pc->output.append(static_cast<const char*>(buffer), size);
        return {0, size};
    }
    const auto h = fake::handles.find(handle);
    if (h == fake::handles.end()) return fake::Error(6);
    // With writesVanish set, the call still reports every byte written, but neither contents nor
    // position change.
    if (!pc->writesVanish) {
        std::string& bytes = pc->files[h->second.name].bytes;
        // Grows the file only where the write passes its end: 4 bytes at position 8 of 10 make it
        // 12 long, and the replace then overwrites the last 4.
        bytes.resize(std::max(bytes.size(), h->second.position + size));
        bytes.replace(h->second.position, size, static_cast<const char*>(buffer), size);
        h->second.position += size;
    }
    return {0, size};
}

FileResult Commit(std::uint16_t) { return fake::Error(pc->commitError); }

FileResult Close(std::uint16_t handle) { return fake::Error(fake::handles.erase(handle) == 1 ? 0 : 6); }

FileResult Delete(const char* name) {
    const auto found = pc->files.find(fake::FullName(name));
    // The parent is not checked, so a missing directory also gives 2, file not found.
    if (found == pc->files.end()) return fake::Error(2);
    if ((found->second.attributes & (kAttributeReadOnly | kAttributeDirectory)) != 0) return fake::Error(5);
    pc->files.erase(found);
    return {};
}

FileResult Rename(const char* from, const char* to) {
    // Counts every attempt, so failingRename = 2 makes the second call fail, with nothing moved.
    if (++pc->renames == pc->failingRename) return fake::Error(pc->renameError);
    const std::string source = fake::FullName(from);
    const std::string target = fake::FullName(to);
    const auto found = pc->files.find(source);
    if (found == pc->files.end()) return fake::Error(2);
    if (const std::uint16_t error = fake::CheckParent(target); error != 0) return fake::Error(error);
    // An existing target is refused, so a caller that replaces a file must first move or delete
    // the old one.
    if (pc->files.count(target) != 0) return fake::Error(5);
    pc->files[target] = found->second;
    pc->files.erase(source);
    return {};
}

FileResult Attributes(const char* name) {
    const std::string full = fake::FullName(name);
    if (const std::uint16_t error = fake::CheckParent(full); error != 0) return fake::Error(error);
    const auto found = pc->files.find(full);
    if (found == pc->files.end()) return fake::Error(2);
    return {0, found->second.attributes};
}

bool IsDevice(std::uint16_t handle) {
    const auto h = fake::handles.find(handle);
    if (h == fake::handles.end()) return false;
    const auto found = pc->files.find(h->second.name);
    return found != pc->files.end() && found->second.device;
}

bool HasDrive(std::uint8_t drive) {
    // Drives count from 1: 1 is A:, 3 is C:.
    return pc->drives.find(static_cast<char>('A' + drive - 1)) != std::string::npos;
}

}  // namespace tintlab::dos
