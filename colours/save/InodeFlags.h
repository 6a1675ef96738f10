// The inode flags of a file as chattr sets them (no dump, no access times,
// append only, ...): a file made anew does not have them, so a file that
// replaces another by a rename must be given them first.
#pragma once

namespace tintlab {

// The flags of an open file, or -1 where its file system keeps none.
long GetInodeFlags(int fd);

// Gives an open file the flags; false where that is not allowed.
bool SetInodeFlags(int fd, long flags);

}  // namespace tintlab
