#include "colours/save/SaveFile.h"
#include "colours/save/SavePlan.h"
#include "colours/save/SaveTargetUnix.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/DeferSignals.h"
#include "base/EscapedText.h"
#include "base/WriteAll.h"
#include "colours/save/HomeName.h"
#include "colours/save/InodeFlags.h"

namespace tintlab {

namespace {

// For a call whose failure is already being reported, or is checked
// afterwards: its result is of no further use.
void BestEffort(int) {}

constexpr std::size_t kPathCapacity = PATH_MAX;
constexpr std::size_t kNameMax = NAME_MAX;
// What is still to be walked of a name: room for a link's text in front of
// what follows it, several times over, as the system allows.
constexpr std::size_t kWalkCapacity = 4 * PATH_MAX;
// Links followed before the name counts as a loop, as the system itself does.
constexpr int kMaxLinks = 40;
// A temporary file is "." + the name + "." + six random characters.
constexpr std::size_t kTempExtra = 1 + 1 + 6;
constexpr char kBackupSuffix[] = ".bak";
// The stack buffer, in bytes, through which a file's old content is copied
// into NAME.bak, and copied back from there after a failed write in place.
constexpr std::size_t kCopyChunk = 16384;
// Room for the names and for one value of a file's extended attributes:
// the most that the system allows.
constexpr std::size_t kAttributeRoom = 65536;
// The room for a password entry's strings at first, and the most it grows
// to: far beyond any entry, but not without end.
constexpr std::size_t kPasswordRoom = 16384;
constexpr std::size_t kLongestPasswordEntry = 1 << 24;
// How long a device or a FIFO may take no byte at all before the save
// gives up (a terminal with its output suspended, a reader that stopped).
constexpr int kStreamWaitMs = 2000;

constexpr char kNoName[] = "No file name given";
constexpr char kNoHome[] = "No home directory: HOME is not set and the user has no entry";
constexpr char kNoReader[] = "No process has the FIFO open for reading";
constexpr char kBlockDevice[] = "A block device, not a file";
constexpr char kSocket[] = "A socket, not a file";
constexpr char kNotAFile[] = "Not a regular file";
constexpr char kSharedLinks[] = "It has more than one link, in a world-writable sticky directory";
constexpr char kChanged[] = "The file changed during the save";
constexpr char kForeignLink[] = "Link \"%s\" not followed: another user's, in a world-writable sticky directory";
constexpr char kStalled[] = "It took nothing for 2 seconds (is its output suspended?)";
constexpr char kReaderStalled[] = "Its reader took nothing for 2 seconds";
constexpr char kNoNameForCopy[] = "Its old content cannot be kept: the file has no name to put a copy beside";

// A test's failing disk: see FailSaveCall.
struct Fault {
    int countdown = 0;
    int error = 0;
    bool always = false;
    bool failing = false;
    int calls = 0;
    bool kill = false;
};
Fault gFault;

bool Injected() {
    ++gFault.calls;
    if (gFault.kill && gFault.countdown > 0 && --gFault.countdown == 0) raise(SIGKILL);
    if (!gFault.kill && !gFault.failing && gFault.countdown > 0 && --gFault.countdown == 0) {
        gFault.failing = true;
        errno = gFault.error;
        if (!gFault.always) {
            gFault.failing = false;
        }
        return true;
    }
    if (gFault.failing) errno = gFault.error;
    return gFault.failing;
}

// A test's other process: see AtSaveStep.
struct StepAction {
    SaveStep step = SaveStep::OpenFile;
    void (*action)() = nullptr;
};
StepAction gStepAction;
// A test's file system without unnamed files: see UseNamedTemporaryFiles.
bool gNamedTemporaryFiles = false;

void ReachStep(SaveStep step) {
    if (gStepAction.action == nullptr || gStepAction.step != step) return;
    const auto action = gStepAction.action;
    gStepAction.action = nullptr;
    action();
}

// The calls that change a file, each of which a test can make fail.
ssize_t Write(int fd, const char* data, std::size_t size) { return Injected() ? -1 : write(fd, data, size); }
ssize_t Pwrite(int fd, const char* data, std::size_t size, off_t offset) {
    return Injected() ? -1 : pwrite(fd, data, size, offset);
}
int Ftruncate(int fd, off_t length) { return Injected() ? -1 : ftruncate(fd, length); }
int Fsync(int fd) { return Injected() ? -1 : fsync(fd); }
int Rename(int directory, const char* from, const char* to, unsigned flags) {
    if (Injected()) return -1;
    return flags != 0 ? renameat2(directory, from, directory, to, flags)
                      : renameat(directory, from, directory, to);
}
int Link(const char* from, int directory, const char* to) {
    return Injected() ? -1 : linkat(AT_FDCWD, from, directory, to, AT_SYMLINK_FOLLOW);
}
int Unlink(int directory, const char* name) { return Injected() ? -1 : unlinkat(directory, name, 0); }

bool Fail(SaveReport& report, int error) {
    std::snprintf(report.reason, sizeof report.reason, "%s", std::strerror(error));
    return false;
}

bool Refuse(SaveReport& report, const char* text) {
    std::snprintf(report.reason, sizeof report.reason, "%s", text);
    return false;
}

bool RefuseLink(SaveReport& report, const char* link) {
    char shown[kEscapedTextSize];
    EscapeText(link, shown, sizeof shown);
    std::snprintf(report.reason, sizeof report.reason, kForeignLink, shown);
    return false;
}

bool SharedSticky(mode_t directoryMode) { return (directoryMode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH); }

// The name under which the system reopens an open file.
struct ProcName {
    char text[32];
    explicit ProcName(int fd) { std::snprintf(text, sizeof text, "/proc/self/fd/%d", fd); }
};

void TempCandidate(const char* base, char* text, int attempt) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::size_t length = std::strlen(base);
    if (length > kNameMax - kTempExtra) length = kNameMax - kTempExtra;
    text[0] = '.';
    std::memmove(text + 1, base, length);
    text[1 + length] = '.';
    char* letters = text + 2 + length;
    letters[6] = '\0';
    unsigned char random[6];
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^
                          (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                          (static_cast<std::uint64_t>(getpid()) << 16) ^ static_cast<std::uint64_t>(attempt);
        for (auto& byte : random) {
            x = x * 6364136223846793005u + 1442695040888963407u;
            byte = static_cast<unsigned char>(x >> 56);
        }
    }
    for (int i = 0; i < 6; ++i) letters[i] = kLetters[random[i] % (sizeof kLetters - 1)];
}

}  // namespace

void Fd::Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
}

bool Fd::Close(int& error) {
    const int result = close(fd_);
    fd_ = -1;
    if (result != 0 && errno != EINTR) {
        error = errno;
        return false;
    }
    return true;
}

TempFile::~TempFile() {
    fd_.Reset(-1);
    Remove();
}

bool TempFile::Create(const char* base, mode_t mode, int& error) {
    const int directory = t_.directory.Get();
    const int unnamed = gNamedTemporaryFiles ? -1 : openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (unnamed >= 0) {
        // Linked through /proc at the end: only where that name leads to it.
        struct stat own {};
        struct stat seen {};
        if (fstat(unnamed, &own) == 0 && stat(ProcName(unnamed).text, &seen) == 0 && SameFile(own, seen)) {
            fd_.Reset(unnamed);
            return true;
        }
        close(unnamed);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        TempCandidate(base, name_, attempt);
        const int fd = openat(directory, name_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            fd_.Reset(fd);
            return true;
        }
        if (errno != EEXIST) break;
    }
    error = errno;
    name_[0] = '\0';
    return false;
}

bool TempFile::Place(const char* name, bool replace, int& error) {
    const int directory = t_.directory.Get();
    if (!replace) ReachStep(SaveStep::PlaceNewFile);
    if (name_[0] == '\0') {
        if (Link(ProcName(fd_.Get()).text, directory, name) == 0) {
            fd_.Reset(-1);
            return true;
        }
        error = errno;
        if (error != EEXIST || !replace) return false;
        // A name given here could never be removed again.
        if (t_.bar.appendOnlyDirectory) {
            error = EPERM;
            return false;
        }
        if (!LinkUnderTemporaryName(name, error)) return false;
        fd_.Reset(-1);
    } else if (!fd_.Close(error)) {
        return false;
    }
    if (Rename(directory, name_, name, replace ? 0 : RENAME_NOREPLACE) != 0) {
        // A file system without the flag: the name was free when looked at.
        if (replace || errno != EINVAL || Rename(directory, name_, name, 0) != 0) {
            error = errno;
            return false;
        }
    }
    name_[0] = '\0';
    return true;
}

bool TempFile::LinkUnderTemporaryName(const char* base, int& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        TempCandidate(base, name_, attempt);
        if (Link(ProcName(fd_.Get()).text, t_.directory.Get(), name_) == 0) return true;
        if (errno != EEXIST) break;
    }
    error = errno;
    name_[0] = '\0';
    return false;
}

void TempFile::Remove() {
    if (name_[0] == '\0') return;
    if (Unlink(t_.directory.Get(), name_) != 0 && errno != ENOENT) {
        const int error = errno;
        const char* slash = std::strrchr(t_.path, '/');
        const int prefix = slash != nullptr ? static_cast<int>(slash - t_.path + 1) : 0;
        std::snprintf(report_.leftover, sizeof report_.leftover, "%.*s%s", prefix, t_.path, name_);
        std::snprintf(report_.leftoverReason, sizeof report_.leftoverReason, "%s", std::strerror(error));
    }
    name_[0] = '\0';
}

namespace {

bool WriteAll(int fd, const char* data, std::size_t size, int& error) {
    error = tintlab::WriteAll(
        data, size, [fd](const char* p, std::size_t count, std::size_t) { return Write(fd, p, count); },
        NoWaitForRoom);
    return error == 0;
}

bool PwriteAll(int fd, const char* data, std::size_t size, off_t offset, int& error) {
    error = tintlab::WriteAll(
        data, size,
        [fd, offset](const char* p, std::size_t count, std::size_t done) {
            return Pwrite(fd, p, count, offset + static_cast<off_t>(done));
        },
        NoWaitForRoom);
    return error == 0;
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

bool OpenRoot(Fd& directory, SaveReport& report) {
    directory.Reset(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    return directory.Open() || Fail(report, errno);
}

// The directories walked so far, as the messages show them; cut when a
// long chain of links makes it longer than a path.
struct WalkedPath {
    char text[kPathCapacity] = {};
    std::size_t length = 0;
    bool cut = false;

    void Restart(bool absolute) {
        length = absolute ? 1 : 0;
        text[0] = '/';
        cut = false;
    }
    void Enter(const char* component) {
        const std::size_t n = std::strlen(component);
        if (cut || length + n + 1 >= sizeof text) {
            cut = true;
            return;
        }
        std::memcpy(text + length, component, n);
        text[length + n] = '/';
        length += n + 1;
    }
};

bool FinishTarget(SaveTarget& t, const WalkedPath& walked, const char* component, SaveReport& report) {
    std::snprintf(t.name, sizeof t.name, "%s", component);
    int written = -1;
    if (!walked.cut) {
        written = std::snprintf(t.path, sizeof t.path, "%.*s%s", static_cast<int>(walked.length), walked.text,
                                component);
    }
    if (written < 0 || static_cast<std::size_t>(written) >= sizeof t.path) {
        // The directory's own path, as the system gives it.
        char directory[kPathCapacity];
        const ssize_t n = readlink(ProcName(t.directory.Get()).text, directory, sizeof directory - 1);
        directory[n > 0 ? n : 0] = '\0';
        written = std::snprintf(t.path, sizeof t.path, "%s/%s", n > 0 ? directory : "...", component);
        if (written < 0 || static_cast<std::size_t>(written) >= sizeof t.path) {
            std::snprintf(t.path, sizeof t.path, ".../%s", component);
        }
    }
    return fstat(t.directory.Get(), &t.directoryStat) == 0 || Fail(report, errno);
}

bool OnProc(int directory) {
    struct statfs fs {};
    return fstatfs(directory, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

}  // namespace

void SyncDirectory(int directory) {
    const int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fsync(fd);
    close(fd);
}

// A link of /proc is followed as the system follows it, by opening it: its
// text ("pipe:[...]", "/x (deleted)") is no path.
bool FindTarget(const char* typed, SaveTarget& t, SaveReport& report) {
    char work[kWalkCapacity];
    const std::size_t typedLength = std::strlen(typed);
    if (typedLength >= sizeof work) return Fail(report, ENAMETOOLONG);
    std::memcpy(work, typed, typedLength + 1);
    WalkedPath walked;
    walked.Restart(work[0] == '/');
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
            return FinishTarget(t, walked, component, report);
        }

        if (S_ISLNK(st.st_mode)) {
            struct stat directoryStat {};
            if (fstat(t.directory.Get(), &directoryStat) != 0) return Fail(report, errno);
            if (!MayFollowLink(directoryStat.st_mode, directoryStat.st_uid, st.st_uid, user)) {
                char link[kPathCapacity + kNameMax + 1];
                std::snprintf(link, sizeof link, "%.*s%s", static_cast<int>(walked.length), walked.text,
                              component);
                return RefuseLink(report, link);
            }
            if (++links > kMaxLinks) return Fail(report, ELOOP);
            if (OnProc(t.directory.Get())) {
                Fd object(openat(t.directory.Get(), component, O_PATH | O_CLOEXEC));
                if (!object.Open() || fstat(object.Get(), &st) != 0) return Fail(report, errno);
                if (!last && S_ISDIR(st.st_mode)) {
                    t.directory.Reset(object.Release());
                    walked.Enter(component);
                    start = next;
                    continue;
                }
                if (!last) return Fail(report, ENOTDIR);
                if (slashed && !S_ISDIR(st.st_mode)) return Fail(report, ENOTDIR);
                const ssize_t n = readlinkat(entry.Get(), "", t.linkText, sizeof t.linkText);
                if (n <= 0 || static_cast<std::size_t>(n) >= sizeof t.linkText || t.linkText[0] != '/') {
                    t.linkText[0] = '\0';
                } else {
                    t.linkText[n] = '\0';
                }
                t.exists = true;
                t.st = st;
                t.object.Reset(object.Release());
                return FinishTarget(t, walked, component, report);
            }
            char target[kPathCapacity];
            const ssize_t read = readlinkat(entry.Get(), "", target, sizeof target);
            if (read < 0) return Fail(report, errno);
            const auto length = static_cast<std::size_t>(read);
            if (length == 0) return Fail(report, ENOENT);
            const std::size_t tail = std::strlen(work + end);
            if (length >= sizeof target || length + tail >= sizeof work) return Fail(report, ENAMETOOLONG);
            // What is left: the link's text, then what followed the link.
            std::memmove(work + length, work + end, tail + 1);
            std::memcpy(work, target, length);
            // A relative text is taken from the link's own directory.
            if (target[0] == '/') {
                if (!OpenRoot(t.directory, report)) return false;
                walked.Restart(true);
            }
            start = 0;
            continue;
        }

        if (last) {
            if (slashed && !S_ISDIR(st.st_mode)) return Fail(report, ENOTDIR);
            t.exists = true;
            t.st = st;
            return FinishTarget(t, walked, component, report);
        }
        if (!S_ISDIR(st.st_mode)) return Fail(report, ENOTDIR);
        t.directory.Reset(entry.Release());
        walked.Enter(component);
        start = next;
    }
}

int OpenTarget(const SaveTarget& t, int flags) {
    if (t.object.Open()) return open(ProcName(t.object.Get()).text, flags);
    return openat(t.directory.Get(), t.name, flags | O_NOFOLLOW);
}

namespace {

// What stands in the way of a rename over an existing file.
void FindRenameBar(SaveTarget& t) {
    t.bar = RenameBar{};
    if (t.object.Open()) {
        t.bar.openFile = true;
        return;
    }
    t.bar.otherDevice = t.st.st_dev != t.directoryStat.st_dev;
    struct statx sx {};
    if (statx(t.directory.Get(), t.name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) == 0) {
        t.bar.mountPoint = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                           (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
    if (statx(t.directory.Get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS, &sx) == 0) {
        t.bar.appendOnlyDirectory = (sx.stx_attributes & STATX_ATTR_APPEND) != 0;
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

// Room for two lists of names and two values at their largest: 256 KB,
// kept off the stack (a small stack limit must not end a save). Used by
// one call at a time.
struct AttributeRoom {
    char namesA[kAttributeRoom];
    char namesB[kAttributeRoom];
    char valueA[kAttributeRoom];
    char valueB[kAttributeRoom];
};
AttributeRoom gRoom;

// Gives the file to the extended attributes of the file from, its access
// list among them, and takes away any other. False when from's cannot be
// read; a value that cannot be set shows in SameAttributes.
bool CopyAttributes(int from, int to) {
    char* names = gRoom.namesA;
    const ssize_t length = ListAttributes(from, names);
    if (length < 0) return false;
    for (const char* p = names; p < names + length; p += std::strlen(p) + 1) {
        const ssize_t size = fgetxattr(from, p, gRoom.valueA, kAttributeRoom);
        if (size < 0) return false;
        (void)fsetxattr(to, p, gRoom.valueA, static_cast<std::size_t>(size), 0);
    }
    char* own = gRoom.namesB;
    const ssize_t ownLength = ListAttributes(to, own);
    if (ownLength < 0) return false;
    for (const char* p = own; p < own + ownLength; p += std::strlen(p) + 1) {
        if (!HasName(names, length, p)) (void)fremovexattr(to, p);
    }
    return true;
}

bool SameAttributes(int a, int b) {
    const ssize_t lengthA = ListAttributes(a, gRoom.namesA);
    const ssize_t lengthB = ListAttributes(b, gRoom.namesB);
    if (lengthA < 0 || lengthB < 0 || lengthA != lengthB) return false;
    for (const char* p = gRoom.namesA; p < gRoom.namesA + lengthA; p += std::strlen(p) + 1) {
        if (!HasName(gRoom.namesB, lengthB, p)) return false;
        const ssize_t sizeA = fgetxattr(a, p, gRoom.valueA, kAttributeRoom);
        const ssize_t sizeB = fgetxattr(b, p, gRoom.valueB, kAttributeRoom);
        if (sizeA < 0 || sizeA != sizeB ||
            std::memcmp(gRoom.valueA, gRoom.valueB, static_cast<std::size_t>(sizeA)) != 0) {
            return false;
        }
    }
    return true;
}

// Gives the file the inode flags of the file from (no dump, no access
// times, ...); true when it has them all.
bool TakeOverInodeFlags(int from, int to) {
    const long wanted = GetInodeFlags(from);
    if (wanted < 0) return true;
    if (GetInodeFlags(to) == wanted) return true;
    return SetInodeFlags(to, wanted) && GetInodeFlags(to) == wanted;
}

// Makes the temporary file the same as the file it is to replace, but for
// its content: owner, group, permission bits, extended attributes and inode
// flags. True when it has them all. Only a privileged user can give a file
// to another owner, and a group only where the user belongs to it.
bool TakeOverIdentity(int temp, int original, const struct stat& st) {
    if (fchown(temp, st.st_uid, st.st_gid) != 0) BestEffort(fchown(temp, static_cast<uid_t>(-1), st.st_gid));
    if (!CopyAttributes(original, temp)) return false;
    // After the owner: changing it clears the set-id bits.
    if (fchmod(temp, st.st_mode & 07777) != 0) return false;
    if (!TakeOverInodeFlags(original, temp)) return false;
    struct stat now {};
    if (fstat(temp, &now) != 0) return false;
    return now.st_uid == st.st_uid && now.st_gid == st.st_gid && (now.st_mode & 07777) == (st.st_mode & 07777) &&
           SameAttributes(original, temp);
}

bool BackupFailed(SaveReport& report, int error) {
    report.backupFailed = true;
    return Fail(report, error);
}

// The file's content before a write in place, to write back if the write
// fails part-way: in memory (a file that TintLab wrote, or an empty one),
// or else in the copy kept as NAME.bak.
struct OldContent {
    char bytes[kLongestTintLabFile + 1];
    std::size_t size = 0;
    Fd copy;
    off_t copySize = 0;
};

// Keeps the old content beside the file as NAME.bak, unless the file is
// empty or holds what a save writes. The copy is made in a temporary file
// and put under that name whole, so that an older backup is replaced whole
// and a link of that name is replaced itself. It gets the file's permission
// bits, extended attributes, owner and group where allowed (without the
// group or the attributes, no group bits). reader is the file open for
// reading, or -1 with readError.
bool KeepOldContent(const SaveTarget& t, int reader, int readError, OldContent& old, SaveReport& report) {
    if (t.st.st_size == 0 && !t.alwaysKeepOld) return true;
    const std::size_t pathLength = std::strlen(t.path);
    static_assert(sizeof report.backup >= sizeof t.path + sizeof kBackupSuffix - 1);
    std::memcpy(report.backup, t.path, pathLength);
    std::memcpy(report.backup + pathLength, kBackupSuffix, sizeof kBackupSuffix);
    if (reader < 0) return BackupFailed(report, readError);
    const ssize_t got = ReadStart(reader, old.bytes, sizeof old.bytes);
    if (got < 0) return BackupFailed(report, errno);
    old.size = static_cast<std::size_t>(got);
    if (!t.alwaysKeepOld && (got == 0 || IsTintLabFile(old.bytes, old.size))) return true;
    if (t.object.Open()) {
        report.backup[0] = '\0';
        return Refuse(report, kNoNameForCopy);
    }

    char name[kNameMax + 1];
    const std::size_t nameLength = std::strlen(t.name);
    if (nameLength + sizeof kBackupSuffix - 1 > kNameMax) return BackupFailed(report, ENAMETOOLONG);
    std::memcpy(name, t.name, nameLength);
    std::memcpy(name + nameLength, kBackupSuffix, sizeof kBackupSuffix);
    TempFile copy(t, report);
    int error = 0;
    if (!copy.Create(name, 0600, error)) return BackupFailed(report, error);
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
    off_t offset = 0;
    for (;;) {
        const ssize_t n = pread(reader, chunk, sizeof chunk, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return BackupFailed(report, errno);
        }
        if (n == 0) break;
        if (!WriteAll(copy.Get(), chunk, static_cast<std::size_t>(n), error)) return BackupFailed(report, error);
        offset += n;
    }
    if (Fsync(copy.Get()) != 0) return BackupFailed(report, errno);
    old.copy.Reset(dup(copy.Get()));
    old.copySize = offset;
    if (!old.copy.Open()) return BackupFailed(report, errno);
    if (!copy.Place(name, true, error)) return BackupFailed(report, error);
    // Lasting before the file itself is overwritten.
    SyncDirectory(t.directory.Get());
    report.backupKept = true;
    return true;
}

// Writes the old content back over a file that a write in place left
// part-way, and syncs it: the first `touched` bytes, which that write
// overwrote (the rest it never touched, and writing it again could only meet
// a file-size limit below the old size), then the old length. A length that
// cannot be set but is right already leaves nothing undone.
bool WriteBack(int fd, const OldContent& old, std::size_t touched) {
    int error = 0;
    const off_t size = old.copy.Open() ? old.copySize : static_cast<off_t>(old.size);
    if (static_cast<off_t>(touched) > size) return false;
    if (old.copy.Open()) {
        char chunk[kCopyChunk];
        for (off_t offset = 0; offset < static_cast<off_t>(touched);) {
            const auto wanted = std::min(sizeof chunk, touched - static_cast<std::size_t>(offset));
            const ssize_t n = pread(old.copy.Get(), chunk, wanted, offset);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            if (!PwriteAll(fd, chunk, static_cast<std::size_t>(n), offset, error)) return false;
            offset += n;
        }
    } else if (!PwriteAll(fd, old.bytes, touched, 0, error)) {
        return false;
    }
    if (Ftruncate(fd, size) != 0) {
        struct stat st {};
        if (fstat(fd, &st) != 0 || st.st_size != size) return false;
    }
    return Fsync(fd) == 0;
}

// The Colors line of a file that TintLab wrote, for the message that says
// what the file held.
void NoteOldStatement(const OldContent& old, SaveReport& report) {
    const char* line = static_cast<const char*>(std::memchr(old.bytes, '\n', old.size));
    if (line == nullptr) return;
    ++line;
    const char* end = static_cast<const char*>(std::memchr(line, '\r', old.size - (line - old.bytes)));
    if (end == nullptr) return;
    std::snprintf(report.oldStatement, sizeof report.oldStatement, "%.*s", static_cast<int>(end - line), line);
}

// Writes the content over the file's own bytes: first what goes beyond the
// old end (cut off again when that fails, which leaves the old content
// whole), then the rest from the start; then the length, and to the disk.
// A failure once the old bytes were touched writes them back; where that
// fails too, the report says that the file may be damaged.
bool WriteInPlace(int fd, const char* content, std::size_t length, const OldContent& old, SaveReport& report) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return Fail(report, errno);
    const auto oldSize = static_cast<std::size_t>(st.st_size);
    const std::size_t over = oldSize < length ? oldSize : length;
    int error = 0;
    if (length > over && !PwriteAll(fd, content + over, length - over, static_cast<off_t>(over), error)) {
        // Only bytes beyond the old end were written: cut off, the file is as it was.
        if (Ftruncate(fd, static_cast<off_t>(oldSize)) == 0) return Fail(report, error);
    } else if (PwriteAll(fd, content, over, 0, error)) {
        if (Ftruncate(fd, static_cast<off_t>(length)) == 0) {
            if (Fsync(fd) != 0) {
                report.unconfirmed = true;
                return Fail(report, errno);
            }
            ReachStep(SaveStep::CheckLength);
            if (fstat(fd, &st) != 0) return Fail(report, errno);
            if (static_cast<std::size_t>(st.st_size) != length) return Refuse(report, kChanged);
            return true;
        }
        error = errno;
    }
    Fail(report, error);
    if (WriteBack(fd, old, over)) {
        report.restored = true;
    } else {
        report.damaged = true;
        if (!old.copy.Open()) NoteOldStatement(old, report);
    }
    return false;
}

// A file-size limit below the content would cut the write short part-way;
// found out before the first byte is written.
bool WithinSizeLimit(std::size_t length) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
    return length <= limit.rlim_cur;
}

bool CreateFile(SaveTarget& t, const char* content, std::size_t length, SaveReport& report) {
    DeferSignals deferred;
    TempFile temp(t, report);
    int error = 0;
    if (!temp.Create(t.name, 0666, error)) return Fail(report, error);
    if (!WriteAll(temp.Get(), content, length, error)) return Fail(report, error);
    if (Fsync(temp.Get()) != 0) return Fail(report, errno);
    // The name was free when looked at; whatever took it since is not replaced unseen.
    if (!temp.Place(t.name, false, error)) return error == EEXIST ? Refuse(report, kChanged) : Fail(report, error);
    SyncDirectory(t.directory.Get());
    return true;
}

// An existing regular file: renamed over where that keeps it as it is,
// else written in place; its old content kept first where it is foreign.
bool SaveRegular(SaveTarget& t, SaveWay way, const char* content, std::size_t length, SaveReport& report) {
    DeferSignals deferred;
    ReachStep(SaveStep::OpenFile);
    // Opened for writing first: the system decides whether the user may.
    Fd writer(OpenTarget(t, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!writer.Open()) return Fail(report, errno);
    struct stat st {};
    if (fstat(writer.Get(), &st) != 0) return Fail(report, errno);
    if (!SameFile(st, t.st) || !S_ISREG(st.st_mode)) return Refuse(report, kChanged);
    Fd reader(OpenTarget(t, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    const int readError = errno;
    if (reader.Open() && (fstat(reader.Get(), &st) != 0 || !SameFile(st, t.st))) return Refuse(report, kChanged);

    OldContent old;
    bool kept = false;
    if (way == SaveWay::Replace && reader.Open()) {
        TempFile temp(t, report);
        int error = 0;
        if (temp.Create(t.name, 0600, error) && TakeOverIdentity(temp.Get(), reader.Get(), t.st)) {
            if (!WriteAll(temp.Get(), content, length, error)) return Fail(report, error);
            if (Fsync(temp.Get()) != 0) return Fail(report, errno);
            if (!KeepOldContent(t, reader.Get(), readError, old, report)) return false;
            kept = true;
            if (temp.Place(t.name, true, error)) {
                SyncDirectory(t.directory.Get());
                return true;
            }
            // A name that cannot be renamed over (a mount point, another
            // file system, a directory that forbids it) is written in place.
            if (error != EBUSY && error != EPERM && error != EXDEV) return Fail(report, error);
        }
        // No temporary file here, or not one that could be the same file:
        // on to the file itself.
    }
    if (!WithinSizeLimit(length)) return Fail(report, EFBIG);
    if (!kept && !KeepOldContent(t, reader.Get(), readError, old, report)) return false;
    return WriteInPlace(writer.Get(), content, length, old, report);
}

// Writes to a device or a FIFO, waiting for room as long as it takes some
// bytes at least every kStreamWaitMs.
bool WriteStream(int fd, const char* data, std::size_t size, int& error, bool& stalled) {
    const auto awaitRoom = [fd, &stalled] {
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += kStreamWaitMs / 1000;
        for (;;) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const long long leftMs =
                (deadline.tv_sec - now.tv_sec) * 1000LL + (deadline.tv_nsec - now.tv_nsec) / 1000000;
            if (leftMs <= 0) {
                stalled = true;
                return ETIMEDOUT;
            }
            pollfd room{fd, POLLOUT, 0};
            const int ready = poll(&room, 1, static_cast<int>(leftMs));
            if (ready > 0) return 0;
            if (ready < 0 && errno != EINTR) return errno;
        }
    };
    error = tintlab::WriteAll(
        data, size, [fd](const char* p, std::size_t count, std::size_t) { return Write(fd, p, count); },
        awaitRoom);
    return error == 0;
}

// A character device or a FIFO: written as it is, with no length to set.
// Opened without waiting, so that a FIFO without a reader is an error
// rather than a hang, and a line without carrier is not waited for; the
// writes then wait for room only as long as the device takes bytes.
bool SaveStream(SaveTarget& t, bool fifo, const char* content, std::size_t length, SaveReport& report) {
    DeferSignals writeSignals(DeferSignals::Hold::WriteSignalsOnly);
    Fd stream(OpenTarget(t, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!stream.Open()) {
        if (fifo && errno == ENXIO) return Refuse(report, kNoReader);
        return Fail(report, errno);
    }
    struct stat st {};
    if (fstat(stream.Get(), &st) != 0) return Fail(report, errno);
    if (!SameFile(st, t.st)) return Refuse(report, kChanged);
    int error = 0;
    bool stalled = false;
    if (!WriteStream(stream.Get(), content, length, error, stalled)) {
        if (stalled) return Refuse(report, fifo ? kReaderStalled : kStalled);
        return Fail(report, error);
    }
    // Most devices cannot be synced, and say so; that is no failure.
    if (!fifo && fsync(stream.Get()) != 0 && errno != EINVAL && errno != EROFS && errno != EOPNOTSUPP) {
        return Fail(report, errno);
    }
    return stream.Close(error) || Fail(report, error);
}

}  // namespace

void FailSaveCall(int n, int error, bool always) { gFault = Fault{n, error, always, false, 0, false}; }

void KillAtSaveCall(int n) { gFault = Fault{n, 0, false, false, 0, true}; }

int SaveCallsCounted() { return gFault.calls; }

void AtSaveStep(SaveStep step, void (*action)()) { gStepAction = StepAction{step, action}; }

void UseNamedTemporaryFiles(bool named) { gNamedTemporaryFiles = named; }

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

SaveWay RefineSaveWay(SaveWay way, const RenameBar& bar) {
    if (way != SaveWay::Replace) return way;
    if (bar.mountPoint || bar.otherDevice || bar.appendOnlyDirectory || bar.openFile) return SaveWay::InPlace;
    return way;
}

namespace {

// The home directory from the password database: the named user's, or the
// current user's for an empty name. Held until the next call. The room for
// the entry's strings grows for as long an entry as there is.
const char* FindPasswordHome(std::string_view user) {
    static std::vector<char> strings(kPasswordRoom);
    static char name[kPathCapacity];
    if (!user.empty()) {
        if (user.size() >= sizeof name) return nullptr;
        std::memcpy(name, user.data(), user.size());
        name[user.size()] = '\0';
    }
    for (;;) {
        struct passwd entry;
        struct passwd* found = nullptr;
        const int error = user.empty() ? getpwuid_r(getuid(), &entry, strings.data(), strings.size(), &found)
                                       : getpwnam_r(name, &entry, strings.data(), strings.size(), &found);
        if (error == ERANGE && strings.size() < kLongestPasswordEntry) {
            strings.resize(strings.size() * 2);
            continue;
        }
        return found != nullptr ? found->pw_dir : nullptr;
    }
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

// Saves under the name as the system takes it.
bool SaveNamed(const char* name, const SaveContent& saved, SaveReport& report) {
    const char* const content = saved.bytes;
    const std::size_t size = saved.length;

    SaveTarget found;
    if (!FindTarget(name, found, report)) return false;
    // A file behind a magic link is the open file itself, and is written in
    // place as the system would write it; where it still has its name, its
    // copy goes beside that name.
    SaveTarget named;
    SaveTarget* t = &found;
    if (found.object.Open() && S_ISREG(found.st.st_mode) && found.linkText[0] != '\0') {
        SaveReport unused;
        if (FindTarget(found.linkText, named, unused) && named.exists && !named.object.Open() &&
            SameFile(named.st, found.st)) {
            t = &named;
        }
    }
    if (t->exists) FindRenameBar(*t);
    if (t == &named) t->bar.openFile = true;
    t->alwaysKeepOld = saved.alwaysKeepOld;
    const SavePlan plan = PlanSave(t->exists, t->st.st_mode, t->st.st_nlink, t->directoryStat.st_mode);
    bool written = false;
    switch (RefineSaveWay(plan.way, t->bar)) {
    case SaveWay::Create: written = CreateFile(*t, content, size, report); break;
    case SaveWay::Replace: written = SaveRegular(*t, SaveWay::Replace, content, size, report); break;
    case SaveWay::InPlace: written = SaveRegular(*t, SaveWay::InPlace, content, size, report); break;
    case SaveWay::Device:
    case SaveWay::Fifo: written = SaveStream(*t, plan.way == SaveWay::Fifo, content, size, report); break;
    case SaveWay::Refuse: return plan.refusal ? Refuse(report, plan.refusal) : Fail(report, plan.error);
    }
    report.written = written;
    return written;
}

}  // namespace

bool SaveContentFile(const char* name, const SaveContent& content, SaveReport& report) {
    report = SaveReport{};
    if (name == nullptr || name[0] == '\0') return Refuse(report, kNoName);
    char expanded[kPathCapacity];
    if (!ExpandTypedName(name, expanded, sizeof expanded, report)) return false;
    const bool written = SaveNamed(expanded, content, report);
    ShowBackupAsTyped(name, expanded, report);
    return written;
}

bool SaveStatementFile(const char* name, const char* statement, SaveReport& report) {
    const TintLabFile file = ComposeTintLabFile(statement);
    if (file.length == 0) {
        report = SaveReport{};
        return Fail(report, EOVERFLOW);
    }
    return SaveContentFile(name, SaveContent{file.bytes, file.length, false}, report);
}

}  // namespace tintlab
