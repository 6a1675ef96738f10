#include "colours/save/InodeFlags.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

namespace tintlab {

long GetInodeFlags(int fd) {
    // The kernel reads and writes an int, whatever the request's type says.
    int flags = 0;
    return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? static_cast<long>(flags) : -1;
}

bool SetInodeFlags(int fd, long flags) {
    int value = static_cast<int>(flags);
    return ioctl(fd, FS_IOC_SETFLAGS, &value) == 0;
}

}  // namespace tintlab
