// A device that takes no byte: a pseudo-terminal whose output is suspended
// (as after Ctrl-S), for the saves that must give up on it. Unix only.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace tintlab {

class SuspendedTerminal {
public:
    SuspendedTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        name_ = ptsname(master_);
        slave_ = open(name_.c_str(), O_RDWR | O_NOCTTY);
        if (slave_ >= 0 && tcflow(slave_, TCOOFF) != 0) {
            close(slave_);
            slave_ = -1;
        }
    }
    ~SuspendedTerminal() {
        if (slave_ >= 0) {
            tcflow(slave_, TCOON);
            close(slave_);
        }
        if (master_ >= 0) close(master_);
    }
    SuspendedTerminal(const SuspendedTerminal&) = delete;
    SuspendedTerminal& operator=(const SuspendedTerminal&) = delete;

    bool Ready() const { return slave_ >= 0; }
    // The terminal's name, as a user would type it at the prompt.
    const std::string& Name() const { return name_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string name_;
};

}  // namespace tintlab
