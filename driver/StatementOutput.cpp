#include "driver/StatementOutput.h"

#include <cstdio>

#include "console/Console.h"
#include "console/Platform.h"
#include "driver/SaveFile.h"
#include "driver/Statement.h"

namespace tintlab {

namespace {

// At most 57 characters of a file name are taken.
constexpr unsigned char kFileNameCapacity = 58;
constexpr std::uint8_t kExtendedKey = 0;

void LineBreak() { WriteText(kPlatform.lineBreak); }

// Asks for the file name and saves the statement; on failure says why, on
// one line below the name. True when the file was written.
bool SaveOnRequest(const StatementText& statement) {
    LineBreak();
    WriteText("This will OVERWRITE the existing file!");
    LineBreak();
    LineBreak();
    WriteText("Please enter a file name: ");

    unsigned char buffer[kReadLineBufferSize] = {};
    buffer[0] = kFileNameCapacity;
    ReadLine(buffer);
    const char* name = reinterpret_cast<const char*>(buffer + 2);

    char reason[128];
    if (SaveStatementFile(name, statement.text, reason, sizeof reason)) return true;
    char message[32 + kReadLineBufferSize + sizeof reason];
    std::snprintf(message, sizeof message, "%sCould not write \"%s\": %s", kPlatform.lineBreak, name, reason);
    WriteText(message);
    return false;
}

}  // namespace

int ShowStatement(const ColourSet& colours, std::uint8_t startAttribute) {
    SetAttribute(startAttribute);
    ClearScreen();
    GotoXY(1, 1);
    WriteText("This is the colour configuration statement for your Binkley.Cfg:");
    LineBreak();
    const StatementText statement = FormatStatement(colours);
    WriteText(statement.text);
    LineBreak();
    LineBreak();
    WriteText("Do you want to write it to a file [y/N]? ");

    const std::uint8_t answer = ReadKeyEcho();
    int status = 0;
    if (answer == 'y' || answer == 'Y') {
        if (!SaveOnRequest(statement)) status = 1;
    }
    // An extended key answers no; its scan code is still to be read.
    if (answer == kExtendedKey) ReadKey();
    return status;
}

}  // namespace tintlab
