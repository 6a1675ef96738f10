// The colour set: the twelve attributes of the Colors statement, in its
// order, and the release of the mailer that they are meant for.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "base/CompileFault.h"
#include "base/TargetProfile.h"

namespace tintlab {

// Held at the slot's width: a variant from outside 0 to 2 can be represented
// (and is drawn as nothing).
enum class LayoutVariant : Slot { Bt260 = 0, XeR1 = 1, XeR5 = 2 };

inline constexpr std::size_t kSlotCount = 12;

struct ColourSet {
    std::array<Slot, kSlotCount> slots;  // slot k is slots[k - 1]
    LayoutVariant variant;
};

inline constexpr ColourSet kBuiltInColours{
    {112, 9, 10, 11, 14, 12, 48, 7, 7, 7, 7, 7},
    LayoutVariant::Bt260,
};

// The editor's name of each work area, indexed by slot - 1.
inline constexpr std::array<const char*, kSlotCount> kWorkAreaNames{
    "Border colour",
    "Current Settings window",
    "Today at a Glance window",
    "Pending Outbound Mail window",
    "Recent Activity window",
    "Transfer Status window",
    "Reverse video colour",
    "Pop-Up window colour",
    "Window border text",
    "Window border",
    "Sent modem data",
    "Received modem data",
};

// The keyword of each slot, indexed by slot - 1: the usage text lists them
// and the layout tables select a slot by its keyword.
inline constexpr std::array<std::string_view, kSlotCount> kKeywords{
    "brdr", "set", "tday", "pndg", "actvty", "trnsfr", "rev", "popwin", "btext", "wbrdr", "msent", "mrecv",
};

// The slot (1-12) of a keyword; while compiling, a keyword that is not in
// the table stops the build.
constexpr unsigned SlotOf(std::string_view keyword) {
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        if (kKeywords[k] == keyword) return static_cast<unsigned>(k + 1);
    }
    TINTLAB_COMPILE_FAULT("no slot has this keyword");
}

// How many values the statement of a variant holds: 8, 10 or 12.
constexpr unsigned ValueCount(LayoutVariant variant) {
    switch (variant) {
    case LayoutVariant::XeR1: return 10;
    case LayoutVariant::XeR5: return 12;
    default: return 8;
    }
}

}  // namespace tintlab
