// The command line: its forms, and the conversion of colour numbers given on it.
#pragma once

#include <cstdint>

#include "base/TargetProfile.h"
#include "colours/ColourSet.h"

namespace tintlab {

// A decimal integer as the command line gives it: leading whitespace (the
// profile's set), one optional sign, digits up to the first non-digit; no
// digits give 0. Wraps past 32 bits and gives the value at the profile's
// slot width: all 32 bits on OS/2, the low 16 bits on DOS.
std::uint32_t ConvertNumber(const char* text, const TargetProfile& profile);

enum class ArgumentForm {
    None,        // no arguments: built-in colours
    Help,        // one argument holding "?": the usage text, nothing else
    XeR1Switch,  // "/XE1" in any case: built-in colours, XeR1
    XeR5Switch,  // "/XE5" in any case: built-in colours, XeR5
    ConfigFile,  // any other single argument: the path of a configuration file
    Numbers,     // 8, 10 or 12 colour numbers
    Ignored,     // any other count: built-in colours, without a message
};

// Examines argv[1] to argv[argc - 1] (argv[0] is never looked at). Switches
// and colour numbers are stored into the set here; for ConfigFile the path
// is argv[1], for Help nothing has been changed.
ArgumentForm ExamineArguments(int argc, const char* const* argv, ColourSet& colours, const TargetProfile& profile);

}  // namespace tintlab
