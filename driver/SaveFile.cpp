#include "driver/SaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "console/DeferSignals.h"

namespace tintlab {

namespace {

constexpr std::size_t kPathCapacity = PATH_MAX;
// Links followed before the name counts as a loop, as the system itself does.
constexpr int kMaxLinks = 40;
// The temporary file's name: "." + the target's name + ".XXXXXX", kept
// within one directory entry by shortening the target's name if need be.
constexpr char kTempSuffix[] = ".XXXXXX";
constexpr std::size_t kNameMax = NAME_MAX;
constexpr std::size_t kTempNameExtra = 1 + sizeof kTempSuffix - 1;

void SetReason(char* reason, std::size_t reasonSize, const char* text) {
    if (reasonSize == 0) return;
    std::snprintf(reason, reasonSize, "%s", text);
}

bool Fail(char* reason, std::size_t reasonSize, int error) {
    SetReason(reason, reasonSize, std::strerror(error));
    return false;
}

bool CopyText(char* to, std::size_t capacity, const char* from) {
    const std::size_t length = std::strlen(from);
    if (length >= capacity) return false;
    std::memcpy(to, from, length + 1);
    return true;
}

// Where the name's last component starts (just behind its last '/').
std::size_t BaseStart(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? static_cast<std::size_t>(slash - path) + 1 : 0;
}

// Follows symbolic links from name to the file that finally gets replaced.
// A name that does not exist (also at the end of a dangling link) is where
// the new file is to be created. On success st holds the file found, and
// exists says whether there was one.
bool ResolveTarget(const char* name, char* path, struct stat& st, bool& exists, int& error) {
    if (!CopyText(path, kPathCapacity, name)) {
        error = ENAMETOOLONG;
        return false;
    }
    for (int hops = 0;; ++hops) {
        if (lstat(path, &st) != 0) {
            if (errno != ENOENT) {
                error = errno;
                return false;
            }
            exists = false;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            return true;
        }
        if (hops == kMaxLinks) {
            error = ELOOP;
            return false;
        }
        char target[kPathCapacity];
        const ssize_t length = readlink(path, target, sizeof target - 1);
        if (length < 0) {
            error = errno;
            return false;
        }
        target[length] = '\0';
        // A relative link target is taken from the link's own directory.
        const std::size_t keep = target[0] == '/' ? 0 : BaseStart(path);
        if (keep + static_cast<std::size_t>(length) >= kPathCapacity) {
            error = ENAMETOOLONG;
            return false;
        }
        std::memcpy(path + keep, target, static_cast<std::size_t>(length) + 1);
    }
}

bool WriteAll(int fd, const char* text, int& error) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = write(fd, text, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (written == 0) {
            error = ENOSPC;
            return false;
        }
        text += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Gives the temporary file the target's owner, group and permission bits,
// or a new file's usual mode. Changing the owner is only possible for a
// privileged user; the group where the user belongs to it; else left be.
bool TakeOverAttributes(int fd, bool exists, const struct stat& st, int& error) {
    if (!exists) {
        if (fchmod(fd, 0666 & ~CurrentUmask()) != 0) {
            error = errno;
            return false;
        }
        return true;
    }
    struct stat own;
    if (fstat(fd, &own) == 0 && (own.st_uid != st.st_uid || own.st_gid != st.st_gid)) {
        if (fchown(fd, st.st_uid, st.st_gid) != 0 && (errno == EPERM || errno == EINVAL)) {
            (void)fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        }
    }
    if (fchmod(fd, st.st_mode & 07777) != 0) {
        error = errno;
        return false;
    }
    return true;
}

// Makes the rename itself last; a failure here no longer matters for what
// the name holds.
void SyncDirectory(const char* path, std::size_t baseStart) {
    char directory[kPathCapacity];
    if (baseStart == 0) {
        CopyText(directory, sizeof directory, ".");
    } else {
        std::memcpy(directory, path, baseStart);
        directory[baseStart] = '\0';
    }
    const int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fsync(fd);
    close(fd);
}

// Writes the content into the temporary file, then renames it over path.
bool ReplaceFile(const char* path, const char* statement, bool exists, const struct stat& st, int& error) {
    const std::size_t baseStart = BaseStart(path);
    const char* base = path + baseStart;
    std::size_t baseLength = std::strlen(base);
    if (baseLength > kNameMax - kTempNameExtra) baseLength = kNameMax - kTempNameExtra;
    char temp[kPathCapacity];
    if (baseStart + kTempNameExtra + baseLength >= sizeof temp) {
        error = ENAMETOOLONG;
        return false;
    }
    std::memcpy(temp, path, baseStart);
    temp[baseStart] = '.';
    std::memcpy(temp + baseStart + 1, base, baseLength);
    std::memcpy(temp + baseStart + 1 + baseLength, kTempSuffix, sizeof kTempSuffix);

    DeferSignals deferred;
    const int fd = mkstemp(temp);
    if (fd < 0) {
        error = errno;
        return false;
    }
    bool ok = TakeOverAttributes(fd, exists, st, error) && WriteAll(fd, kSavedFileComment, error) &&
              WriteAll(fd, "\r\n", error) && WriteAll(fd, statement, error) && WriteAll(fd, "\r\n", error);
    if (ok && fsync(fd) != 0) {
        error = errno;
        ok = false;
    }
    if (close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (ok && rename(temp, path) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        unlink(temp);
        return false;
    }
    SyncDirectory(path, baseStart);
    return true;
}

}  // namespace

bool SaveStatementFile(const char* name, const char* statement, char* reason, std::size_t reasonSize) {
    if (name == nullptr || name[0] == '\0') {
        SetReason(reason, reasonSize, "No file name given");
        return false;
    }
    char path[kPathCapacity];
    struct stat st {};
    bool exists = false;
    int error = 0;
    if (!ResolveTarget(name, path, st, exists, error)) return Fail(reason, reasonSize, error);
    if (exists && S_ISDIR(st.st_mode)) return Fail(reason, reasonSize, EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        SetReason(reason, reasonSize, "Not a regular file");
        return false;
    }
    // A name such as "dir/" that does not exist names no file either.
    if (path[BaseStart(path)] == '\0') return Fail(reason, reasonSize, EISDIR);
    // A file that may not be written is not replaced behind its back.
    if (exists && faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0) return Fail(reason, reasonSize, errno);
    if (!ReplaceFile(path, statement, exists, st, error)) return Fail(reason, reasonSize, error);
    return true;
}

}  // namespace tintlab
