// The colour editor's cases that every program is run through: a release's
// picture in given colours, the paging keys that reach one work area, and
// a colour key that recolours it.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "Fixtures.h"

namespace tintlab::e2e {

struct EditorCase {
    const char* label;
    std::vector<std::string> args;
    const char* layout;
    std::vector<unsigned> slots;
    // Paging keys to reach the work area, then one colour key.
    std::vector<EmulatorKey> paging;
    EmulatorKey colourKey;
    int slot;
    unsigned newValue;
};

inline void PrintTo(const EditorCase& c, std::ostream* out) { *out << c.label; }

inline std::vector<EmulatorKey> Keys(std::size_t count, EmulatorKey key) {
    return std::vector<EmulatorKey>(count, key);
}

// clang-format off
inline const EditorCase kEditorCases[] = {
    {"Xe1", {"/XE1"}, "xer1", kBuiltIn, {}, EmulatorKey::Right, 1, 113},
    {"Xe5", {"/xe5"}, "xer5", kBuiltIn, Keys(10, EmulatorKey::PageDown), EmulatorKey::Down, 11, 0x17},
    {"Eight", Numbers(8), "bt260", DistinctThenBuiltIn(8), Keys(6, EmulatorKey::PageDown), EmulatorKey::Up, 7, 0x60},
    {"Ten", Numbers(10), "xer1", DistinctThenBuiltIn(10), {EmulatorKey::PageUp}, EmulatorKey::Down, 10, 0x71},
    {"Twelve", Numbers(12), "xer5", DistinctThenBuiltIn(12), {EmulatorKey::PageUp}, EmulatorKey::Up, 12, 0xBE},
};
// clang-format on

// The work area that a paging key leads to from another, of count: Page Down
// the next, Page Up the one before, round at either end.
inline int SlotAfter(int slot, EmulatorKey key, int count) {
    if (key == EmulatorKey::PageDown) return slot % count + 1;
    return slot == 1 ? count : slot - 1;
}

}  // namespace tintlab::e2e
