// The one loop that writes every byte through a call of write's kind: for
// the terminal, the saved files and the pictures alike, each with its own
// way of waiting where the descriptor has no room.
#pragma once

#include <cerrno>
#include <cstddef>

namespace tintlab {

// Writes size bytes from data through writeSome(bytes, count, done), which
// writes some of the count bytes (done bytes from the start) and gives how
// many, or -1 with errno set. A call that a signal interrupted is made
// again; where one would block (EAGAIN), awaitRoom() decides: 0 to try
// again, or the errno value that ends the write. Gives 0 when every byte is
// written, else the errno value; ENOSPC where a call took nothing.
template <class WriteSome, class AwaitRoom>
int WriteAll(const char* data, std::size_t size, WriteSome&& writeSome, AwaitRoom&& awaitRoom) {
    std::size_t done = 0;
    while (done < size) {
        const auto n = writeSome(data + done, size - done, done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) return ENOSPC;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return errno;
        if (const int error = awaitRoom(); error != 0) return error;
    }
    return 0;
}

// For awaitRoom where a full descriptor is an error as any other.
inline int NoWaitForRoom() { return EAGAIN; }

}  // namespace tintlab
