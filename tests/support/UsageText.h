// The usage text as the screen shows it, row by row, for the tests of the
// run and of the built programs.
#pragma once

#include <array>

namespace tintlab {

inline constexpr std::array<const char*, 11> kUsageRows = {
    "Colour configuration program for BinkleyTerm 2.60, version 1.03",
    "Copyright (C) 2026 the TintLab authors",
    "",
    "  TINTLAB [brdr set tday pndg actvty trnsfr rev popwin [btext wbrdr",
    "           [msent mrecv]]]",
    "  TINTLAB [[drive:][path]binkley.cfg|/XE1|/XE5]",
    "",
    "brdr set tday pndg...       Colours as specified in Binkley.Cfg",
    "[drive:][path]binkley.cfg   File to read configuration from",
    "/XE1                        Define colours for the XE-R1 version",
    "/XE5                        Define colours for the XE-R5 version",
};

}  // namespace tintlab
