// Saving on Windows, with the same safety as on Unix in Windows' terms: the
// whole content is written into a temporary file beside the target and
// flushed to the disk, then put in place with ReplaceFileW (which keeps the
// target's attributes and security) or MoveFileExW (replace, write through),
// so the name holds either the old content or all of the new. A file that
// holds anything but what TintLab writes is first copied to NAME.bak, the
// same way. A file with several hard links is written in place instead.
#include "colours/save/SaveFile.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "base/Glyphs.h"

namespace tintlab {

namespace {

// Long enough for any name the prompt takes, and for the final path of a
// file behind a link.
constexpr std::size_t kPathCapacity = MAX_PATH * 4;

void SetReason(SaveReport& report, const char* text) {
    std::snprintf(report.reason, sizeof report.reason, "%s", text);
}

bool Fail(SaveReport& report, DWORD error) {
    const char* text = nullptr;
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: text = "Permission denied"; break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: text = "The file is in use by another program"; break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: text = "No such file or directory"; break;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY: text = "Invalid file name"; break;
    case ERROR_FILENAME_EXCED_RANGE: text = "File name too long"; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: text = "No space left on device"; break;
    case ERROR_NOT_READY: text = "The drive is not ready"; break;
    default: break;
    }
    if (text != nullptr) {
        SetReason(report, text);
    } else {
        std::snprintf(report.reason, sizeof report.reason, "Windows error %lu", static_cast<unsigned long>(error));
    }
    return false;
}

bool BackupFailed(SaveReport& report, DWORD error) {
    report.backupFailed = true;
    return Fail(report, error);
}

// A path as messages show it: code page 437, as the console shows names,
// or UTF-8 for a name that came in UTF-8.
void NarrowName(const wchar_t* path, char* name, std::size_t capacity, bool utf8) {
    if (utf8) {
        const int length =
            WideCharToMultiByte(CP_UTF8, 0, path, -1, name, static_cast<int>(capacity), nullptr, nullptr);
        if (length == 0) name[0] = '\0';
        return;
    }
    std::size_t i = 0;
    for (; path[i] != L'\0' && i + 1 < capacity; ++i) {
        const std::uint8_t byte = UnicodeToCp437(static_cast<char32_t>(path[i]));
        name[i] = static_cast<char>(byte != 0 ? byte : '?');
    }
    name[i] = '\0';
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Where the name's last component starts.
std::size_t BaseStart(const wchar_t* path) {
    std::size_t start = 0;
    for (std::size_t i = 0; path[i] != L'\0'; ++i) {
        if (IsSeparator(path[i]) || (i == 1 && path[i] == L':')) start = i + 1;
    }
    return start;
}

// The names that Windows gives to devices in every directory (NUL, CON,
// COM1, ...), with any extension, and the device namespace \\.\.
bool IsDeviceName(const wchar_t* path) {
    if (IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == L'.' && IsSeparator(path[3])) return true;
    const wchar_t* base = path + BaseStart(path);
    wchar_t stem[8];
    std::size_t length = 0;
    for (; base[length] != L'\0' && base[length] != L'.' && base[length] != L':'; ++length) {
        if (length == 7) return false;
        stem[length] = static_cast<wchar_t>(std::towupper(base[length]));
    }
    while (length > 0 && stem[length - 1] == L' ') --length;
    stem[length] = L'\0';
    static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* device : kDevices) {
        if (std::wcscmp(stem, device) == 0) return true;
    }
    return length == 4 && (std::wcsncmp(stem, L"COM", 3) == 0 || std::wcsncmp(stem, L"LPT", 3) == 0) &&
           stem[3] >= L'1' && stem[3] <= L'9';
}

// The name as typed, code page 437 as the console showed it (or UTF-8, as
// the command line gives it), in UTF-16.
bool WidenName(const char* name, wchar_t* path, std::size_t capacity, bool utf8) {
    if (utf8) return MultiByteToWideChar(CP_UTF8, 0, name, -1, path, static_cast<int>(capacity)) != 0;
    std::size_t i = 0;
    for (; name[i] != '\0'; ++i) {
        if (i + 1 >= capacity) return false;
        path[i] = static_cast<wchar_t>(Cp437ToUnicode(static_cast<std::uint8_t>(name[i])));
    }
    path[i] = L'\0';
    return true;
}

// A final path as the system gives it ("\\?\C:\dir\file" or
// "\\?\UNC\server\share\file") in the ordinary form, which every call
// takes (the temporary file's name is made from it).
void WithoutLongPrefix(const wchar_t* path, wchar_t* plain) {
    if (std::wcsncmp(path, L"\\\\?\\UNC\\", 8) == 0) {
        std::wcscpy(plain, L"\\\\");
        std::wcscat(plain, path + 8);
    } else if (std::wcsncmp(path, L"\\\\?\\", 4) == 0 && path[4] != L'\0' && path[5] == L':') {
        std::wcscpy(plain, path + 4);
    } else {
        std::wcscpy(plain, path);
    }
}

// Writes every byte at the file's position.
bool WriteAll(HANDLE file, const char* bytes, std::size_t length, DWORD& error) {
    std::size_t done = 0;
    while (done < length) {
        DWORD written = 0;
        if (!WriteFile(file, bytes + done, static_cast<DWORD>(length - done), &written, nullptr)) {
            error = GetLastError();
            return false;
        }
        if (written == 0) {
            error = ERROR_DISK_FULL;
            return false;
        }
        done += written;
    }
    return true;
}

// A new, empty temporary file in the target's directory.
bool MakeTemporary(const wchar_t* target, wchar_t* temp, DWORD& error) {
    wchar_t directory[kPathCapacity];
    const std::size_t baseStart = BaseStart(target);
    if (baseStart == 0) {
        std::wcscpy(directory, L".");
    } else {
        std::wmemcpy(directory, target, baseStart);
        directory[baseStart] = L'\0';
    }
    if (GetTempFileNameW(directory, L"tl", 0, temp) == 0) {
        error = GetLastError();
        return false;
    }
    return true;
}

// The content into a new temporary file in the target's directory, flushed.
bool WriteTemporary(const wchar_t* target, const SaveContent& content, wchar_t* temp, DWORD& error) {
    if (!MakeTemporary(target, temp, error)) return false;
    HANDLE file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        DeleteFileW(temp);
        return false;
    }
    bool ok = WriteAll(file, content.bytes, content.length, error);
    if (ok && !FlushFileBuffers(file)) {
        error = GetLastError();
        ok = false;
    }
    if (!CloseHandle(file) && ok) {
        error = GetLastError();
        ok = false;
    }
    if (!ok) DeleteFileW(temp);
    return ok;
}

// Whether the file holds something other than what TintLab writes (and so
// is worth a copy): more than a TintLab file can be, or not its lines.
bool HoldsForeignContent(const wchar_t* target, bool& foreign, DWORD& error) {
    HANDLE file = CreateFileW(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    char start[kLongestTintLabFile + 1];
    DWORD got = 0;
    const bool read = ReadFile(file, start, sizeof start, &got, nullptr) != 0;
    if (!read) error = GetLastError();
    CloseHandle(file);
    if (!read) return false;
    foreign = got > 0 && !IsTintLabFile(start, got);
    return true;
}

// Copies the file's old content to NAME.bak beside it, through a temporary
// file moved over that name, so that an older copy is replaced whole.
bool KeepBackup(const wchar_t* target, SaveReport& report, bool utf8) {
    wchar_t backup[kPathCapacity];
    if (std::wcslen(target) + 5 > kPathCapacity) return BackupFailed(report, ERROR_FILENAME_EXCED_RANGE);
    std::wcscpy(backup, target);
    std::wcscat(backup, L".bak");
    NarrowName(backup, report.backup, sizeof report.backup, utf8);
    wchar_t temp[kPathCapacity];
    DWORD error = 0;
    if (!MakeTemporary(target, temp, error)) return BackupFailed(report, error);
    if (!CopyFileW(target, temp, FALSE) ||
        !MoveFileExW(temp, backup, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
        DeleteFileW(temp);
        return BackupFailed(report, error);
    }
    report.backupKept = true;
    return true;
}

// Reads the file from its start into the buffer; the count, or -1.
long ReadFrom(HANDLE file, char* buffer, DWORD size) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return -1;
    DWORD total = 0;
    while (total < size) {
        DWORD got = 0;
        if (!ReadFile(file, buffer + total, size - total, &got, nullptr)) return -1;
        if (got == 0) break;
        total += got;
    }
    return static_cast<long>(total);
}

// The bytes over the file from its start, and its end set after them.
bool Overwrite(HANDLE file, const char* bytes, std::size_t length, DWORD& error) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        error = GetLastError();
        return false;
    }
    if (!WriteAll(file, bytes, length, error)) return false;
    if (!SetEndOfFile(file)) {
        error = GetLastError();
        return false;
    }
    return true;
}

// The content copied back from the kept copy over a file left part-way.
bool WriteBackFromCopy(HANDLE file, const wchar_t* copyPath) {
    HANDLE copy = CreateFileW(copyPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (copy == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER start{};
    bool ok = SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != 0;
    char chunk[16384];
    while (ok) {
        DWORD got = 0;
        if (!ReadFile(copy, chunk, sizeof chunk, &got, nullptr)) ok = false;
        if (!ok || got == 0) break;
        DWORD written = 0;
        ok = WriteFile(file, chunk, got, &written, nullptr) && written == got;
    }
    CloseHandle(copy);
    return ok && SetEndOfFile(file) && FlushFileBuffers(file);
}

// A file with several hard links is written in place, as on Unix: a
// replace would leave the other names with the old content. A failure
// part-way writes the old content back (from memory for a file that
// TintLab wrote, from NAME.bak for another); where that fails too, the
// report says that the file may be damaged.
bool WriteInPlace(const wchar_t* target, const SaveContent& content, SaveReport& report) {
    HANDLE file = CreateFileW(target, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Fail(report, GetLastError());
    char old[kLongestTintLabFile + 1];
    const long oldSize = ReadFrom(file, old, sizeof old);
    if (oldSize < 0) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        return Fail(report, error);
    }
    DWORD error = 0;
    bool ok = Overwrite(file, content.bytes, content.length, error);
    if (ok && !FlushFileBuffers(file)) {
        report.unconfirmed = true;
        CloseHandle(file);
        return Fail(report, GetLastError());
    }
    if (!ok) {
        Fail(report, error);
        bool restored = false;
        if (report.backupKept) {
            wchar_t copyPath[kPathCapacity];
            std::wcscpy(copyPath, target);
            std::wcscat(copyPath, L".bak");
            restored = WriteBackFromCopy(file, copyPath);
        } else {
            DWORD ignored = 0;
            restored = Overwrite(file, old, static_cast<std::size_t>(oldSize), ignored) && FlushFileBuffers(file);
        }
        if (restored) {
            report.restored = true;
        } else {
            report.damaged = true;
            const char* line = static_cast<const char*>(std::memchr(old, '\n', static_cast<std::size_t>(oldSize)));
            const char* end =
                line ? static_cast<const char*>(std::memchr(line, '\r', old + oldSize - line)) : nullptr;
            if (!report.backupKept && end != nullptr) {
                std::snprintf(report.oldStatement, sizeof report.oldStatement, "%.*s",
                              static_cast<int>(end - line - 1), line + 1);
            }
        }
        CloseHandle(file);
        return false;
    }
    CloseHandle(file);
    report.written = true;
    return true;
}

}  // namespace

bool SaveContentFile(const char* name, const SaveContent& content, SaveReport& report) {
    report = SaveReport{};
    if (name == nullptr || name[0] == '\0') {
        SetReason(report, "No file name given");
        return false;
    }
    wchar_t path[kPathCapacity];
    if (!WidenName(name, path, kPathCapacity, content.utf8Name)) return Fail(report, ERROR_FILENAME_EXCED_RANGE);
    if (IsDeviceName(path)) {
        SetReason(report, "Not a regular file (a device name)");
        return false;
    }
    const std::size_t length = std::wcslen(path);
    const DWORD attributes = GetFileAttributesW(path);
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) return Fail(report, GetLastError());
    // A name such as "dir\" that does not exist names no file either.
    if ((exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) || IsSeparator(path[length - 1])) {
        SetReason(report, "Is a directory");
        return false;
    }
    // A file that may not be written is not replaced behind its back.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return Fail(report, ERROR_ACCESS_DENIED);

    wchar_t target[kPathCapacity];
    std::wcscpy(target, path);
    bool linked = false;
    if (exists) {
        // Opened for writing to be sure that it may be written; the file
        // behind a link is the one replaced, and the link stays.
        HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return Fail(report, GetLastError());
        const DWORD type = GetFileType(file);
        BY_HANDLE_FILE_INFORMATION information{};
        if (GetFileInformationByHandle(file, &information)) linked = information.nNumberOfLinks > 1;
        wchar_t resolved[kPathCapacity];
        const DWORD finalLength = GetFinalPathNameByHandleW(file, resolved, kPathCapacity, FILE_NAME_NORMALIZED);
        CloseHandle(file);
        if (type != FILE_TYPE_DISK) {
            SetReason(report, "Not a regular file");
            return false;
        }
        if (finalLength > 0 && finalLength < kPathCapacity) WithoutLongPrefix(resolved, target);
        // Where no link moved the file, its copy is named as the user typed
        // the file's name ("binkley.cfg.bak"), as on the other systems.
        wchar_t full[kPathCapacity];
        const DWORD fullLength = GetFullPathNameW(path, kPathCapacity, full, nullptr);
        if (fullLength > 0 && fullLength < kPathCapacity &&
            CompareStringOrdinal(full, -1, target, -1, TRUE) == CSTR_EQUAL) {
            std::wcscpy(target, path);
        }
    }

    DWORD error = 0;
    if (exists) {
        bool foreign = false;
        if (!HoldsForeignContent(target, foreign, error)) return BackupFailed(report, error);
        if ((foreign || content.alwaysKeepOld) && !KeepBackup(target, report, content.utf8Name)) return false;
        if (linked) return WriteInPlace(target, content, report);
    }
    wchar_t temp[kPathCapacity];
    if (!WriteTemporary(target, content, temp, error)) return Fail(report, error);
    bool placed = exists && ReplaceFileW(target, temp, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    if (!placed) placed = MoveFileExW(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!placed) {
        error = GetLastError();
        DeleteFileW(temp);
        return Fail(report, error);
    }
    report.written = true;
    return true;
}

bool SaveStatementFile(const char* name, const char* statement, SaveReport& report) {
    const TintLabFile file = ComposeTintLabFile(statement);
    if (file.length == 0) {
        report = SaveReport{};
        return Fail(report, ERROR_BUFFER_OVERFLOW);
    }
    return SaveContentFile(name, SaveContent{file.bytes, file.length, false}, report);
}

}  // namespace tintlab
