#include "driver/SaveFile.h"
#include "driver/SavePlan.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/DeferSignals.h"
#include "console/ShownText.h"
#include "driver/HomeName.h"

namespace tintlab {

namespace {

// For a call whose failure is already being reported, or is checked
// afterwards: its result is of no further use.
void BestEffort(int) {}

constexpr std::size_t kPathCapacity = PATH_MAX;
constexpr std::size_t kNameMax = NAME_MAX;
// Links followed before the name counts as a loop, as the system itself does.
constexpr int kMaxLinks = 40;
// A temporary file is "." + the name + "." + six random characters.
constexpr std::size_t kTempExtra = 1 + 1 + 6;
constexpr char kBackupSuffix[] = ".bak";
// The longest file that a save writes: the comment, "Colors" and twelve
// numbers of ten digits, each line with CR LF.
constexpr std::size_t kCopyChunk = 16384;
// Room for the names and for one value of a file's extended attributes;
// a file with more is written in place rather than renamed over.
constexpr std::size_t kAttributeRoom = 4096;

constexpr char kNoName[] = "No file name given";
constexpr char kNoHome[] = "No home directory: HOME is not set and the user has no entry";
constexpr char kNoReader[] = "No process has the FIFO open for reading";
constexpr char kBlockDevice[] = "A block device, not a file";
constexpr char kSocket[] = "A socket, not a file";
constexpr char kNotAFile[] = "Not a regular file";
constexpr char kSharedLinks[] = "It has more than one link, in a world-writable sticky directory";
constexpr char kChanged[] = "The file changed during the save";
constexpr char kForeignLink[] = "Link \"%s\" not followed: another user's, in a world-writable sticky directory";

bool Fail(SaveReport& report, int error) {
    std::snprintf(report.reason, sizeof report.reason, "%s", std::strerror(error));
    return false;
}

bool Refuse(SaveReport& report, const char* text) {
    std::snprintf(report.reason, sizeof report.reason, "%s", text);
    return false;
}

bool RefuseLink(SaveReport& report, const char* link) {
    char shown[kShownTextSize];
    ShowText(link, shown, sizeof shown);
    std::snprintf(report.reason, sizeof report.reason, kForeignLink, shown);
    return false;
}

// The home directory from the password database: the named user's, or the
// current user's for an empty name. Held until the next call.
const char* FindPasswordHome(std::string_view user) {
    static char strings[16384];
    static char name[kPathCapacity];
    struct passwd entry;
    struct passwd* found = nullptr;
    if (user.empty()) {
        BestEffort(getpwuid_r(getuid(), &entry, strings, sizeof strings, &found));
    } else {
        if (user.size() >= sizeof name) return nullptr;
        std::memcpy(name, user.data(), user.size());
        name[user.size()] = '\0';
        BestEffort(getpwnam_r(name, &entry, strings, sizeof strings, &found));
    }
    return found != nullptr ? found->pw_dir : nullptr;
}

// The name as a shell would take it: "~/" and "~user/" in front stand for
// a home directory.
bool ExpandTypedName(const char* typed, char* out, std::size_t size, SaveReport& report) {
    switch (ExpandHomeName(typed, std::getenv("HOME"), FindPasswordHome, out, size)) {
    case HomeNameResult::AsTyped:
    case HomeNameResult::Expanded: return true;
    case HomeNameResult::NoHome: return Refuse(report, kNoHome);
    case HomeNameResult::TooLong: return Fail(report, ENAMETOOLONG);
    }
    return Fail(report, EINVAL);
}

bool CopyText(char* to, std::size_t capacity, const char* from) {
    const std::size_t length = std::strlen(from);
    if (length >= capacity) return false;
    std::memcpy(to, from, length + 1);
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool SharedSticky(mode_t directoryMode) { return (directoryMode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH); }

// A file descriptor, closed when the scope ends.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(-1); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int Get() const { return fd_; }
    bool Open() const { return fd_ >= 0; }
    void Reset(int fd) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now; a failed close is a failed write (a delayed error of NFS).
    bool Close(int& error) {
        const int result = close(fd_);
        fd_ = -1;
        if (result != 0 && errno != EINTR) {
            error = errno;
            return false;
        }
        return true;
    }

private:
    int fd_;
};

// A temporary file's name in a directory, removed when the scope ends
// unless it has been renamed.
class TempName {
public:
    explicit TempName(int directory) : directory_(directory) {}
    ~TempName() {
        if (name_[0] != '\0') unlinkat(directory_, name_, 0);
    }
    TempName(const TempName&) = delete;
    TempName& operator=(const TempName&) = delete;

    char* Buffer() { return name_; }
    const char* Name() const { return name_; }
    void Renamed() { name_[0] = '\0'; }

private:
    int directory_;
    char name_[kNameMax + 1] = {};
};

void FillRandom(unsigned char* bytes, std::size_t count, int attempt) {
    if (getrandom(bytes, count, GRND_NONBLOCK) == static_cast<ssize_t>(count)) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                      (static_cast<std::uint64_t>(getpid()) << 16) ^ static_cast<std::uint64_t>(attempt);
    for (std::size_t i = 0; i < count; ++i) {
        x = x * 6364136223846793005u + 1442695040888963407u;
        bytes[i] = static_cast<unsigned char>(x >> 56);
    }
}

// Creates a new temporary file beside name in the directory, for writing,
// with the given mode under the umask; the name kept within one directory
// entry by shortening name if need be. The file descriptor, or -1.
int MakeTemp(int directory, const char* name, mode_t mode, TempName& temp, int& error) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::size_t length = std::strlen(name);
    if (length > kNameMax - kTempExtra) length = kNameMax - kTempExtra;
    char* text = temp.Buffer();
    text[0] = '.';
    std::memcpy(text + 1, name, length);
    text[1 + length] = '.';
    char* letters = text + 2 + length;
    letters[6] = '\0';
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        FillRandom(random, sizeof random, attempt);
        for (int i = 0; i < 6; ++i) letters[i] = kLetters[random[i] % (sizeof kLetters - 1)];
        const int fd = openat(directory, text, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    error = errno;
    text[0] = '\0';
    return -1;
}

bool WriteAll(int fd, const char* data, std::size_t left, int& error) {
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (written == 0) {
            error = ENOSPC;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

bool PwriteAll(int fd, const char* data, std::size_t left, off_t offset, int& error) {
    while (left > 0) {
        const ssize_t written = pwrite(fd, data, left, offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (written == 0) {
            error = ENOSPC;
            return false;
        }
        data += written;
        offset += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Reads up to size bytes from the start; fewer only at the end of the file.
ssize_t ReadStart(int fd, char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, buffer + got, size - got, static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// Makes the renames in a directory last; a failure here no longer matters
// for what the names hold.
void SyncDirectory(int directory) {
    const int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fsync(fd);
    close(fd);
}

// Where the name leads: the directory that holds the file (or where it is
// to be created), its name there, and the path to it with the links
// spliced in, for messages and for the backup's name.
struct Target {
    Fd directory;
    struct stat directoryStat {};
    char name[kNameMax + 1] = {};
    char path[kPathCapacity] = {};
    bool exists = false;
    struct stat st {};  // the entry itself, not followed
};

bool OpenRoot(Fd& directory, SaveReport& report) {
    directory.Reset(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    return directory.Open() || Fail(report, errno);
}

bool FinishTarget(Target& t, const char* work, std::size_t start, std::size_t end, SaveReport& report) {
    std::memcpy(t.name, work + start, end - start);
    t.name[end - start] = '\0';
    std::memcpy(t.path, work, end);
    t.path[end] = '\0';
    return fstat(t.directory.Get(), &t.directoryStat) == 0 || Fail(report, errno);
}

// Walks the name one component at a time from the directory it starts in,
// as the system would, so that every link on the way is seen and checked
// before it is followed.
bool FindTarget(const char* typed, Target& t, SaveReport& report) {
    char work[kPathCapacity];
    if (!CopyText(work, sizeof work, typed)) return Fail(report, ENAMETOOLONG);
    if (work[0] == '/') {
        if (!OpenRoot(t.directory, report)) return false;
    } else {
        t.directory.Reset(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!t.directory.Open()) return Fail(report, errno);
    }
    const uid_t user = geteuid();
    std::size_t start = 0;
    int links = 0;
    for (;;) {
        while (work[start] == '/') ++start;
        if (work[start] == '\0') return Fail(report, EISDIR);  // "/", or a link to it
        std::size_t end = start;
        while (work[end] != '\0' && work[end] != '/') ++end;
        std::size_t next = end;
        while (work[next] == '/') ++next;
        const bool last = work[next] == '\0';
        const bool slashed = last && next != end;  // "name/" can only be a directory
        if (end - start > kNameMax) return Fail(report, ENAMETOOLONG);
        char component[kNameMax + 1];
        std::memcpy(component, work + start, end - start);
        component[end - start] = '\0';

        Fd entry(openat(t.directory.Get(), component, O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!entry.Open() || fstat(entry.Get(), &st) != 0) {
            if (errno != ENOENT || !last) return Fail(report, errno);
            if (slashed) return Fail(report, EISDIR);
            t.exists = false;
            return FinishTarget(t, work, start, end, report);
        }

        if (S_ISLNK(st.st_mode)) {
            struct stat directoryStat {};
            if (fstat(t.directory.Get(), &directoryStat) != 0) return Fail(report, errno);
            if (!MayFollowLink(directoryStat.st_mode, directoryStat.st_uid, st.st_uid, user)) {
                work[end] = '\0';
                return RefuseLink(report, work);
            }
            if (++links > kMaxLinks) return Fail(report, ELOOP);
            char target[kPathCapacity];
            const ssize_t read = readlinkat(entry.Get(), "", target, sizeof target);
            if (read < 0) return Fail(report, errno);
            const auto length = static_cast<std::size_t>(read);
            // A relative target is taken from the link's own directory.
            const bool absolute = length > 0 && target[0] == '/';
            const std::size_t keep = absolute ? 0 : start;
            const std::size_t tail = std::strlen(work + end);
            if (length == 0 || keep + length + tail >= sizeof work) return Fail(report, ENAMETOOLONG);
            std::memmove(work + keep + length, work + end, tail + 1);
            std::memcpy(work + keep, target, length);
            if (absolute && !OpenRoot(t.directory, report)) return false;
            start = keep;
            continue;
        }

        if (last) {
            if (slashed && !S_ISDIR(st.st_mode)) return Fail(report, ENOTDIR);
            t.exists = true;
            t.st = st;
            return FinishTarget(t, work, start, end, report);
        }
        if (!S_ISDIR(st.st_mode)) return Fail(report, ENOTDIR);
        t.directory.Reset(entry.Release());
        start = next;
    }
}

// The names of a file's extended attributes, each ended by a zero byte;
// the length, or -1 when they cannot all be read. A file system without
// extended attributes gives none.
ssize_t ListAttributes(int fd, char* names) {
    const ssize_t length = flistxattr(fd, names, kAttributeRoom);
    if (length < 0 && errno == EOPNOTSUPP) return 0;
    return length;
}

bool HasName(const char* names, ssize_t length, const char* name) {
    for (const char* p = names; p < names + length; p += std::strlen(p) + 1) {
        if (std::strcmp(p, name) == 0) return true;
    }
    return false;
}

// Gives the file to the extended attributes of the file from, its access
// list among them, and takes away any other. False when from's cannot be
// read; a value that cannot be set shows in SameAttributes.
bool CopyAttributes(int from, int to) {
    char names[kAttributeRoom];
    const ssize_t length = ListAttributes(from, names);
    if (length < 0) return false;
    for (const char* p = names; p < names + length; p += std::strlen(p) + 1) {
        char value[kAttributeRoom];
        const ssize_t size = fgetxattr(from, p, value, sizeof value);
        if (size < 0) return false;
        (void)fsetxattr(to, p, value, static_cast<std::size_t>(size), 0);
    }
    char own[kAttributeRoom];
    const ssize_t ownLength = ListAttributes(to, own);
    if (ownLength < 0) return false;
    for (const char* p = own; p < own + ownLength; p += std::strlen(p) + 1) {
        if (!HasName(names, length, p)) (void)fremovexattr(to, p);
    }
    return true;
}

bool SameAttributes(int a, int b) {
    char namesA[kAttributeRoom];
    char namesB[kAttributeRoom];
    const ssize_t lengthA = ListAttributes(a, namesA);
    const ssize_t lengthB = ListAttributes(b, namesB);
    if (lengthA < 0 || lengthB < 0 || lengthA != lengthB) return false;
    for (const char* p = namesA; p < namesA + lengthA; p += std::strlen(p) + 1) {
        if (!HasName(namesB, lengthB, p)) return false;
        char valueA[kAttributeRoom];
        char valueB[kAttributeRoom];
        const ssize_t sizeA = fgetxattr(a, p, valueA, sizeof valueA);
        const ssize_t sizeB = fgetxattr(b, p, valueB, sizeof valueB);
        if (sizeA < 0 || sizeA != sizeB || std::memcmp(valueA, valueB, static_cast<std::size_t>(sizeA)) != 0) {
            return false;
        }
    }
    return true;
}

// Makes the temporary file the same as the file it is to replace, but for
// its content: owner, group, permission bits and extended attributes. True
// when it has them all. Only a privileged user can give a file to another
// owner, and a group only where the user belongs to it.
bool TakeOverIdentity(int temp, int original, const struct stat& st) {
    if (fchown(temp, st.st_uid, st.st_gid) != 0) BestEffort(fchown(temp, static_cast<uid_t>(-1), st.st_gid));
    if (!CopyAttributes(original, temp)) return false;
    // After the owner: changing it clears the set-id bits.
    if (fchmod(temp, st.st_mode & 07777) != 0) return false;
    struct stat now {};
    if (fstat(temp, &now) != 0) return false;
    return now.st_uid == st.st_uid && now.st_gid == st.st_gid && (now.st_mode & 07777) == (st.st_mode & 07777) &&
           SameAttributes(original, temp);
}

bool BackupFailed(SaveReport& report, int error) {
    report.backupFailed = true;
    return Fail(report, error);
}

// Keeps the old content beside the file as NAME.bak, unless the file is
// empty or holds what a save writes. The copy is made in a temporary file
// and renamed to that name, so that an older backup is replaced whole and
// a link of that name is replaced itself. It gets the file's permission
// bits, extended attributes, owner and group where allowed (without the
// group or the attributes, no group bits). reader is the file open for
// reading, or -1 with readError.
bool KeepOldContent(const Target& t, int reader, int readError, SaveReport& report) {
    if (t.st.st_size == 0) return true;
    const std::size_t pathLength = std::strlen(t.path);
    static_assert(sizeof report.backup >= sizeof t.path + sizeof kBackupSuffix - 1);
    std::memcpy(report.backup, t.path, pathLength);
    std::memcpy(report.backup + pathLength, kBackupSuffix, sizeof kBackupSuffix);
    if (reader < 0) return BackupFailed(report, readError);
    char start[kLongestTintLabFile + 1];
    const ssize_t got = ReadStart(reader, start, sizeof start);
    if (got < 0) return BackupFailed(report, errno);
    if (got == 0 || IsTintLabFile(start, static_cast<std::size_t>(got))) return true;

    char name[kNameMax + 1];
    const std::size_t nameLength = std::strlen(t.name);
    if (nameLength + sizeof kBackupSuffix - 1 > kNameMax) return BackupFailed(report, ENAMETOOLONG);
    std::memcpy(name, t.name, nameLength);
    std::memcpy(name + nameLength, kBackupSuffix, sizeof kBackupSuffix);
    const int directory = t.directory.Get();
    TempName temp(directory);
    int error = 0;
    Fd copy(MakeTemp(directory, name, 0600, temp, error));
    if (!copy.Open()) return BackupFailed(report, error);
    if (fchown(copy.Get(), t.st.st_uid, t.st.st_gid) != 0) {
        BestEffort(fchown(copy.Get(), static_cast<uid_t>(-1), t.st.st_gid));
    }
    struct stat own {};
    if (fstat(copy.Get(), &own) != 0) return BackupFailed(report, errno);
    // The group bits stand for the access list where there is one: without
    // the same list, or the same group, the copy grants no group access.
    mode_t mode = t.st.st_mode & 0777;
    const bool sameAttributes = CopyAttributes(reader, copy.Get()) && SameAttributes(reader, copy.Get());
    if (own.st_gid != t.st.st_gid || !sameAttributes) mode &= ~static_cast<mode_t>(070);
    if (fchmod(copy.Get(), mode) != 0) return BackupFailed(report, errno);

    char chunk[kCopyChunk];
    for (off_t offset = 0;;) {
        const ssize_t n = pread(reader, chunk, sizeof chunk, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return BackupFailed(report, errno);
        }
        if (n == 0) break;
        if (!WriteAll(copy.Get(), chunk, static_cast<std::size_t>(n), error)) return BackupFailed(report, error);
        offset += n;
    }
    if (fsync(copy.Get()) != 0) return BackupFailed(report, errno);
    if (!copy.Close(error)) return BackupFailed(report, error);
    if (renameat(directory, temp.Name(), directory, name) != 0) return BackupFailed(report, errno);
    temp.Renamed();
    // Lasting before the file itself is overwritten.
    SyncDirectory(directory);
    report.backupKept = true;
    return true;
}

// Writes the content over the file's own bytes: first what goes beyond the
// old end (cut off again when that fails, which leaves the old content
// whole), then the rest from the start; then the length, and to the disk.
bool WriteInPlace(int fd, const char* content, std::size_t length, SaveReport& report) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return Fail(report, errno);
    const auto oldSize = static_cast<std::size_t>(st.st_size);
    const std::size_t over = oldSize < length ? oldSize : length;
    int error = 0;
    if (length > over) {
        if (!PwriteAll(fd, content + over, length - over, static_cast<off_t>(over), error)) {
            BestEffort(ftruncate(fd, static_cast<off_t>(oldSize)));
            return Fail(report, error);
        }
    }
    if (!PwriteAll(fd, content, over, 0, error)) return Fail(report, error);
    if (ftruncate(fd, static_cast<off_t>(length)) != 0) return Fail(report, errno);
    if (fsync(fd) != 0) return Fail(report, errno);
    if (fstat(fd, &st) != 0) return Fail(report, errno);
    if (static_cast<std::size_t>(st.st_size) != length) return Refuse(report, kChanged);
    return true;
}

// A file-size limit below the content would cut the write short part-way;
// found out before the first byte is written.
bool WithinSizeLimit(std::size_t length) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
    return length <= limit.rlim_cur;
}

bool CreateFile(Target& t, const char* content, std::size_t length, SaveReport& report) {
    const int directory = t.directory.Get();
    DeferSignals deferred;
    TempName temp(directory);
    int error = 0;
    Fd file(MakeTemp(directory, t.name, 0666, temp, error));
    if (!file.Open()) return Fail(report, error);
    if (!WriteAll(file.Get(), content, length, error)) return Fail(report, error);
    if (fsync(file.Get()) != 0) return Fail(report, errno);
    if (!file.Close(error)) return Fail(report, error);
    // The name was free when looked at; whatever took it since is not replaced unseen.
    if (renameat2(directory, temp.Name(), directory, t.name, RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return Refuse(report, kChanged);
        if (errno != EINVAL || renameat(directory, temp.Name(), directory, t.name) != 0)
            return Fail(report, errno);
    }
    temp.Renamed();
    SyncDirectory(directory);
    return true;
}

// An existing regular file: renamed over where that keeps it as it is,
// else written in place; its old content kept first where it is foreign.
bool SaveRegular(Target& t, SaveWay way, const char* content, std::size_t length, SaveReport& report) {
    const int directory = t.directory.Get();
    DeferSignals deferred;
    // Opened for writing first: the system decides whether the user may.
    Fd writer(openat(directory, t.name, O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!writer.Open()) return Fail(report, errno);
    struct stat st {};
    if (fstat(writer.Get(), &st) != 0) return Fail(report, errno);
    if (!SameFile(st, t.st) || !S_ISREG(st.st_mode)) return Refuse(report, kChanged);
    Fd reader(openat(directory, t.name, O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    const int readError = errno;
    if (reader.Open() && (fstat(reader.Get(), &st) != 0 || !SameFile(st, t.st))) return Refuse(report, kChanged);

    if (way == SaveWay::Replace && reader.Open()) {
        TempName temp(directory);
        int error = 0;
        Fd file(MakeTemp(directory, t.name, 0600, temp, error));
        if (file.Open() && TakeOverIdentity(file.Get(), reader.Get(), t.st)) {
            if (!WriteAll(file.Get(), content, length, error)) return Fail(report, error);
            if (fsync(file.Get()) != 0) return Fail(report, errno);
            if (!file.Close(error)) return Fail(report, error);
            if (!KeepOldContent(t, reader.Get(), readError, report)) return false;
            if (renameat(directory, temp.Name(), directory, t.name) != 0) return Fail(report, errno);
            temp.Renamed();
            SyncDirectory(directory);
            return true;
        }
        // No temporary file here, or not one that could be the same file:
        // on to the file itself.
    }
    if (!WithinSizeLimit(length)) return Fail(report, EFBIG);
    if (!KeepOldContent(t, reader.Get(), readError, report)) return false;
    return WriteInPlace(writer.Get(), content, length, report);
}

// A character device or a FIFO: written as it is, with no length to set.
// Opened without waiting, so that a FIFO without a reader is an error
// rather than a hang, and a line without carrier is not waited for; the
// writes then wait as writes do, and the user can still end the program.
bool SaveStream(Target& t, bool fifo, const char* content, std::size_t length, SaveReport& report) {
    DeferSignals writeSignals(DeferSignals::Hold::WriteSignalsOnly);
    Fd stream(openat(t.directory.Get(), t.name, O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!stream.Open()) {
        if (fifo && errno == ENXIO) return Refuse(report, kNoReader);
        return Fail(report, errno);
    }
    struct stat st {};
    if (fstat(stream.Get(), &st) != 0) return Fail(report, errno);
    if (!SameFile(st, t.st)) return Refuse(report, kChanged);
    const int flags = fcntl(stream.Get(), F_GETFL);
    if (flags < 0 || fcntl(stream.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return Fail(report, errno);
    int error = 0;
    if (!WriteAll(stream.Get(), content, length, error)) return Fail(report, error);
    // Most devices cannot be synced, and say so; that is no failure.
    if (!fifo && fsync(stream.Get()) != 0 && errno != EINVAL && errno != EROFS && errno != EOPNOTSUPP) {
        return Fail(report, errno);
    }
    return stream.Close(error) || Fail(report, error);
}

}  // namespace

bool MayFollowLink(mode_t directoryMode, uid_t directoryOwner, uid_t linkOwner, uid_t user) {
    if (!SharedSticky(directoryMode)) return true;
    return linkOwner == user || linkOwner == directoryOwner;
}

SavePlan PlanSave(bool exists, mode_t mode, nlink_t links, mode_t directoryMode) {
    if (!exists) return {SaveWay::Create};
    switch (mode & S_IFMT) {
    case S_IFREG:
        if (links <= 1) return {SaveWay::Replace};
        // Another user may have made the other name, to have this one written.
        if (SharedSticky(directoryMode)) return {SaveWay::Refuse, 0, kSharedLinks};
        return {SaveWay::InPlace};
    case S_IFDIR: return {SaveWay::Refuse, EISDIR};
    case S_IFCHR: return {SaveWay::Device};
    case S_IFIFO: return {SaveWay::Fifo};
    case S_IFBLK: return {SaveWay::Refuse, 0, kBlockDevice};
    case S_IFSOCK: return {SaveWay::Refuse, 0, kSocket};
    default: return {SaveWay::Refuse, 0, kNotAFile};
    }
}

namespace {

// Saves under the name as the system takes it.
bool SaveNamed(const char* name, const char* statement, SaveReport& report) {
    char content[kLongestTintLabFile + 1];
    const int length = std::snprintf(content, sizeof content, "%s\r\n%s\r\n", kSavedFileComment, statement);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof content) return Fail(report, EOVERFLOW);
    const auto size = static_cast<std::size_t>(length);

    Target t;
    if (!FindTarget(name, t, report)) return false;
    const SavePlan plan = PlanSave(t.exists, t.st.st_mode, t.st.st_nlink, t.directoryStat.st_mode);
    bool written = false;
    switch (plan.way) {
    case SaveWay::Create: written = CreateFile(t, content, size, report); break;
    case SaveWay::Replace:
    case SaveWay::InPlace: written = SaveRegular(t, plan.way, content, size, report); break;
    case SaveWay::Device:
    case SaveWay::Fifo: written = SaveStream(t, plan.way == SaveWay::Fifo, content, size, report); break;
    case SaveWay::Refuse: return plan.refusal ? Refuse(report, plan.refusal) : Fail(report, plan.error);
    }
    report.written = written;
    return written;
}

// The copy's name as the user typed its file's: "~/binkley.cfg.bak" for
// "~/binkley.cfg", where no link moved the file elsewhere.
void ShowBackupAsTyped(const char* typed, const char* expanded, SaveReport& report) {
    const std::size_t expandedLength = std::strlen(expanded);
    if (std::strcmp(typed, expanded) == 0 || std::strncmp(report.backup, expanded, expandedLength) != 0) return;
    char shown[sizeof report.backup];
    const int length = std::snprintf(shown, sizeof shown, "%s%s", typed, report.backup + expandedLength);
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof shown)
        std::memcpy(report.backup, shown, length + 1);
}

}  // namespace

bool SaveStatementFile(const char* name, const char* statement, SaveReport& report) {
    report = SaveReport{};
    if (name == nullptr || name[0] == '\0') return Refuse(report, kNoName);
    char expanded[kPathCapacity];
    if (!ExpandTypedName(name, expanded, sizeof expanded, report)) return false;
    const bool written = SaveNamed(expanded, statement, report);
    ShowBackupAsTyped(name, expanded, report);
    return written;
}

}  // namespace tintlab
