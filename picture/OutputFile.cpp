// Writing a picture on a POSIX system: all of it or nothing. The name is
// walked as the editors' save walks it, by its rules for links, and the
// picture goes into its temporary file; but a picture is no configuration
// to keep, so it has a lighter write of its own: no copy of the old file,
// no owner or attributes taken over, no write in place for a file that a
// rename would change, only the new file renamed over the old.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/DeferSignals.h"
#include "base/WriteAll.h"
#include "colours/save/SaveTargetUnix.h"
#include "picture/Picture.h"

namespace tintlab {

namespace {

constexpr char kTerminal[] = "it is a terminal, which a PNG picture would only garble";

std::string Reason(int error) { return std::strerror(error); }

// Writes every byte; gives 0 or the errno value.
int WriteAll(int fd, std::string_view bytes) {
    return tintlab::WriteAll(
        bytes.data(), bytes.size(),
        [fd](const char* p, std::size_t count, std::size_t) { return write(fd, p, count); }, NoWaitForRoom);
}

int PwriteAll(int fd, std::string_view bytes, off_t offset) {
    return tintlab::WriteAll(
        bytes.data(), bytes.size(),
        [fd, offset](const char* p, std::size_t count, std::size_t done) {
            return pwrite(fd, p, count, offset + static_cast<off_t>(done));
        },
        NoWaitForRoom);
}

bool WithinSizeLimit(std::size_t length) {
    rlimit limit{};
    return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || length <= limit.rlim_cur;
}

// The reason for a failed save, and a temporary file it could not remove.
std::string ReasonOf(const SaveReport& report) {
    std::string reason = report.reason;
    if (report.leftover[0] != '\0') {
        reason += std::string(" (and the temporary file \"") + report.leftover +
                  "\" could not be removed: " + report.leftoverReason + ")";
    }
    return reason;
}

// A character device or a FIFO takes the bytes as it is; a FIFO only while
// a process reads it, since nothing else would ever empty it.
std::string WriteStream(const SaveTarget& t, bool binary, std::string_view bytes) {
    DeferSignals hold(DeferSignals::Hold::WriteSignalsOnly);
    Fd stream(OpenTarget(t, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!stream.Open())
        return errno == ENXIO && S_ISFIFO(t.st.st_mode) ? "no process reads the FIFO" : Reason(errno);
    struct stat st {};
    if (fstat(stream.Get(), &st) != 0) return Reason(errno);
    if (!SameFile(st, t.st)) return "the file changed while it was written";
    if (binary && isatty(stream.Get()) == 1) return kTerminal;
    fcntl(stream.Get(), F_SETFL, fcntl(stream.Get(), F_GETFL) & ~O_NONBLOCK);
    int error = WriteAll(stream.Get(), bytes);
    int closeError = 0;
    if (!stream.Close(closeError) && error == 0) error = closeError;
    return error != 0 ? Reason(error) : "";
}

// A regular file reached through an open file (/dev/stdout, /proc/self/fd/N)
// is that file itself, which may have no name at all: written in place,
// from the start. The bytes it overwrites are read first and put back when
// the write fails part-way.
std::string WriteOpenFile(const SaveTarget& t, std::string_view bytes) {
    DeferSignals hold;
    Fd file(OpenTarget(t, O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!file.Open()) return Reason(errno);
    struct stat st {};
    if (fstat(file.Get(), &st) != 0) return Reason(errno);
    if (!SameFile(st, t.st)) return "the file changed while it was written";
    if (!WithinSizeLimit(bytes.size())) return Reason(EFBIG);
    const auto oldSize = static_cast<std::size_t>(st.st_size);
    const std::size_t over = oldSize < bytes.size() ? oldSize : bytes.size();
    std::string old(over, '\0');
    if (over > 0) {
        Fd reader(OpenTarget(t, O_RDONLY | O_NOCTTY | O_CLOEXEC));
        if (!reader.Open()) return Reason(errno);
        for (std::size_t got = 0; got < over;) {
            const ssize_t n = pread(reader.Get(), old.data() + got, over - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return n < 0 ? Reason(errno) : "the file changed while it was written";
            got += static_cast<std::size_t>(n);
        }
    }
    // First what goes beyond the old end, cut off again on failure.
    int error = PwriteAll(file.Get(), bytes.substr(over), static_cast<off_t>(over));
    if (error != 0) {
        const bool cut = ftruncate(file.Get(), static_cast<off_t>(oldSize)) == 0;
        return Reason(error) + (cut ? "" : " (and part of the picture is left in the file)");
    }
    error = PwriteAll(file.Get(), bytes.substr(0, over), 0);
    if (error == 0 && ftruncate(file.Get(), static_cast<off_t>(bytes.size())) != 0) error = errno;
    if (error != 0) {
        const bool restored =
            PwriteAll(file.Get(), old, 0) == 0 && ftruncate(file.Get(), static_cast<off_t>(oldSize)) == 0;
        return Reason(error) + (restored ? "" : " (and part of the picture is left in the file)");
    }
    if (fsync(file.Get()) != 0 && errno != EINVAL) return Reason(errno);
    return "";
}

// A new file, or one to replace: the picture goes into a temporary file
// beside it, which takes the old file's permission bits (a new one's are
// 0666 less the umask) and is put under the name only when complete.
std::string WriteThroughTemporaryFile(const SaveTarget& t, std::string_view bytes) {
    DeferSignals hold;
    SaveReport report;
    int error = 0;
    bool placed = false;
    {
        TempFile temp(t, report);
        if (temp.Create(t.name, 0666, error)) {
            error = WriteAll(temp.Get(), bytes);
            if (error == 0 && t.exists && fchmod(temp.Get(), t.st.st_mode & 07777) != 0) error = errno;
            if (error == 0 && fsync(temp.Get()) != 0 && errno != EINVAL) error = errno;
            // A name that another process took since it was found free is not replaced unseen.
            placed = error == 0 && temp.Place(t.name, t.exists, error);
            if (!placed && error == EEXIST && !t.exists) {
                std::snprintf(report.reason, sizeof report.reason, "%s", "the file changed while it was written");
            }
        }
    }
    if (placed) {
        SyncDirectory(t.directory.Get());
        return "";
    }
    if (report.reason[0] == '\0') std::snprintf(report.reason, sizeof report.reason, "%s", std::strerror(error));
    return ReasonOf(report);
}

}  // namespace

bool SameFile(const char* a, const char* b) {
    struct stat first {
    }, second{};
    return stat(a, &first) == 0 && stat(b, &second) == 0 && SameFile(first, second);
}

std::string WritePictureFile(const char* path, std::string_view bytes, bool binary) {
    if (std::strcmp(path, "-") == 0) {
        if (binary && isatty(STDOUT_FILENO) == 1) return kTerminal;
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

    SaveReport report;
    SaveTarget t;
    if (!FindTarget(path, t, report)) return ReasonOf(report);
    if (!t.exists) return WriteThroughTemporaryFile(t, bytes);
    switch (t.st.st_mode & S_IFMT) {
    case S_IFREG: return t.object.Open() ? WriteOpenFile(t, bytes) : WriteThroughTemporaryFile(t, bytes);
    case S_IFCHR:
    case S_IFIFO: return WriteStream(t, binary, bytes);
    case S_IFDIR: return Reason(EISDIR);
    default: return "not a regular file";
    }
}

}  // namespace tintlab
