// The conversion of command-line numbers on arbitrary bytes, checked against
// strtoll where that is defined, and the argument forms on the same bytes
// cut into arguments at each NUL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/Arguments.h"

namespace {

using namespace tintlab;

// strtoll skips exactly the DOS build's whitespace; it is exact while the
// numeral has at most 18 digits.
void CheckAgainstStrtoll(const char* text) {
    const char* p = text;
    while (*p != '\0' && std::strchr(kDosProfile.numberWhitespace, *p) != nullptr) ++p;
    if (*p == '+' || *p == '-') ++p;
    std::size_t digits = 0;
    while (p[digits] >= '0' && p[digits] <= '9') ++digits;
    if (digits > 18) return;
    const auto expected = static_cast<std::uint64_t>(std::strtoll(text, nullptr, 10));
    if (ConvertNumber(text, kDosProfile) != (expected & 0xFFFFu)) std::abort();
    // Where no DOS-only whitespace leads, OS/2 reads the same numeral in full.
    if (std::strspn(text, kOs2Profile.numberWhitespace) == std::strspn(text, kDosProfile.numberWhitespace) &&
        ConvertNumber(text, kOs2Profile) != (expected & 0xFFFFFFFFu)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckAgainstStrtoll(bytes.c_str());
    if (ConvertNumber(bytes.c_str(), kDosProfile) > 0xFFFFu) std::abort();

    // Arguments: the pieces between NUL bytes, at most fourteen of them.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (pieces.size() < 14) {
        const std::size_t end = bytes.find('\0', start);
        pieces.push_back(bytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::vector<const char*> argv{"tintlab"};
    for (const std::string& p : pieces) argv.push_back(p.c_str());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size() - 1);

    for (const TargetProfile* profile : {&kOs2Profile, &kDosProfile}) {
        ColourSet set = kBuiltInColours;
        const ArgumentForm form = ExamineArguments(argc, argv.data(), set, *profile);
        const int count = argc - 1;
        const bool numbers = count == 8 || count == 10 || count == 12;
        if ((form == ArgumentForm::Numbers) != numbers) std::abort();
        if (numbers && ValueCount(set.variant) != static_cast<unsigned>(count)) std::abort();
        if (form == ArgumentForm::Help && std::strchr(argv[1], '?') == nullptr) std::abort();
        if (!numbers && form != ArgumentForm::XeR1Switch && form != ArgumentForm::XeR5Switch &&
            (set.slots != kBuiltInColours.slots || set.variant != LayoutVariant::Bt260)) {
            std::abort();
        }
    }
    return 0;
}
