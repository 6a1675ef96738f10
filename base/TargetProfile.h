// The target profile: every difference between tintlab-os2 and tintlab-dos.
//
// The two programs are built from the same sources; the build defines
// TINTLAB_TARGET_OS2 or TINTLAB_TARGET_DOS, and this header is the only
// place that looks at it.
#pragma once

#include <cstdint>
#include <limits>

namespace tintlab {

enum class Target { Os2, Dos };

// What attribute bit 7 shows: a bright background (the OS/2 console) or
// blinking text over the background without bit 7 (a DOS display's default).
enum class Bit7 { BrightBackground, Blink };

struct TargetProfile {
    Target target;
    const char* programName;
    // What texts end their lines with on this console.
    const char* lineBreak;
    // True where a line feed alone also returns to column 1 (OS/2); on DOS a
    // line feed goes one row down in the same column and CR returns.
    bool lineFeedReturns;
    // The whitespace that the conversion of command-line numbers skips.
    const char* numberWhitespace;
    // The bits that a colour slot holds: all 32 on OS/2, the low 16 on DOS.
    std::uint32_t slotMask;
    // True where ClearScreen also puts the write position at (1,1).
    bool clearHomes;
    // True where the editor reads the cursor shape on entry and sets it back
    // on exit; otherwise it sets the normal underline cursor on exit.
    bool keepsCursorShape;
    // The attribute that GetAttribute reports right after InitConsole.
    std::uint8_t startAttribute;
    Bit7 bit7;
};

inline constexpr TargetProfile kOs2Profile{
    Target::Os2, "tintlab-os2", "\n", true, " \t", 0xFFFFFFFFu, false, true, 0x07, Bit7::BrightBackground,
};

inline constexpr TargetProfile kDosProfile{
    Target::Dos, "tintlab-dos", "\n\r", false, " \t\n\v\f\r", 0xFFFFu, true, false, 0x07, Bit7::Blink,
};

#if defined(TINTLAB_TARGET_OS2) && !defined(TINTLAB_TARGET_DOS)
// A colour slot: the platform's natural unsigned integer.
using Slot = std::uint32_t;
inline constexpr const TargetProfile& kTargetProfile = kOs2Profile;
#elif defined(TINTLAB_TARGET_DOS) && !defined(TINTLAB_TARGET_OS2)
using Slot = std::uint16_t;
inline constexpr const TargetProfile& kTargetProfile = kDosProfile;
#else
#error "define exactly one of TINTLAB_TARGET_OS2 and TINTLAB_TARGET_DOS"
#endif
static_assert(kTargetProfile.slotMask == std::numeric_limits<Slot>::max(),
              "the slot type holds the profile's bits");

}  // namespace tintlab
