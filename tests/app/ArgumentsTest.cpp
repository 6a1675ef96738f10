/*
 * Checks how the command line becomes a colour set, from single numerals up to whole argument
 * vectors. Numerals are converted under both target profiles, so one build tests the 32-bit and
 * the 16-bit results. The vector tests start from a copy of the built-in colours, let
 * ExamineArguments change it in place, and compare the returned form with what the set holds
 * afterwards. Examine builds their vectors from guarded texts; only the empty vector is passed
 * directly.
 */
#include "app/Arguments.h"

#include <gtest/gtest.h>

#include "tests/colours/SlotText.h"
#include "tests/support/GuardedText.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace tintlab {
namespace {

// A numeral is optional whitespace, one optional sign and digits; the first other character ends
// it, and no digits give 0. The value wraps at the target's width: 70000 - 65536 = 4464 on DOS,
// and 99999999999 less 23 times 4294967296 is 1215752191 on OS/2, whose low 16 bits are the 59391
// of DOS. Negative values wrap too, so -65536 is 4294901760 on OS/2 and 0 on DOS.
TEST(ConvertNumber, ReadsADecimalIntegerAtEachTargetsWidth) {
    const struct {
        const char* text;
        std::uint32_t os2;
        std::uint32_t dos;
    } cases[] = {
        {"0", 0, 0},
        {"112", 112, 112},
        {"300", 300, 300},
        {"+5", 5, 5},
        {"-1", 4294967295u, 65535},
        {"-65536", 4294901760u, 0},
        {"12abc", 12, 12},
        {"7 8", 7, 7},
        {"abc", 0, 0},
        {"0x1F", 0, 0},
        {"", 0, 0},
        {"-", 0, 0},
        {"+-5", 0, 0},
        {"- 5", 0, 0},
        {"65535", 65535, 65535},
        {"65536", 65536, 0},
        {"70000", 70000, 4464},
        {"4294967295", 4294967295u, 65535},
        {"4294967296", 0, 0},
        {"4294967297", 1, 1},
        {"99999999999", 1215752191u, 59391},
        {" \t 42", 42, 42},
        {" -1", 4294967295u, 65535},
        // Line feeds, vertical tabs, form feeds and carriage returns are
        // whitespace on DOS only; on OS/2 they stop the number before it starts.
        {"\n42", 0, 42},
        {"\r\v\f7", 0, 7},
        {" \n 9", 0, 9},
    };
    for (const auto& c : cases) {
        const GuardedText text(c.text);
        EXPECT_EQ(ConvertNumber(text.c_str(), kOs2Profile), c.os2) << '"' << c.text << "\" on OS/2";
        EXPECT_EQ(ConvertNumber(text.c_str(), kDosProfile), c.dos) << '"' << c.text << "\" on DOS";
    }
}

// The variant and the slots are what the set must hold after the call. The slots are spelled out
// to all twelve, even for a layout with fewer, so a write beyond the numbers given shows up.
struct FormCase {
    const char* name;
    std::vector<std::string> args;  // after the program's name
    ArgumentForm form;
    LayoutVariant variant;
    const char* slots;
};

// Each argument ends right before memory that cannot be read: a read past
// its end (an empty argument shows it best) faults in every build.
ArgumentForm Examine(const std::vector<std::string>& args, ColourSet& set, const TargetProfile& profile) {
    // These own the memory that argv points into, so they must live until ExamineArguments has
    // returned. Held by pointer, they stay where they are when the vector grows.
    std::vector<std::unique_ptr<GuardedText>> guarded;
    std::vector<const char*> argv{"tintlab"};
    for (const std::string& a : args) {
        guarded.push_back(std::make_unique<GuardedText>(a));
        argv.push_back(guarded.back()->c_str());
    }
    // The vector ends in a null pointer as main's does, and the count leaves it out: one argument
    // makes three entries and a count of 2.
    argv.push_back(nullptr);
    return ExamineArguments(static_cast<int>(argv.size() - 1), argv.data(), set, profile);
}

constexpr const char* kBuiltInSlots = "112 9 10 11 14 12 48 7 7 7 7 7";

// The count decides first. One argument is a help request if it holds a question mark anywhere,
// else a switch or a path, so a lone 112 is a path. Eight, ten and twelve arguments are numbers
// for Bt260, XeR1 and XeR5, and the other counts tried leave the set alone. Hence "?" and "/XE5"
// among eight arguments are just numerals without digits and give 0.
TEST(ExamineArguments, ChoosesTheFormByCountAndOrder) {
    using A = ArgumentForm;
    using V = LayoutVariant;
    // clang-format off
    const FormCase cases[] = {
        {"none", {}, A::None, V::Bt260, kBuiltInSlots},
        {"a lone question mark", {"?"}, A::Help, V::Bt260, kBuiltInSlots},
        {"hyphen question mark", {"-?"}, A::Help, V::Bt260, kBuiltInSlots},
        {"slash question mark", {"/?"}, A::Help, V::Bt260, kBuiltInSlots},
        {"a switch with a question mark", {"/XE1?"}, A::Help, V::Bt260, kBuiltInSlots},
        {"a question mark inside", {"bink?ley.cfg"}, A::Help, V::Bt260, kBuiltInSlots},
        {"/XE1", {"/XE1"}, A::XeR1Switch, V::XeR1, kBuiltInSlots},
        {"/xe1", {"/xe1"}, A::XeR1Switch, V::XeR1, kBuiltInSlots},
        {"/xE1", {"/xE1"}, A::XeR1Switch, V::XeR1, kBuiltInSlots},
        {"/XE5", {"/XE5"}, A::XeR5Switch, V::XeR5, kBuiltInSlots},
        {"/xe5", {"/xe5"}, A::XeR5Switch, V::XeR5, kBuiltInSlots},
        {"/XE2 is a path", {"/XE2"}, A::ConfigFile, V::Bt260, kBuiltInSlots},
        {"/XE10 is a path", {"/XE10"}, A::ConfigFile, V::Bt260, kBuiltInSlots},
        {"XE1 without the slash is a path", {"XE1"}, A::ConfigFile, V::Bt260, kBuiltInSlots},
        {"-XE1 is a path", {"-XE1"}, A::ConfigFile, V::Bt260, kBuiltInSlots},
        {"a drive and a directory", {"C:\\BINK\\BINKLEY.CFG"}, A::ConfigFile, V::Bt260, kBuiltInSlots},
        {"a single number is a path", {"112"}, A::ConfigFile, V::Bt260, kBuiltInSlots},
        {"an empty argument is a path", {""}, A::ConfigFile, V::Bt260, kBuiltInSlots},
        {"an empty first number", {"", "9", "10", "11", "14", "12", "48", "7"}, A::Numbers, V::Bt260,
         "0 9 10 11 14 12 48 7 7 7 7 7"},
        {"empty numbers", {"", "", "", "", "", "", "", "", "", "", "", ""}, A::Numbers, V::XeR5,
         "0 0 0 0 0 0 0 0 0 0 0 0"},
        {"eight built-in numbers", {"112", "9", "10", "11", "14", "12", "48", "7"}, A::Numbers, V::Bt260,
         kBuiltInSlots},
        {"eight numbers", {"1", "2", "3", "4", "5", "6", "7", "8"}, A::Numbers, V::Bt260,
         "1 2 3 4 5 6 7 8 7 7 7 7"},
        {"ten numbers", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, A::Numbers, V::XeR1,
         "1 2 3 4 5 6 7 8 9 10 7 7"},
        {"twelve numbers", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}, A::Numbers, V::XeR5,
         "1 2 3 4 5 6 7 8 9 10 11 12"},
        {"bad numerals", {"abc", "0x1F", "12abc", "+5", "300", "", "?", "/XE5"}, A::Numbers, V::Bt260,
         "0 0 12 5 300 0 0 0 7 7 7 7"},
        {"two", {"?", "?"}, A::Ignored, V::Bt260, kBuiltInSlots},
        {"two switches", {"/XE1", "/XE5"}, A::Ignored, V::Bt260, kBuiltInSlots},
        {"seven", {"1", "2", "3", "4", "5", "6", "7"}, A::Ignored, V::Bt260, kBuiltInSlots},
        {"nine", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, A::Ignored, V::Bt260, kBuiltInSlots},
        {"eleven", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}, A::Ignored, V::Bt260,
         kBuiltInSlots},
        {"thirteen", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}, A::Ignored, V::Bt260,
         kBuiltInSlots},
    };
    // clang-format on
    for (const TargetProfile* profile : {&kOs2Profile, &kDosProfile}) {
        for (const auto& c : cases) {
            // Each case needs a fresh copy: a variant or slot left by the case before would make
            // an ignored command line look as if it had changed the set.
            ColourSet set = kBuiltInColours;
            EXPECT_EQ(Examine(c.args, set, *profile), c.form) << c.name << " on " << profile->programName;
            EXPECT_EQ(set.variant, c.variant) << c.name << " on " << profile->programName;
            EXPECT_EQ(AllSlots(set), c.slots) << c.name << " on " << profile->programName;
        }
    }
}

// The first half states its values through Slot, so they follow that type's width in the build.
// The DOS half can use plain numbers, since that profile wraps at 16 bits.
TEST(ExamineArguments, ANegativeNumberIsStoredAsTheSlotsLargestValue) {
    const std::vector<std::string> args{"-1", "9", "10", "11", "14", "12", "48", "7", "70000", "7"};
    ColourSet set = kBuiltInColours;
    ASSERT_EQ(Examine(args, set, kTargetProfile), ArgumentForm::Numbers);
    EXPECT_EQ(set.slots[0], std::numeric_limits<Slot>::max());
    EXPECT_EQ(set.slots[8], static_cast<Slot>(70000));
    EXPECT_EQ(set.variant, LayoutVariant::XeR1);

    ColourSet dos = kBuiltInColours;
    Examine(args, dos, kDosProfile);
    EXPECT_EQ(dos.slots[0], 65535u);
    EXPECT_EQ(dos.slots[8], 4464u);
}

// With a count of 0 there is not even a program name, and argv[0] is null, so it must not be read
// as text.
TEST(ExamineArguments, AnEmptyVectorIsNoArguments) {
    ColourSet set = kBuiltInColours;
    const char* argv[] = {nullptr};
    EXPECT_EQ(ExamineArguments(0, argv, set, kTargetProfile), ArgumentForm::None);
    EXPECT_EQ(set.variant, LayoutVariant::Bt260);
}

TEST(ExamineArguments, ArgumentsOfAnyLengthAndBytes) {
    // Every byte as a single argument: only "?" asks for help; the rest are paths.
    for (int byte = 1; byte < 256; ++byte) {
        // Zero is not among the bytes, since it would end the text and leave an empty argument.
        // Digits and blanks are paths here too.
        const std::string arg(1, static_cast<char>(byte));
        ColourSet set = kBuiltInColours;
        const ArgumentForm form = Examine({arg}, set, kTargetProfile);
        EXPECT_EQ(form, byte == '?' ? ArgumentForm::Help : ArgumentForm::ConfigFile) << byte;
        EXPECT_EQ(AllSlots(set), "112 9 10 11 14 12 48 7 7 7 7 7") << byte;
    }
    // A megabyte of digits wraps like any long numeral; high bytes and
    // escapes end a number like any other non-digit.
    const std::string digits(1 << 20, '9');
    // This text begins with byte 1, neither a digit nor whitespace, so it reads as 0, and behind a
    // 7 it leaves 7. It also holds a question mark, which asks for nothing among eight arguments.
    std::string bytes;
    for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
    const std::vector<std::string> args = {digits, "7" + bytes, bytes, "\x1b[2J", "\xff", "12\xc3\xa9", "-", "+"};
    for (const TargetProfile* profile : {&kOs2Profile, &kDosProfile}) {
        ColourSet set = kBuiltInColours;
        EXPECT_EQ(Examine(args, set, *profile), ArgumentForm::Numbers);
        // The wrapped value differs between the profiles, so the first slot is compared with
        // ConvertNumber's own result; the next check cuts the list at its first space to leave
        // that slot out.
        EXPECT_EQ(set.slots[0], static_cast<Slot>(ConvertNumber(digits.c_str(), *profile)));
        EXPECT_EQ(AllSlots(set).substr(AllSlots(set).find(' ')), " 7 0 0 0 12 0 0 7 7 7 7")
            << profile->programName;
    }
}

}  // namespace
}  // namespace tintlab
