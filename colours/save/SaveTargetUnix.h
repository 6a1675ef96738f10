// What the Unix save shares with tintlab-picture's file writing: the walk
// of a name with the save's rules for links, and the temporary file beside
// what the name leads to, put under its name only once it is whole.
#pragma once

#include <sys/stat.h>

#include <climits>

#include "colours/save/SaveFile.h"
#include "colours/save/SavePlan.h"

namespace tintlab {

// A file descriptor, closed when the scope ends.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(-1); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int Get() const { return fd_; }
    bool Open() const { return fd_ >= 0; }
    void Reset(int fd);
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now; a failed close is a failed write (a delayed error of NFS).
    bool Close(int& error);

private:
    int fd_;
};

inline bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where the name leads: the directory that holds the file (or where it is
// to be created), its name there, and the path to it with the links
// spliced in, for messages and for the backup's name. A file reached
// through a magic link of /proc (/dev/fd/3, /proc/PID/cwd/...) is the open
// file itself, held in object; it need not have a name anywhere.
struct SaveTarget {
    Fd directory;
    struct stat directoryStat {};
    char name[NAME_MAX + 1] = {};
    char path[PATH_MAX] = {};
    bool exists = false;
    struct stat st {};  // the entry itself, not followed
    Fd object;
    char linkText[PATH_MAX] = {};  // the magic link's text, where it is a path
    RenameBar bar;
    bool alwaysKeepOld = false;  // a save's copy of the old content even where TintLab wrote it
};

// Walks the name one component at a time from the directory it starts in,
// as the system would, so that every link on the way is seen and checked
// before it is followed: in a world-writable sticky directory only a link
// of the user's or of the directory's owner. A link of /proc is followed by
// opening it. False with the reason in the report.
bool FindTarget(const char* typed, SaveTarget& t, SaveReport& report);

// Opens what the target names (never through a link put there since); the
// file itself where it was reached through a magic link.
int OpenTarget(const SaveTarget& t, int flags);

// Makes the names given in a directory last; a failure here no longer
// matters for what the names hold.
void SyncDirectory(int directory);

// A new file beside the target, to be put under a name once it is whole.
// Where the system has them it is an unnamed file (O_TMPFILE), linked only
// at the end, so that nothing is left behind even when the program is
// killed; else a hidden name ("." + the name + "." + six characters), kept
// within one directory entry. A name that cannot be removed again is
// reported (leftover), never left unsaid.
class TempFile {
public:
    TempFile(const SaveTarget& t, SaveReport& report) : t_(t), report_(report) {}
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Opened for reading and writing, with the mode under the umask.
    bool Create(const char* base, mode_t mode, int& error);
    int Get() const { return fd_.Get(); }
    // Puts the whole file under the name, replacing what has it only where
    // replace is set; the file is closed then.
    bool Place(const char* name, bool replace, int& error);

private:
    bool LinkUnderTemporaryName(const char* base, int& error);
    void Remove();

    const SaveTarget& t_;
    SaveReport& report_;
    Fd fd_;
    char name_[NAME_MAX + 1] = {};
};

}  // namespace tintlab
