/*
 * Reads a whole disk file through the Windows C runtime, after turning its path into UTF-16 and
 * refusing directories and whatever is not on a disk.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "apply/WholeFile.h"

namespace tintlab {

std::string ReadWholeFile(const char* path, std::string& bytes) {
    // The path comes in UTF-8 (wmain); Windows names files in UTF-16.
    const int wideLength = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
    if (wideLength == 0) return std::strerror(ENAMETOOLONG);
    // The length includes the closing NUL, because -1 was passed as the source length.
    std::vector<wchar_t> wide(static_cast<std::size_t>(wideLength));
    MultiByteToWideChar(CP_UTF8, 0, path, -1, wide.data(), wideLength);
    // _wopen fails on a directory with EACCES, so directories are looked for first to give the
    // clearer reason.
    const DWORD attributes = GetFileAttributesW(wide.data());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::strerror(EISDIR);
    }
    // Binary mode is needed: text mode would turn CR LF into LF and end at a Ctrl-Z, and those
    // bytes would then be missing from the rewritten file.
    const int fd = _wopen(wide.data(), _O_RDONLY | _O_BINARY);
    if (fd < 0) return std::strerror(errno);
    std::string reason;
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK) {
        reason = "Not a regular file";
    } else {
        bytes.clear();
        char chunk[65536];
        for (;;) {
            const int n = _read(fd, chunk, sizeof chunk);
            if (n < 0) {
                reason = std::strerror(errno);
                break;
            }
            if (n == 0) break;
            bytes.append(chunk, static_cast<std::size_t>(n));
        }
    }
    _close(fd);
    return reason;
}

}  // namespace tintlab
