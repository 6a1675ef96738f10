// All twelve slots of a set as one line of numbers, whatever the variant,
// so that a test sees what was kept as well as what was stored.
#pragma once

#include <string>

#include "colours/ColourSet.h"

namespace tintlab {

inline std::string AllSlots(const ColourSet& set) {
    std::string text;
    for (Slot s : set.slots) {
        if (!text.empty()) text += ' ';
        text += std::to_string(s);
    }
    return text;
}

}  // namespace tintlab
