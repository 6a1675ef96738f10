// The one write loop: partial writes go on where they stopped, a signal's
// interruption is repeated, a full descriptor waits as its caller says, and
// a failure or a write that takes nothing ends it with a reason.
#include "base/WriteAll.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

namespace tintlab {
namespace {

// What one call of the write does: takes that many bytes, or fails (-1)
// with the errno value.
struct Call {
    long result;
    int error;
};

TEST(WriteAll, WritesEverythingOrSaysWhy) {
    struct Case {
        const char* name;
        std::vector<Call> calls;
        bool wait;  // the caller waits for room (else a full descriptor is an error)
        int result;
        std::string_view written;
        int waits;
    };
    const Case cases[] = {
        {"in one call", {{10, 0}}, false, 0, "0123456789", 0},
        {"in parts, each from where the last stopped", {{3, 0}, {2, 0}, {5, 0}}, false, 0, "0123456789", 0},
        {"interrupted by signals", {{-1, EINTR}, {4, 0}, {-1, EINTR}, {6, 0}}, false, 0, "0123456789", 0},
        {"full, then room", {{4, 0}, {-1, EAGAIN}, {-1, EAGAIN}, {6, 0}}, true, 0, "0123456789", 2},
        {"full, and no wait", {{4, 0}, {-1, EAGAIN}}, false, EAGAIN, "0123", 1},
        {"a failure after a part", {{4, 0}, {-1, EIO}}, false, EIO, "0123", 0},
        {"a call that takes nothing", {{4, 0}, {0, 0}}, false, ENOSPC, "0123", 0},
    };
    const std::string_view text = "0123456789";
    for (const Case& c : cases) {
        std::size_t next = 0;
        std::string written;
        int waits = 0;
        const int result = WriteAll(
            text.data(), text.size(),
            [&](const char* bytes, std::size_t count, std::size_t done) -> long {
                EXPECT_EQ(bytes, text.data() + done) << c.name;
                EXPECT_EQ(count, text.size() - done) << c.name;
                if (next == c.calls.size()) {
                    ADD_FAILURE() << c.name << ": called again after the last scripted call";
                    errno = EIO;
                    return -1;
                }
                const Call call = c.calls[next++];
                if (call.result < 0) {
                    errno = call.error;
                    return -1;
                }
                written.append(bytes, static_cast<std::size_t>(call.result));
                return call.result;
            },
            [&] {
                ++waits;
                return c.wait ? 0 : NoWaitForRoom();
            });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(written, c.written) << c.name;
        EXPECT_EQ(waits, c.waits) << c.name;
        EXPECT_EQ(next, c.calls.size()) << c.name;
    }
}

}  // namespace
}  // namespace tintlab
