// Saving the statement into the file that the user names.
#pragma once

#include <climits>
#include <cstddef>

#include "generated/Version.h"

namespace tintlab {

// The line that the saved file holds in front of the statement.
inline constexpr char kSavedFileComment[] = "; Colour configuration created by TintLab " TINTLAB_VERSION;

// A path with its links spliced in, and ".bak" behind it.
#if defined(TINTLAB_NATIVE_DOS)
// A DOS path is at most 128 bytes.
inline constexpr std::size_t kSavePathCapacity = 128 + 4;
#else
inline constexpr std::size_t kSavePathCapacity = PATH_MAX + 4;
#endif
inline constexpr std::size_t kSaveReasonSize = 1024;
// A Colors line of twelve numbers of ten digits, and its terminator.
inline constexpr std::size_t kSaveStatementSize = 6 + 12 * 11 + 1;

// What a save did. The reason is printable: a name in it is shown with
// its control characters as \xNN.
struct SaveReport {
    bool written = false;                 // the file holds the two lines
    bool backupKept = false;              // the old content lies in backup (also when the write then failed)
    bool backupFailed = false;            // the old content could not be kept, so nothing was written
    char backup[kSavePathCapacity] = {};  // the file's own path and ".bak"
    char reason[kSaveReasonSize] = {};    // why not written, or why no backup
    // A write into the file itself that failed part-way: the old content
    // was written back (restored), or could not be, so the file may be
    // damaged. Where no copy was kept, oldStatement is the Colors line the
    // file held (empty: the file was empty).
    bool restored = false;
    bool damaged = false;
    char oldStatement[kSaveStatementSize] = {};
    // Every byte was written, but the disk did not confirm the sync: the
    // file shows the new content, which may not have reached the disk.
    bool unconfirmed = false;
    // Where the file went under another name than the one given (the web
    // page's download keeps only the name's last component): that name.
    char savedAs[kSavePathCapacity] = {};
    // A temporary file that could not be removed, and why.
    char leftover[kSavePathCapacity] = {};
    char leftoverReason[kSaveReasonSize] = {};
};

// Puts two lines, the comment line and the statement, each ending in CR LF,
// into the named file, and nothing else.
//
// A name that begins with "~/" or "~user/" is first taken as a shell takes
// it, from HOME or the password database (see HomeName.h).
//
// The name is followed link by link as the system would, but a link in a
// world-writable sticky directory (such as /tmp) only when it belongs to
// the user or to the directory's owner, whatever the system's own setting.
//
// A new file and an existing regular file with one link get the content
// through a temporary file beside them, renamed to the name, so that the
// name holds either the old content or all of the new; a new file gets
// mode 0666 under the umask. Where that rename would change the file
// (a directory the user may not write; an owner, group, mode, extended
// attribute or inode flag the temporary file cannot take over; several
// links) or cannot work (a mount point, another file system, an
// append-only directory, or the system refuses it), the file itself is
// written: the old bytes overwritten, the length set, synced. A failure
// part-way writes the old bytes back, or says that the file may be damaged.
// A character device and a FIFO that a process reads are written as they
// are, given up when they take no byte for 2 seconds. A link of /proc that
// stands for an open file (/dev/fd/N) leads to that open file.
//
// A non-empty regular file that holds anything but what TintLab writes is
// first copied to NAME.bak beside it, through a temporary file renamed to
// that name (a link of that name is replaced, never followed); when that
// fails, nothing is written.
//
// Refused, with nothing changed: an empty name, a directory, a block device,
// a socket, a FIFO without a reader, a link not to be followed, and a file
// with several links in a world-writable sticky directory (another user may
// have made the link). No temporary file is left behind; one that cannot be
// removed is named in the report.
bool SaveStatementFile(const char* name, const char* statement, SaveReport& report);

// What a save puts into the file where the caller composes it whole (a
// configuration file with its Colors line changed), and whether the old
// content is kept as NAME.bak whatever it holds, an empty file too.
// utf8Name: on Windows the name (and the copy's name in the report) is
// UTF-8, as a command line gives it, not code page 437 as the console
// shows a typed name; elsewhere names are bytes either way.
struct SaveContent {
    const char* bytes = nullptr;
    std::size_t length = 0;
    bool alwaysKeepOld = false;
    bool utf8Name = false;
};

// Saves exactly these bytes into the named file, by every rule of
// SaveStatementFile above.
bool SaveContentFile(const char* name, const SaveContent& content, SaveReport& report);

// The longest file that a save writes: the comment line, "Colors" and
// twelve numbers of up to ten digits, each line ending in CR LF.
inline constexpr std::size_t kLongestTintLabFile = sizeof kSavedFileComment - 1 + 2 + 6 + 12 * 11 + 2;

// The bytes that a save writes: the comment line and the statement, each
// ending in CR LF. length is 0 where the statement does not fit.
struct TintLabFile {
    char bytes[kLongestTintLabFile + 1] = {};
    std::size_t length = 0;
};
TintLabFile ComposeTintLabFile(const char* statement);

// Whether bytes are exactly what a save writes: the comment line and
// "Colors" with 8, 10 or 12 numbers of up to 4294967295, as printed, with
// one blank before each; each line ending in CR LF.
bool IsTintLabFile(const char* bytes, std::size_t length);

}  // namespace tintlab
