// The colour set: the twelve attributes of the Colors statement, in its
// order, and the release of the mailer that they are meant for.
#pragma once

#include <array>
#include <cstddef>

#include "console/Platform.h"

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

// The keyword by which the usage text names each slot, indexed by slot - 1.
inline constexpr std::array<const char*, kSlotCount> kKeywords{
    "brdr", "set", "tday", "pndg", "actvty", "trnsfr", "rev", "popwin", "btext", "wbrdr", "msent", "mrecv",
};

// How many values the statement of a variant holds: 8, 10 or 12.
constexpr unsigned ValueCount(LayoutVariant variant) {
    switch (variant) {
    case LayoutVariant::XeR1: return 10;
    case LayoutVariant::XeR5: return 12;
    default: return 8;
    }
}

}  // namespace tintlab
