// tintlab-picture: the editor's start screen for the given colours, as ANSI
// art, SVG or PNG. The colour arguments are the editors' own, read by the
// same code; --dos reads them with the DOS program's rules (16-bit slots)
// and shows bit 7 as the DOS display does.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/Arguments.h"
#include "base/EscapedText.h"
#include "colours/ConfigFile.h"
#include "colours/Statement.h"
#include "generated/Version.h"
#include "picture/Picture.h"

#if defined(_WIN32)
#include "base/Utf8Arguments.h"
#endif

#ifndef TINTLAB_PICTURE_FONT
#define TINTLAB_PICTURE_FONT "/usr/share/consolefonts/default8x16.psf.gz"
#endif

namespace {

constexpr const char* kProgram = "tintlab-picture";

constexpr const char* kUsage =
    "Usage: tintlab-picture [--os2|--dos] [--format ans|svg|png] --output FILE [ARGUMENTS...]\n"
    "Writes the start screen of tintlab-os2 (or tintlab-dos) for ARGUMENTS, which are\n"
    "theirs: nothing, /XE1, /XE5, 8, 10 or 12 colour numbers, or a configuration file.\n"
    "The format comes from FILE's extension unless given; FILE - is standard output.\n";

std::string Shown(const char* text) {
    char shown[tintlab::kEscapedTextSize];
    tintlab::EscapeText(text, shown, sizeof shown);
    return shown;
}

int Fail(const std::string& reason) {
    std::fprintf(stderr, "%s: %s\n", kProgram, reason.c_str());
    return 1;
}

// The date of the SAUCE record: SOURCE_DATE_EPOCH where it is set, so that
// the same colours make the same file, otherwise today.
std::int64_t PictureTime() {
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
        char* end = nullptr;
        const long long seconds = std::strtoll(epoch, &end, 10);
        if (*end == '\0') return seconds;
    }
    return static_cast<std::int64_t>(std::time(nullptr));
}

int RunPicture(int argc, char** argv) {
    using namespace tintlab;
    PictureRequest request;
    const std::string problem = ReadPictureOptions(argc, argv, request);
    if (!problem.empty()) return Fail(Shown(problem.c_str()) + " (--help shows the usage)");
    const TargetProfile& profile = *request.profile;

    // The editor's arguments, behind a stand-in for the program's name.
    std::vector<const char*> arguments{kProgram};
    for (int k = request.firstArgument; k < argc; ++k) arguments.push_back(argv[k]);
    ColourSet colours = kBuiltInColours;
    const ArgumentForm form =
        request.help ? ArgumentForm::Help
                     : ExamineArguments(static_cast<int>(arguments.size()), arguments.data(), colours, profile);
    if (form == ArgumentForm::Help) {
        const bool written = std::fputs(kUsage, stdout) >= 0 && std::fflush(stdout) == 0;
        return written ? 0 : Fail("cannot write the usage text");
    }
    if (form == ArgumentForm::ConfigFile) {
        const ConfigReading reading = ReadConfigFile(arguments[1], colours);
        if (!reading.readable) {
            return Fail("cannot read configuration file \"" + Shown(arguments[1]) +
                        "\": " + std::strerror(reading.error));
        }
        // The colours came from there: a picture written over it would lose them.
        if (std::strcmp(request.output, "-") != 0 && SameFile(arguments[1], request.output)) {
            return Fail("will not write the picture over the configuration file \"" + Shown(arguments[1]) + "\"");
        }
    }
    // The slots hold the values at the profile's width, as its program's do.
    for (auto& slot : colours.slots) slot &= profile.slotMask;

    Screen screen(profile);
    if (!DrawStartScreen(colours, profile, screen)) return Fail("the editor did not end on Esc");
    const std::string title = PictureTitle(colours);

    std::string bytes;
    switch (request.format) {
    case PictureFormat::Ansi:
        bytes = AnsiArt(screen, profile.bit7, SauceTitle(colours), FormatStatement(colours).text,
                        SauceDateOf(PictureTime()));
        break;
    case PictureFormat::Svg: bytes = SvgPicture(screen, profile.bit7, title); break;
    case PictureFormat::Png: {
        if (!CanWritePng()) return Fail("this build cannot write PNG pictures");
        BitmapFont font;
        if (const std::string reason = ReadFontFile(TINTLAB_PICTURE_FONT, font); !reason.empty()) {
            return Fail("cannot read the font \"" TINTLAB_PICTURE_FONT "\": " + reason);
        }
        if (const std::string reason = PngPicture(screen, profile.bit7, font, bytes); !reason.empty()) {
            return Fail("cannot make the PNG picture: " + reason);
        }
        break;
    }
    }
    if (const std::string reason = WritePictureFile(request.output, bytes, request.format == PictureFormat::Png);
        !reason.empty()) {
        const bool toStandardOutput = std::strcmp(request.output, "-") == 0;
        return Fail((toStandardOutput ? std::string("cannot write to standard output")
                                      : "cannot write \"" + Shown(request.output) + "\"") +
                    ": " + reason);
    }
    return 0;
}

}  // namespace

#if defined(_WIN32)
int wmain(int argc, wchar_t** wideArgv) {
    tintlab::Utf8Arguments arguments(argc, wideArgv);
    return RunPicture(argc, arguments.Argv());
}
#else
int main(int argc, char** argv) { return RunPicture(argc, argv); }
#endif
