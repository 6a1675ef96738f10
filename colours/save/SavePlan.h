// The decisions of a save on Unix, apart so that they can be tried with
// plain values.
#pragma once

#include <sys/types.h>

namespace tintlab {

// The system's protected_symlinks rule: a link in a world-writable sticky
// directory is followed only by its owner or when the directory's owner
// owns it too.
bool MayFollowLink(mode_t directoryMode, uid_t directoryOwner, uid_t linkOwner, uid_t user);

enum class SaveWay {
    Create,   // a new file, through a temporary file
    Replace,  // through a temporary file where that keeps the file as it is, else InPlace
    InPlace,  // the file's own bytes overwritten
    Device,   // a character device, written as it is
    Fifo,     // written when a process reads it
    Refuse,
};

struct SavePlan {
    SaveWay way;
    int error = 0;                  // for Refuse: an errno value, or
    const char* refusal = nullptr;  // a text
};

// The way to save over what the name leads to: mode and links as lstat
// gives them, and the mode of the directory that holds it.
SavePlan PlanSave(bool exists, mode_t mode, nlink_t links, mode_t directoryMode);

// Where a rename over the file cannot work or would change it, whatever
// PlanSave found: the file is a mount point of its own (a bind-mounted
// file), lies on another file system than its directory, sits in an
// append-only directory, or was reached through an open file (a magic
// link such as /dev/fd/N), which is to be written itself.
struct RenameBar {
    bool mountPoint = false;
    bool otherDevice = false;
    bool appendOnlyDirectory = false;
    bool openFile = false;
};
SaveWay RefineSaveWay(SaveWay way, const RenameBar& bar);

// For tests: the n-th call from now that changes a file during a save (a
// write, a truncation, a sync, a link, a rename or a removal) fails with
// the error, as a failing disk would, and with always every call after it
// too. n = 0 injects nothing. The count of such calls since.
void FailSaveCall(int n, int error, bool always = false);
// For tests: the program is killed (SIGKILL) just before the n-th such call.
void KillAtSaveCall(int n);
int SaveCallsCounted();

// For tests: the action runs once, at the step, as another process could
// act then: just before the existing file that the walk led to is opened,
// just before a new file is put under its name, or just before a file
// written in place is checked for the length it was given.
enum class SaveStep { OpenFile, PlaceNewFile, CheckLength };
void AtSaveStep(SaveStep step, void (*action)());
// For tests: temporary files get hidden names, as on a file system that
// has no unnamed files.
void UseNamedTemporaryFiles(bool named);

}  // namespace tintlab
