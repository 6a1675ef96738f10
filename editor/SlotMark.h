// The character by which the slot maps (tests/fixtures/layouts/*.slots)
// name the slot of a cell: 1-9, then A, B, C for slots 10-12. The select
// steps of the layout tables name it too, so that a reader holding a map
// finds the step for any cell.
#pragma once

namespace tintlab {

// '?' for a number that is no slot.
constexpr char SlotMark(int slot) { return slot >= 1 && slot <= 12 ? "?123456789ABC"[slot] : '?'; }

// The slot (1-12) that a mark names; 0 for any other character.
constexpr int SlotOfMark(char mark) {
    for (int slot = 1; slot <= 12; ++slot) {
        if (SlotMark(slot) == mark) return slot;
    }
    return 0;
}

}  // namespace tintlab
