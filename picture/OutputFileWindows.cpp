// Writing a picture on Windows: all of it or nothing.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "picture/Picture.h"

namespace tintlab {

namespace {

// The error code is read inside this call, so use it before another Windows call can replace that
// code. The trailing line break and full stop are cut: "Access is denied.\r\n" gives "Access is
// denied". A code without a message leaves the buffer zeroed and gives an empty text.
std::string LastError() {
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, text,
                   sizeof text, nullptr);
    std::size_t length = std::strlen(text);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.'))
        --length;
    return std::string(text, length);
}

// A UTF-8 name as Windows takes it.
std::wstring Wide(const std::string& text) {
    // The length -1 makes the count include the terminating zero, so "a.png" needs 6. A result of
    // 0 is a failure and 1 an empty name; both end as an empty string.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 1) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), size);
    // Drops the terminating zero that the conversion wrote, 6 back to 5 for "a.png".
    wide.resize(static_cast<std::size_t>(size) - 1);
    return wide;
}

}  // namespace

bool SameFile(const char* a, const char* b) {
    const auto identify = [](const char* path, BY_HANDLE_FILE_INFORMATION& info) {
        // Access 0 is enough to query the file's identity, and the backup flag lets a directory be
        // opened too.
        HANDLE file = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        const bool known = GetFileInformationByHandle(file, &info) != 0;
        CloseHandle(file);
        return known;
    };
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    return identify(a, first) && identify(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

std::string WritePictureFile(const char* path, std::string_view bytes, bool binary) {
    if (std::strcmp(path, "-") == 0) {
        if (binary && _isatty(_fileno(stdout)) != 0)
            return "it is a terminal, which a PNG picture would only garble";
        // Without binary mode the C runtime would write each LF as CR LF and damage a PNG.
        _setmode(_fileno(stdout), _O_BINARY);
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
        return written && std::fflush(stdout) == 0 ? "" : "cannot write to standard output";
    }
    const std::wstring widePath = Wide(path);
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "Is a directory";

    // The temporary file beside the target, put in its place when complete.
    const std::size_t slash = widePath.find_last_of(L"\\/:");
    // The separator stays: "out\a.png" gives "out\" and "C:a.png" gives "C:". The final move has
    // no leave to copy between volumes, so the temporary file must lie on the target's.
    const std::wstring directory = slash == std::wstring::npos ? L"." : widePath.substr(0, slash + 1);
    wchar_t temporaryName[MAX_PATH];
    // The unique number 0 makes Windows create the file at once, so each failure from here on must
    // delete it.
    if (GetTempFileNameW(directory.c_str(), L"tlp", 0, temporaryName) == 0) return LastError();
    const std::wstring temporary = temporaryName;
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const std::string reason = LastError();
        DeleteFileW(temporary.c_str());
        return reason;
    }
    DWORD wrote = 0;
    bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) && wrote == bytes.size();
    // Taken before the flush and the close can replace the error code.
    std::string reason = ok ? "" : LastError();
    ok = FlushFileBuffers(file) && ok;
    // Opened without sharing, the file must be closed before it can be moved.
    CloseHandle(file);
    if (ok &&
        !MoveFileExW(temporary.c_str(), widePath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        reason = LastError();
    }
    if (!ok) {
        DeleteFileW(temporary.c_str());
        return reason.empty() ? "cannot write the file" : reason;
    }
    return "";
}

}  // namespace tintlab
