#include "app/StatementScreen.h"

#include <cstdio>

#include "base/EscapedText.h"
#include "colours/Statement.h"
#include "colours/save/SaveFile.h"
#include "console/Console.h"

namespace tintlab {

namespace {

// At most 57 characters of a file name are taken.
constexpr unsigned char kFileNameCapacity = 58;
constexpr std::uint8_t kExtendedKey = 0;

void LineBreak(Console& console) { console.WriteText(console.Profile().lineBreak); }

// One line of the save's outcome, below what is on the screen. A name in
// it is shown with its control characters as \xNN.
void SayLine(Console& console, const char* text) {
    LineBreak(console);
    console.WriteTypedText(text);
}

}  // namespace

void DescribeSave(const char* name, const SaveReport& report, SaveLineSink say, void* context) {
    char shownName[kEscapedTextSize];
    char shownBackup[kEscapedTextSize];
    EscapeText(report.savedAs[0] != '\0' ? report.savedAs : name, shownName, sizeof shownName);
    EscapeText(report.backup, shownBackup, sizeof shownBackup);
    char line[2 * kEscapedTextSize + 2 * kSaveReasonSize + 96];
    if (report.backupKept) {
        std::snprintf(line, sizeof line, "Kept the old content as \"%s\".", shownBackup);
        say(context, line);
    }
    if (report.written) {
        std::snprintf(line, sizeof line, "Wrote \"%s\".", shownName);
    } else if (report.backupFailed) {
        std::snprintf(line, sizeof line, "Could not keep the old content as \"%s\": %s. Nothing written.",
                      shownBackup, report.reason);
    } else if (report.unconfirmed) {
        std::snprintf(line, sizeof line,
                      "Wrote \"%s\", but the disk did not confirm it: %s. The new content may not last.",
                      shownName, report.reason);
    } else if (report.restored) {
        std::snprintf(line, sizeof line, "Could not write \"%s\": %s. Its old content was written back.",
                      shownName, report.reason);
    } else if (report.damaged && report.backupKept) {
        std::snprintf(line, sizeof line,
                      "Could not write \"%s\": %s. It may be damaged; its old content is in \"%s\".", shownName,
                      report.reason, shownBackup);
    } else if (report.damaged && report.oldStatement[0] != '\0') {
        std::snprintf(line, sizeof line, "Could not write \"%s\": %s. It may be damaged; it held \"%s\".",
                      shownName, report.reason, report.oldStatement);
    } else if (report.damaged) {
        std::snprintf(line, sizeof line, "Could not write \"%s\": %s. It may be damaged; it was empty.", shownName,
                      report.reason);
    } else {
        std::snprintf(line, sizeof line, "Could not write \"%s\": %s", shownName, report.reason);
    }
    say(context, line);
    if (report.leftover[0] != '\0') {
        char shownLeftover[kEscapedTextSize];
        EscapeText(report.leftover, shownLeftover, sizeof shownLeftover);
        std::snprintf(line, sizeof line, "Could not remove the temporary file \"%s\": %s.", shownLeftover,
                      report.leftoverReason);
        say(context, line);
    }
}

namespace {

// Says what became of the save below what is on the screen. True when the
// file was written.
bool ReportSave(Console& console, const char* name, const SaveReport& report) {
    const SaveLineSink onScreen = [](void* context, const char* line) {
        SayLine(*static_cast<Console*>(context), line);
    };
    DescribeSave(name, report, onScreen, &console);
    return report.written;
}

// Asks for the file name and saves the statement. The exit status: 0 when
// the file was written or no name given (giving up), 1 when it was not.
int SaveOnRequest(Console& console, const StatementText& statement) {
    LineBreak(console);
    console.WriteText("This will OVERWRITE the existing file!");
    LineBreak(console);
    LineBreak(console);
    console.WriteText("Please enter a file name: ");

    unsigned char buffer[kReadLineBufferSize] = {};
    buffer[0] = kFileNameCapacity;
    console.ReadLine(buffer);
    const char* name = reinterpret_cast<const char*>(buffer + 2);
    if (name[0] == '\0') {
        SayLine(console, "Nothing written: no file name given.");
        return 0;
    }
    SaveReport report;
    SaveStatementFile(name, statement.text, report);
    return ReportSave(console, name, report) ? 0 : 1;
}

}  // namespace

int ShowStatement(Console& console, const ColourSet& colours, std::uint8_t startAttribute) {
    console.SetAttribute(startAttribute);
    console.ClearScreen();
    console.GotoXY(1, 1);
    console.WriteText("This is the colour configuration statement for your Binkley.Cfg:");
    LineBreak(console);
    const StatementText statement = FormatStatement(colours);
    console.WriteText(statement.text);
    LineBreak(console);
    LineBreak(console);
    console.WriteText("Do you want to write it to a file [y/N]? ");

    const std::uint8_t answer = console.ReadKeyEcho();
    int status = 0;
    if (answer == 'y' || answer == 'Y') status = SaveOnRequest(console, statement);
    // An extended key answers no; its scan code is still to be read.
    if (answer == kExtendedKey) console.ReadKey();
    return status;
}

}  // namespace tintlab
