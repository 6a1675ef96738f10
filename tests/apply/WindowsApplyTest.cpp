// tintlab-apply.exe under Wine: the same bytes as the Unix program, the old
// file kept, names outside the ANSI code page, and its refusals.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/picture/RunPicture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WineDebug.h"

namespace tintlab {
namespace {

// Runs the Windows program through Wine on files that the test process itself writes and reads
// back, so the bytes are compared without any conversion. Both tests go through RunUnderWine,
// which puts Wine in front of the command, sets its environment and cleans standard error before
// anything is checked.
const std::string kSaved = "; Colour configuration created by TintLab 1.03\r\nColors 31 27 26 30 23 29 63 79\r\n";
const std::string kConfig = "; Binkley.Cfg\r\nPort 2\r\n  colors 112 9 10 11 14 12 48 7\nBaud 38400\r\n\x1A";
const std::string kApplied = "; Binkley.Cfg\r\nPort 2\r\n  Colors 31 27 26 30 23 29 63 79\nBaud 38400\r\n\x1A";

Outcome RunUnderWine(const TempDirectory& dir, const std::vector<std::string>& args) {
    std::vector<std::string> argv{TINTLAB_WINE, TINTLAB_WINDOWS_APPLY};
    argv.insert(argv.end(), args.begin(), args.end());
    Outcome run =
        RunPictureProgram(dir, argv, {std::string("WINEPREFIX=") + TINTLAB_WINEPREFIX, kWineDebug, "DISPLAY"});
    // Wine's own messages share standard error with the program's, and left in they would end up
    // in the failure texts. Standard output is passed on as it came.
    run.err = WithoutWineNoise(run.err);
    return run;
}

TEST(WindowsApply, PutsTheLineInAndKeepsTheOldFile) {
    TempDirectory dir;
    WriteBytes(dir / "colours.cfg", kSaved);
    WriteBytes(dir / "日本.cfg", kConfig);
    const Outcome run = RunUnderWine(dir, {"colours.cfg", "日本.cfg"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The report ends in CR LF here, where the Unix program writes LF.
    EXPECT_EQ(run.out, "日本.cfg, line 3: colors 112 9 10 11 14 12 48 7 -> Colors 31 27 26 30 23 29 63 79\r\n");
    EXPECT_EQ(ReadFile(dir / "日本.cfg"), kApplied);
    EXPECT_EQ(ReadFile(dir / "日本.cfg.bak"), kConfig);
    EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"colours.cfg", "日本.cfg", "日本.cfg.bak"}))
        << "no temporary file left";
}

TEST(WindowsApply, RefusesAndLeavesTheFileAlone) {
    TempDirectory dir;
    WriteBytes(dir / "colours.cfg", kSaved);
    WriteBytes(dir / "xe1.cfg", "Colors 1 2 3 4 5 6 7 8 9 10\r\n");
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        // A piece that standard error has to contain, not the whole text; for "sub" the reason
        // that follows the name is left open.
        const char* says;
    };
    // NUL is a device that Windows finds under this name in every directory, so it needs no setup.
    const Case cases[] = {
        {{"colours.cfg", "xe1.cfg"}, 1, "its Colors line has 10 numbers, the new one 8"},
        {{"colours.cfg", "sub"}, 1, "cannot read \"sub\""},
        {{"colours.cfg", "NUL"}, 1, "cannot read \"NUL\": Not a regular file"},
        {{"colours.cfg"}, 2, "Usage: tintlab-apply"},
    };
    for (const Case& c : cases) {
        const Outcome run = RunUnderWine(dir, c.args);
        EXPECT_EQ(run.status, c.status) << c.says << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    EXPECT_EQ(ReadFile(dir / "xe1.cfg"), "Colors 1 2 3 4 5 6 7 8 9 10\r\n");
    // The exact list shows that none of the refusals left a .bak or a temporary file.
    EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"colours.cfg", "sub", "xe1.cfg"}));
}

}  // namespace
}  // namespace tintlab
