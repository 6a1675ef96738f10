// Saving on DOS. DOS cannot rename over an existing file, so the safe form
// is: the whole content written into a new file of a unique name in the
// same directory, committed and closed; then the old file renamed to
// NAME.BAK where it holds anything but what TintLab writes (deleted where
// it is TintLab's own or empty); then the new file renamed to the name.
// Until the last step the name holds the old content, and after a failure
// no temporary file is left behind.
#include <cstdio>
#include <cstring>

#include "colours/save/SaveFile.h"
#include "runtime/dos/Dos.h"

namespace tintlab {

namespace {

// A DOS path: 64 characters of directory, the 8.3 name and the drive.
constexpr std::size_t kDosPathCapacity = 128;
// Not a DOS error: fewer bytes reached the disk than were written.
constexpr std::uint16_t kShortfall = 0xFFFF;

void SetReason(SaveReport& report, const char* text) {
    std::snprintf(report.reason, sizeof report.reason, "%s", text);
}

bool Fail(SaveReport& report, std::uint16_t error) {
    const char* text = nullptr;
    switch (error) {
    case 2: text = "No such file or directory"; break;
    case 3: text = "No such directory"; break;
    case 4: text = "Too many open files"; break;
    case 5: text = "Permission denied"; break;
    case 15: text = "No such drive"; break;
    case 19: text = "The disk is write-protected"; break;
    case 21: text = "The drive is not ready"; break;
    case 32:
    case 33: text = "The file is in use by another program"; break;
    case 39:
    case 112:
    case kShortfall: text = "The disk is full"; break;
    default: break;
    }
    if (text != nullptr) {
        SetReason(report, text);
    } else {
        std::snprintf(report.reason, sizeof report.reason, "DOS error %u", static_cast<unsigned>(error));
    }
    return false;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Where the file name starts: behind the drive and the last directory.
const char* BaseName(const char* path) {
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
    return base;
}

// NUL, CON, PRN, AUX, CLOCK$, COM1-COM9 and LPT1-LPT9, with any extension
// and in any directory: DOS takes these names for its devices.
bool IsDeviceName(const char* path) {
    char base[9] = {};
    const char* p = BaseName(path);
    std::size_t length = 0;
    while (p[length] != '\0' && p[length] != '.' && length < 8) {
        base[length] = Upper(p[length]);
        ++length;
    }
    if (p[length] != '\0' && p[length] != '.') return false;
    static const char* const kDevices[] = {"NUL", "CON", "PRN", "AUX", "CLOCK$"};
    for (const char* device : kDevices)
        if (std::strcmp(base, device) == 0) return true;
    return length == 4 && (std::memcmp(base, "COM", 3) == 0 || std::memcmp(base, "LPT", 3) == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

// NAME.BAK beside the file: its extension, if any, replaced; in capitals,
// as DOS keeps names.
void BackupName(const char* path, char* backup) {
    std::snprintf(backup, kDosPathCapacity, "%s", path);
    for (char* p = backup; *p != '\0'; ++p) *p = Upper(*p);
    char* base = const_cast<char*>(BaseName(backup));
    if (char* dot = std::strchr(base, '.'); dot != nullptr) *dot = '\0';
    const std::size_t length = std::strlen(backup);
    std::snprintf(backup + length, kDosPathCapacity - length, ".BAK");
}

bool SameName(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (Upper(*a) != Upper(*b)) return false;
    return *a == *b;
}

// Whether the file holds exactly the content, read back through DOS after
// it was closed: a full disk on a DOS that counts what it buffered as
// written (DOSBox on a full host disk) reports every byte written and keeps
// none. 0, the DOS error, or kShortfall.
std::uint16_t CheckWritten(const char* temp, const char* content, std::size_t length) {
    const dos::FileResult opened = dos::Open(temp, 0);
    if (opened.error != 0) return opened.error;
    char back[kLongestTintLabFile + 1];
    const dos::FileResult got = dos::Read(opened.value, back, sizeof back);
    dos::Close(opened.value);
    if (got.error != 0) return got.error;
    return got.value == length && std::memcmp(back, content, length) == 0 ? 0 : kShortfall;
}

// Writes the content into a new file of a unique name beside path; its
// name goes to temp. 0, the DOS error or kShortfall.
std::uint16_t WriteTemporary(const char* path, const char* content, std::size_t length, char* temp) {
    const std::size_t directory = static_cast<std::size_t>(BaseName(path) - path);
    std::memset(temp, 0, kDosPathCapacity);
    std::memcpy(temp, path, directory);
    const dos::FileResult created = dos::CreateUnique(temp);
    if (created.error != 0) return created.error;
    const std::uint16_t handle = created.value;
    dos::FileResult step = dos::Write(handle, content, static_cast<std::uint16_t>(length));
    // A short write: the disk is full.
    if (step.error == 0 && step.value != length) step.error = kShortfall;
    if (step.error == 0) step = dos::Commit(handle);
    // Invalid function: a DOS before 3.3 or a network redirector has no
    // commit; the close writes the buffers.
    if (step.error == 1) step.error = 0;
    const dos::FileResult closed = dos::Close(handle);
    if (step.error == 0) step.error = closed.error;
    if (step.error == 0) step.error = CheckWritten(temp, content, length);
    if (step.error != 0) dos::Delete(temp);
    return step.error;
}

// Writes a file TintLab wrote back under its name after the new one could
// not take it: restored, or damaged with the statement it held.
void RestoreOwnFile(const char* path, const char* bytes, std::uint16_t length, SaveReport& report) {
    const dos::FileResult created = dos::Create(path);
    bool whole = created.error == 0;
    if (whole) {
        const dos::FileResult wrote = dos::Write(created.value, bytes, length);
        whole = wrote.error == 0 && wrote.value == length;
        whole = dos::Close(created.value).error == 0 && whole;
        whole = whole && CheckWritten(path, bytes, length) == 0;
    }
    if (whole) {
        report.restored = true;
        return;
    }
    report.damaged = true;
    // The statement is the second line: after the comment line's CR LF.
    const char* line = static_cast<const char*>(std::memchr(bytes, '\n', length));
    const std::size_t from = line == nullptr ? length : static_cast<std::size_t>(line - bytes) + 1;
    std::size_t to = from;
    while (to < length && bytes[to] != '\r' && bytes[to] != '\n') ++to;
    std::snprintf(report.oldStatement, sizeof report.oldStatement, "%.*s", static_cast<int>(to - from),
                  bytes + from);
}

// A character that DOS does not take in a file name, and that its commands
// could not name (* and ? match many files, the others end a name or mean
// something else at the prompt); 0 where there is none. The drive and the
// directories' backslashes are the path's own.
char UnnamableCharacter(const char* path) {
    const char* p = path[0] != '\0' && path[1] == ':' ? path + 2 : path;
    for (; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c <= ' ' || c == 0x7F || std::strchr("*?\"[]|<>+=;,:", c) != nullptr) return *p;
    }
    return 0;
}

}  // namespace

bool SaveStatementFile(const char* name, const char* statement, SaveReport& report) {
    report = SaveReport{};
    char path[kDosPathCapacity];
    if (name[0] == '\0' || std::strlen(name) >= kDosPathCapacity - 16) {
        SetReason(report, name[0] == '\0' ? "No file name given" : "File name too long");
        return false;
    }
    std::snprintf(path, sizeof path, "%s", name);
    if (const char c = UnnamableCharacter(path); c != 0) {
        if (c == ' ') {
            SetReason(report, "A DOS file name cannot hold a blank");
        } else if (static_cast<unsigned char>(c) < ' ' || c == 0x7F) {
            SetReason(report, "A DOS file name cannot hold a control character");
        } else {
            std::snprintf(report.reason, sizeof report.reason, "A DOS file name cannot hold \"%c\"", c);
        }
        return false;
    }
    if (IsDeviceName(path)) {
        SetReason(report, "This is the name of a device, not of a file");
        return false;
    }
    const TintLabFile content = ComposeTintLabFile(statement);
    if (content.length == 0) {
        SetReason(report, "The statement is too long");
        return false;
    }

    // A drive that is not there: DOS itself says only "path not found".
    if (path[0] != '\0' && path[1] == ':') {
        const char letter = Upper(path[0]);
        if (letter < 'A' || letter > 'Z' || !dos::HasDrive(static_cast<std::uint8_t>(letter - 'A' + 1)))
            return Fail(report, 15);
    }
    const dos::FileResult attributes = dos::Attributes(path);
    const bool exists = attributes.error == 0;
    if (!exists && attributes.error != 2) return Fail(report, attributes.error);
    bool foreign = false;
    // The old content, which for a file TintLab wrote is all of it.
    char start[kLongestTintLabFile + 1];
    std::uint16_t startLength = 0;
    if (exists) {
        if ((attributes.value & (dos::kAttributeDirectory | dos::kAttributeVolume)) != 0) {
            SetReason(report, "Is a directory");
            return false;
        }
        if ((attributes.value & dos::kAttributeReadOnly) != 0) {
            SetReason(report, "The file is read-only");
            return false;
        }
        const dos::FileResult opened = dos::Open(path, 0);
        if (opened.error != 0) return Fail(report, opened.error);
        if (dos::IsDevice(opened.value)) {
            dos::Close(opened.value);
            SetReason(report, "This is the name of a device, not of a file");
            return false;
        }
        const dos::FileResult got = dos::Read(opened.value, start, sizeof start);
        dos::Close(opened.value);
        if (got.error != 0) return Fail(report, got.error);
        startLength = got.value;
        foreign = got.value > 0 && !IsTintLabFile(start, got.value);
    }

    char temp[kDosPathCapacity];
    if (const std::uint16_t error = WriteTemporary(path, content.bytes, content.length, temp); error != 0)
        return Fail(report, error);

    char backup[kDosPathCapacity] = {};
    if (exists && foreign) {
        BackupName(path, backup);
        std::snprintf(report.backup, sizeof report.backup, "%s", backup);
        std::uint16_t error = 0;
        if (SameName(backup, path)) {
            report.backupFailed = true;
            SetReason(report, "The file's own name is its backup name");
            dos::Delete(temp);
            return false;
        }
        // An older backup gives way; a read-only one or a directory does not.
        if (const dos::FileResult old = dos::Attributes(backup); old.error == 0) {
            if ((old.value & (dos::kAttributeReadOnly | dos::kAttributeDirectory)) != 0) {
                error = 5;
            } else {
                error = dos::Delete(backup).error;
            }
        }
        if (error == 0) error = dos::Rename(path, backup).error;
        // A file that is there but cannot be moved is one DOS may not change
        // (some DOSes report it as not found).
        if ((error == 2 || error == 3) && dos::Attributes(path).error == 0) error = 5;
        if (error != 0) {
            report.backupFailed = true;
            dos::Delete(temp);
            return Fail(report, error);
        }
        report.backupKept = true;
    } else if (exists) {
        if (const std::uint16_t error = dos::Delete(path).error; error != 0) {
            dos::Delete(temp);
            return Fail(report, error);
        }
    }
    if (const std::uint16_t error = dos::Rename(temp, path).error; error != 0) {
        // The old content back under its name where it was moved aside; a
        // file TintLab wrote, which was removed, written again from memory.
        if (report.backupKept && dos::Rename(backup, path).error == 0) report.backupKept = false;
        if (exists && !foreign) RestoreOwnFile(path, start, startLength, report);
        dos::Delete(temp);
        return Fail(report, error);
    }
    report.written = true;
    return true;
}

}  // namespace tintlab
