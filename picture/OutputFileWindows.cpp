// Writing a picture on Windows: all of it or nothing.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "picture/Picture.h"

namespace tintlab {

namespace {

std::string LastError() {
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, text,
                   sizeof text, nullptr);
    std::size_t length = std::strlen(text);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.'))
        --length;
    return std::string(text, length);
}

}  // namespace

bool SameFile(const char* a, const char* b) {
    const auto identify = [](const char* path, BY_HANDLE_FILE_INFORMATION& info) {
        HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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

bool StandardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

std::string WritePictureFile(const char* path, std::string_view bytes) {
    if (std::strcmp(path, "-") == 0) {
        _setmode(_fileno(stdout), _O_BINARY);
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
        return written && std::fflush(stdout) == 0 ? "" : "cannot write to standard output";
    }
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "Is a directory";

    // The temporary file beside the target, put in its place when complete.
    const std::string target = path;
    const std::size_t slash = target.find_last_of("\\/:");
    const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    char temporaryName[MAX_PATH];
    if (GetTempFileNameA(directory.c_str(), "tlp", 0, temporaryName) == 0) return LastError();
    const std::string temporary = temporaryName;
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const std::string reason = LastError();
        DeleteFileA(temporary.c_str());
        return reason;
    }
    DWORD wrote = 0;
    bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) && wrote == bytes.size();
    std::string reason = ok ? "" : LastError();
    ok = FlushFileBuffers(file) && ok;
    CloseHandle(file);
    if (ok && !MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        reason = LastError();
    }
    if (!ok) {
        DeleteFileA(temporary.c_str());
        return reason.empty() ? "cannot write the file" : reason;
    }
    return "";
}

}  // namespace tintlab
