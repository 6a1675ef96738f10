/*
 * Turns a command line into a picture request, draws the editor's first screen in memory, and
 * supplies the titles and the date that go with a picture. Options are read up to the first editor
 * argument, and the output name decides the format only where none was given. The screen comes
 * from running the real editor on a console that answers each key request with Esc. The functions
 * share no changing state; results go back through return values and reference parameters.
 */
#include "picture/Picture.h"

#include <cstring>

#include "colours/Statement.h"
#include "console/Console.h"
#include "console/ScreenConsole.h"
#include "editor/Editor.h"

namespace tintlab {

namespace {

constexpr std::uint8_t kEsc = 27;

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A format's name, in any case, as the extensions are taken.
bool FormatFromWord(std::string_view given, PictureFormat& format) {
    // Works on a copy and folds only A to Z, so the result does not depend on the locale: "PNG"
    // and "Png" both match "png". The format is left alone when no name matches.
    std::string word(given);
    for (char& c : word) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (word == "ans")
        format = PictureFormat::Ansi;
    else if (word == "svg")
        format = PictureFormat::Svg;
    else if (word == "png")
        format = PictureFormat::Png;
    else
        return false;
    return true;
}

// The value of "--name VALUE" or "--name=VALUE"; null where it is missing.
const char* OptionValue(int argc, const char* const* argv, int& k, const char* name) {
    const std::size_t length = std::strlen(name);
    // The caller has checked that the name is followed by '=' or the end of the argument.
    // "--format=png" gives "png" and leaves k alone; "--format=" gives an empty text, not null.
    if (argv[k][length] == '=') return argv[k] + length + 1;
    if (k + 1 >= argc) return nullptr;
    // Moves k onto the value, so that the caller's loop steps past it and does not read it as an
    // option.
    return argv[++k];
}

}  // namespace

std::string ReadPictureOptions(int argc, const char* const* argv, PictureRequest& request) {
    int k = 1;
    for (; k < argc; ++k) {
        const char* arg = argv[k];
        // Accepts the bare name or the name with '=', so "--format" and "--format=svg" match but
        // "--formats" does not and ends as an unknown option.
        const auto is = [arg](const char* name) {
            const std::size_t length = std::strlen(name);
            return std::strncmp(arg, name, length) == 0 && (arg[length] == '\0' || arg[length] == '=');
        };
        if (std::strcmp(arg, "--") == 0) {
            // Steps over "--" itself, so that the editor's arguments begin after it.
            ++k;
            break;
        }
        if (std::strcmp(arg, "--os2") == 0) {
            request.profile = &kOs2Profile;
        } else if (std::strcmp(arg, "--dos") == 0) {
            request.profile = &kDosProfile;
        } else if (std::strcmp(arg, "--help") == 0) {
            // Reading goes on after --help, so a bad option behind it is still reported.
            request.help = true;
        } else if (is("--format")) {
            const char* value = OptionValue(argc, argv, k, "--format");
            if (value == nullptr) return "--format needs a value: ans, svg or png";
            if (!FormatFromWord(value, request.format)) {
                return std::string("unknown format \"") + value + "\" (ans, svg or png)";
            }
            request.formatGiven = true;
        } else if (is("--output")) {
            const char* value = OptionValue(argc, argv, k, "--output");
            if (value == nullptr || *value == '\0') return "--output needs a file name (- for standard output)";
            request.output = value;
        } else if (StartsWith(arg, "--")) {
            return std::string("unknown option \"") + arg + "\" (-- ends the options)";
        } else {
            break;
        }
    }
    request.firstArgument = k;
    // The editors' own request for the usage: one argument holding "?".
    if (argc - k == 1 && std::strchr(argv[k], '?') != nullptr) request.help = true;
    if (request.help) return "";
    // Must come before the format is taken from the name, which needs a non-null pointer.
    if (request.output == nullptr) return "no output file given (--output FILE, - for standard output)";
    // "-" has no extension, so standard output needs --format.
    if (!request.formatGiven && !FormatFromName(request.output, request.format)) {
        return std::string("cannot tell the format from the name \"") + request.output +
               "\" (give --format ans, svg or png)";
    }
    return "";
}

bool FormatFromName(std::string_view name, PictureFormat& format) {
    const std::size_t dot = name.rfind('.');
    // A dot before a later '/' belongs to a directory: "v1.2/screen" has no extension.
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) return false;
    return FormatFromWord(name.substr(dot + 1), format);
}

namespace {

// The console that a picture is drawn on: the screen model, with Esc as
// every key, so that the editor draws its start screen and ends at once.
class StillConsole final : public ScreenConsole {
public:
    explicit StillConsole(const TargetProfile& profile) : ScreenConsole(profile) {}
    int KeysRead() const { return keysRead_; }

protected:
    std::uint8_t NextKeyByte() override {
        ++keysRead_;
        return kEsc;
    }

private:
    int keysRead_ = 0;
};

}  // namespace

bool DrawStartScreen(const ColourSet& colours, const TargetProfile& profile, Screen& screen) {
    StillConsole console(profile);
    // The editor gets a copy, so the caller's colours stay as they are.
    ColourSet edited = colours;
    EditColours(console, edited);
    screen = console.View();
    // Exactly one key read means that the first Esc ended the editor. The screen is filled in
    // whatever the result.
    return console.KeysRead() == 1;
}

const char* LayoutName(LayoutVariant variant) {
    switch (variant) {
    case LayoutVariant::XeR1: return "BinkleyTerm XE-R1";
    case LayoutVariant::XeR5: return "BinkleyTerm XE-R5";
    default: return "BinkleyTerm 2.60";
    }
}

std::string PictureTitle(const ColourSet& colours) {
    bool builtIn = true;
    // Only the slots that this layout uses are compared; a difference beyond them still counts as
    // built-in.
    for (std::size_t k = 0; k < ValueCount(colours.variant); ++k) {
        builtIn = builtIn && colours.slots[k] == kBuiltInColours.slots[k];
    }
    std::string title = LayoutName(colours.variant);
    title += " layout in ";
    if (builtIn) {
        title += "the built-in colours";
    } else {
        title += "the colours ";
        title += FormatStatement(colours).text;
    }
    return title;
}

std::string SauceTitle(const ColourSet& colours) { return std::string(LayoutName(colours.variant)) + " colours"; }

SauceDate SauceDateOf(std::int64_t secondsSinceEpoch) {
    // Days to the civil date of the proleptic Gregorian calendar.
    std::int64_t days = secondsSinceEpoch / 86400;
    // Division rounds towards zero, so a time before 1970 needs one day less: -1 gives day -1, 31
    // December 1969, not day 0.
    if (secondsSinceEpoch % 86400 < 0) --days;
    // Counts from 1 March of year 0 instead of 1 January 1970. With years starting in March, the
    // leap day comes last and cannot shift the months before it.
    days += 719468;
    // An era is 400 years, 146097 days. For second 0, day 719468 gives era 4, day of era 135080,
    // year of era 369 and day of year 306.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0, and 153 is the length of five months from March. Day 306 gives
    // mp 10 and day 1, hence month 1.
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next calendar year: 369 + 1600 + 1 is 1970.
    std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    // Held to four digits, so that each part below is a single digit from 0 to 9.
    if (year < 0) year = 0;
    if (year > 9999) year = 9999;
    SauceDate date{};
    const std::int64_t parts[] = {year / 1000, year / 100 % 10, year / 10 % 10, year % 10,
                                  month / 10,  month % 10,      day / 10,       day % 10};
    for (std::size_t k = 0; k < date.size(); ++k) date[k] = static_cast<char>('0' + parts[k]);
    return date;
}

}  // namespace tintlab
