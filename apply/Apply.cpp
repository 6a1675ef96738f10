/*
 * Copies the colour statement of one configuration file into another and leaves the rest of the
 * second as it was. RunApply turns the arguments into a Request, reads FROM into a ColourSet,
 * checks its values against the chosen profile and formats them as a statement. Only then is INTO
 * read whole and spliced in memory. The save comes last, so a failure before it leaves INTO
 * untouched. Results go to out and problems to err, with file names escaped before they are shown.
 */
#include "apply/Apply.h"

#include <cstring>
#include <string>

#include "app/StatementScreen.h"
#include "apply/Splice.h"
#include "apply/WholeFile.h"
#include "base/EscapedText.h"
#include "base/TargetProfile.h"
#include "colours/ConfigFile.h"
#include "colours/Statement.h"
#include "colours/save/SaveFile.h"

namespace tintlab {

namespace {

constexpr const char* kProgram = "tintlab-apply";

constexpr const char* kUsage =
    "Usage: tintlab-apply [--os2|--dos] [--force] FROM INTO\n"
    "Puts the Colors statement of FROM (a file that TintLab saved, or another\n"
    "Binkley.Cfg) into the configuration file INTO, in place of its first Colors\n"
    "line or at its end, and keeps every other byte of INTO; the old INTO is kept\n"
    "as INTO.bak. --os2 (the default) or --dos: the colour values of that program.\n"
    "--force: replace a Colors line that has another count of numbers.\n";

// The text is escaped into a fixed buffer, and the return copies it into a string, so nothing
// refers to the buffer afterwards.
std::string Shown(const char* text) {
    char shown[kEscapedTextSize];
    EscapeText(text, shown, sizeof shown);
    return shown;
}

std::string Shown(const std::string& text) {
    // A NUL in the text ends what is shown of it.
    return Shown(text.c_str());
}

int Fail(std::FILE* err, const std::string& reason) {
    std::fprintf(err, "%s: %s\n", kProgram, reason.c_str());
    return 1;
}

int BadUsage(std::FILE* err, const std::string& reason) {
    std::fprintf(err, "%s: %s\n%s", kProgram, reason.c_str(), kUsage);
    return 2;
}

// from and into point into argv and stay null when help is set, so help must be handled before
// they are used.
struct Request {
    const TargetProfile* profile = &kOs2Profile;
    bool force = false;
    bool help = false;
    const char* from = nullptr;
    const char* into = nullptr;
};

// The options, then exactly the two names; "--" ends the options. Empty,
// or what is wrong.
std::string ReadRequest(int argc, char** argv, Request& request) {
    // After the loop k is the index of the first name. For "--dos -- a b" argc is 5, "--" moves k
    // to 3, and argc - k gives the two names.
    int k = 1;
    for (; k < argc; ++k) {
        const char* a = argv[k];
        if (std::strcmp(a, "--") == 0) {
            ++k;
            break;
        }
        // A lone "-" counts as a name. The first name also ends the options, so "a --force b" is
        // refused as three names.
        if (a[0] != '-' || a[1] == '\0') break;
        if (std::strcmp(a, "--os2") == 0) {
            request.profile = &kOs2Profile;
        } else if (std::strcmp(a, "--dos") == 0) {
            request.profile = &kDosProfile;
        } else if (std::strcmp(a, "--force") == 0) {
            request.force = true;
        } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0 || std::strcmp(a, "-?") == 0) {
            // What follows the help option is not examined, so missing names do not matter here.
            request.help = true;
            return "";
        } else {
            return "unknown option \"" + Shown(a) + "\"";
        }
    }
    if (argc - k != 2) return argc - k < 2 ? "FROM and INTO must be given" : "more than FROM and INTO given";
    request.from = argv[k];
    request.into = argv[k + 1];
    if (request.from[0] == '\0' || request.into[0] == '\0') return "an empty file name";
    return "";
}

// The lines of a save that went wrong, each on err behind the program's name.
void SayLines(std::FILE* err, const char* name, const SaveReport& report) {
    const SaveLineSink sink = [](void* context, const char* line) {
        std::fprintf(static_cast<std::FILE*>(context), "%s: %s\n", kProgram, line);
    };
    DescribeSave(name, report, sink, err);
}

}  // namespace

int RunApply(int argc, char** argv, std::FILE* out, std::FILE* err) {
    Request request;
    if (const std::string problem = ReadRequest(argc, argv, request); !problem.empty()) {
        return BadUsage(err, problem);
    }
    if (request.help) {
        // fputs may only fill the stream's buffer, so a failed write may not show until fflush.
        const bool written = std::fputs(kUsage, out) >= 0 && std::fflush(out) == 0;
        return written ? 0 : Fail(err, "cannot write the usage text");
    }
    const TargetProfile& profile = *request.profile;

    // The statement, read from FROM as the editors read a configuration.
    ColourSet colours = kBuiltInColours;
    const ConfigReading reading = ReadConfigFile(request.from, colours);
    if (!reading.readable) {
        return Fail(err, "cannot read \"" + Shown(request.from) + "\": " + std::strerror(reading.error));
    }
    // colours started as the built-in set, so going on without an accepted statement could put
    // colours into INTO that FROM never held.
    if (!reading.accepted) return Fail(err, "\"" + Shown(request.from) + "\" has no Colors line");
    // The values at the program's width: one that it cannot hold would
    // come out of it as another.
    for (unsigned k = 0; k < ValueCount(colours.variant); ++k) {
        // A value passes the mask unchanged only if it fits. With a mask of 65535, 65537 would
        // come out as 1 and is refused.
        const Slot value = colours.slots[k];
        if ((value & profile.slotMask) != value) {
            return Fail(err, "\"" + Shown(request.from) + "\": " + std::to_string(value) + " (" +
                                 std::string(kKeywords[k]) + ") is above " + std::to_string(profile.slotMask) +
                                 ", the largest value of " + profile.programName + ", which would take it as " +
                                 std::to_string(value & profile.slotMask));
        }
    }
    const StatementText statement = FormatStatement(colours);

    std::string old;
    if (const std::string reason = ReadWholeFile(request.into, old); !reason.empty()) {
        return Fail(err, "cannot read \"" + Shown(request.into) + "\": " + reason);
    }
    const Splice splice = SpliceStatement(old, statement.text, request.force);
    const std::string where = Shown(request.into) + ", line " + std::to_string(splice.line) + ": ";
    switch (splice.outcome) {
    case SpliceOutcome::CountDiffers:
        return Fail(err, where + "its Colors line has " + std::to_string(splice.oldCount) +
                             " numbers, the new one " + std::to_string(splice.newCount) +
                             " (another release of the mailer?); --force replaces it all the same");
    // No save takes place here, so INTO is not rewritten and no backup is made.
    case SpliceOutcome::Unchanged:
        std::fprintf(out, "%s%s already; nothing changed\n", where.c_str(), statement.text);
        return std::fflush(out) == 0 ? 0 : Fail(err, "cannot write to standard output");
    case SpliceOutcome::Replaced:
    case SpliceOutcome::Added: break;
    }

    // The name exactly as given: the save would take "~/" in front as a
    // home directory, which the shell has already done where it should.
    const std::string name = request.into[0] == '~' ? std::string("./") + request.into : request.into;
    SaveReport report;
    // content points into splice.content, so splice must stay alive and unchanged until the save
    // returns.
    const SaveContent content{splice.content.data(), splice.content.size(), true, true};
    if (!SaveContentFile(name.c_str(), content, report)) {
        SayLines(err, name.c_str(), report);
        return 1;
    }
    // A save that worked can still leave its temporary file behind. That is told on err but does
    // not change the exit status.
    if (report.leftover[0] != '\0') SayLines(err, name.c_str(), report);
    if (splice.outcome == SpliceOutcome::Added) {
        std::fprintf(out, "%sadded %s\n", where.c_str(), statement.text);
    } else {
        std::fprintf(out, "%s%s -> %s\n", where.c_str(), Shown(splice.oldLine).c_str(), statement.text);
    }
    // INTO has already been saved here, so a status of 1 from this line does not mean that it was
    // left alone.
    return std::fflush(out) == 0 ? 0 : Fail(err, "cannot write to standard output");
}

}  // namespace tintlab
