// Writing a picture on a POSIX system: all of it or nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/DeferSignals.h"
#include "base/WriteAll.h"
#include "picture/Picture.h"

namespace tintlab {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// Writes every byte; gives 0 or the errno value.
int WriteAll(int fd, std::string_view bytes) {
    return tintlab::WriteAll(
        bytes.data(), bytes.size(),
        [fd](const char* p, std::size_t count, std::size_t) { return write(fd, p, count); }, NoWaitForRoom);
}

// The mode that open gives a new file: 0666 less the umask.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// An existing character device or a FIFO takes the bytes as it is; a FIFO
// only while a process reads it, since nothing else would ever empty it.
std::string WriteInPlace(const char* path, bool fifo, std::string_view bytes) {
    DeferSignals hold(DeferSignals::Hold::WriteSignalsOnly);
    const int fd = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0));
    if (fd < 0) return errno == ENXIO && fifo ? "no process reads the FIFO" : Reason(errno);
    if (fifo) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    int error = WriteAll(fd, bytes);
    if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    return error != 0 ? Reason(error) : "";
}

}  // namespace

bool SameFile(const char* a, const char* b) {
    struct stat first {
    }, second{};
    return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

std::string WritePictureFile(const char* path, std::string_view bytes) {
    if (std::strcmp(path, "-") == 0) {
        // Where standard output is a regular file, a failed write is cut off
        // again, so that the file does not end in part of a picture.
        struct stat info {};
        off_t start = -1;
        if (fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
            const int flags = fcntl(STDOUT_FILENO, F_GETFL);
            start = flags >= 0 && (flags & O_APPEND) ? info.st_size : lseek(STDOUT_FILENO, 0, SEEK_CUR);
        }
        DeferSignals hold(DeferSignals::Hold::WriteSignalsOnly);
        const int error = WriteAll(STDOUT_FILENO, bytes);
        if (error != 0 && start >= 0 && ftruncate(STDOUT_FILENO, start) != 0) {
            return Reason(error) + " (and part of the picture is left in the file)";
        }
        return error != 0 ? Reason(error) : "";
    }

    // A link is followed: the file it names is replaced and the link stays.
    std::string target = path;
    struct stat info {};
    if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path, resolved) == nullptr) return Reason(errno);
        target = resolved;
    }
    const bool exists = stat(target.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) return Reason(errno);
    if (exists) {
        if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) {
            return WriteInPlace(target.c_str(), S_ISFIFO(info.st_mode), bytes);
        }
        if (S_ISDIR(info.st_mode)) return Reason(EISDIR);
        if (!S_ISREG(info.st_mode)) return "not a regular file";
    }

    // The temporary file beside the target, so that the rename stays on
    // its file system; it takes the old file's mode, or a new file's.
    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = directory + "/." + base + ".XXXXXX";
    const mode_t mode = exists ? (info.st_mode & 07777) : NewFileMode();

    DeferSignals hold;
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return Reason(errno);
    int error = WriteAll(fd, bytes);
    if (error == 0 && fchmod(fd, mode) != 0) error = errno;
    if (error == 0 && fsync(fd) != 0 && errno != EINVAL) error = errno;
    if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        return Reason(error);
    }
    return "";
}

}  // namespace tintlab
