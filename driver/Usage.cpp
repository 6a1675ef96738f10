/*
 * Keeps the help text as a constant table and prints it in order, taking the line break string
 * from the profile passed in.
 */
#include "driver/Usage.h"

#include <array>

#include "console/Console.h"
#include "driver/Version.h"

namespace tintlab {

namespace {

struct UsageLine {
    const char* text;
    int breaks;  // line breaks behind the text; two leave an empty line
};

// The size must match the entries: one more does not compile, one fewer leaves a last line with a
// null text. The breaks add up to ten, which gives eleven rows, two of them empty.
constexpr std::array<UsageLine, 9> kUsage{{
    {"Colour configuration program for BinkleyTerm 2.60, version " TINTLAB_VERSION, 1},
    {"Copyright (C) 2026 the TintLab authors", 2},
    {"  TINTLAB [brdr set tday pndg actvty trnsfr rev popwin [btext wbrdr", 1},
    {"           [msent mrecv]]]", 1},
    {"  TINTLAB [[drive:][path]binkley.cfg|/XE1|/XE5]", 2},
    {"brdr set tday pndg...       Colours as specified in Binkley.Cfg", 1},
    {"[drive:][path]binkley.cfg   File to read configuration from", 1},
    {"/XE1                        Define colours for the XE-R1 version", 1},
    {"/XE5                        Define colours for the XE-R5 version", 0},
}};

}  // namespace

void WriteUsage(const PlatformProfile& profile) {
    for (const UsageLine& line : kUsage) {
        WriteText(line.text);
        // With breaks at 0 the loop writes nothing, which keeps the cursor on the last line.
        for (int i = 0; i < line.breaks; ++i) WriteText(profile.lineBreak);
    }
}

}  // namespace tintlab
