#include "console/ModelConsole.h"

namespace tintlab {

namespace {
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kBackspace = 8;
}  // namespace

std::uint8_t ModelConsole::ReadKey() { return NextKeyByte(); }

std::uint8_t ModelConsole::ReadKeyEcho() {
    const std::uint8_t key = NextKeyByte();
    // An extended key shows nothing; its scan code comes at the next read.
    if (key != 0) screen_.Put(key);
    return key;
}

void ModelConsole::ReadLine(unsigned char* buffer) {
    const int capacity = buffer[0];
    int count = 0;
    for (;;) {
        std::uint8_t key = NextKeyByte();
        if (key == kEnter) break;
        bool erase = key == kBackspace;
        if (key == 0) {
            erase = NextKeyByte() == kScanLeft;
            if (!erase) continue;  // other extended keys are ignored
        }
        if (erase) {
            if (count > 0) {
                --count;
                screen_.StepBack();
                screen_.Put(' ');
                screen_.StepBack();
            }
            continue;
        }
        // Control characters have no place in a line of text: not taken.
        if (key < 0x20 || key == 0x7F) continue;
        if (count < capacity - 1) {
            buffer[2 + count] = key;
            ++count;
            screen_.Put(key);
        }
    }
    buffer[1] = static_cast<unsigned char>(count);
    buffer[2 + count] = 0;
}

void ModelConsole::SetCursorShape(CursorShape shape) {
    shape_ = shape;
    cursorVisible_ = true;
}

}  // namespace tintlab
