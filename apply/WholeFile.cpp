/*
 * Opens the file once, checks its type on that same descriptor and reads it in chunks to the end.
 */
#include "apply/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tintlab {

std::string ReadWholeFile(const char* path, std::string& bytes) {
    // Without waiting: a FIFO without a writer is refused, not waited for.
    const int fd = open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    std::string reason;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        reason = std::strerror(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        reason = "Not a regular file";
    } else {
        // bytes is cleared only once the file is accepted. After a read error it holds just the
        // part read so far, so the caller must look at the reason first.
        bytes.clear();
        char chunk[65536];
        for (;;) {
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                reason = std::strerror(errno);
                break;
            }
            if (n == 0) break;
            bytes.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // The reason is already a string of its own, so a change of errno by close cannot alter it.
    close(fd);
    return reason;
}

}  // namespace tintlab
