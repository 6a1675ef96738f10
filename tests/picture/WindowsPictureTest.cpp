// tintlab-picture.exe under Wine: the same ANSI art and SVG as the Unix
// program for every layout and target, and its refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colours/Statement.h"
#include "picture/Picture.h"
#include "tests/picture/RunPicture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WineDebug.h"

namespace tintlab {
namespace {

// Wine is argv[0] and the Windows program its first argument. "DISPLAY" has no equals sign, so
// RunPictureProgram unsets it. Standard error passes through WithoutWineNoise, because the tests
// check the program's own messages down to the number of lines.
Outcome RunUnderWine(const TempDirectory& dir, const std::vector<std::string>& args) {
    std::vector<std::string> argv{TINTLAB_WINE, TINTLAB_WINDOWS_PICTURE};
    argv.insert(argv.end(), args.begin(), args.end());
    Outcome run =
        RunPictureProgram(dir, argv, {std::string("WINEPREFIX=") + TINTLAB_WINEPREFIX, kWineDebug, "DISPLAY"});
    run.err = WithoutWineNoise(run.err);
    return run;
}

// The expected pictures are made in this process by the library's own functions, then compared
// byte for byte with what the Windows program writes. All six rounds use the same two file names,
// so each later run has to replace an existing picture.
TEST(WindowsPicture, WritesTheSameArtAndSvgAsTheUnixProgram) {
    TempDirectory dir;
    for (const TargetProfile* profile : {&kOs2Profile, &kDosProfile}) {
        for (const LayoutVariant variant : {LayoutVariant::Bt260, LayoutVariant::XeR1, LayoutVariant::XeR5}) {
            ColourSet colours = kBuiltInColours;
            colours.variant = variant;
            // Bt260 passes no switch and so checks the default layout. The other two differ in
            // case, so both spellings must be accepted.
            const char* layoutArgument = variant == LayoutVariant::XeR1   ? "/XE1"
                                         : variant == LayoutVariant::XeR5 ? "/xe5"
                                                                          : nullptr;
            SCOPED_TRACE(std::string(profile->programName) + ", " + LayoutName(variant));
            Screen screen(*profile);
            ASSERT_TRUE(DrawStartScreen(colours, *profile, screen));
            // The ANSI art carries a date, taken from the same kPictureDate that RunPictureProgram
            // puts in SOURCE_DATE_EPOCH; with two different dates the bytes would not match.
            const struct {
                const char* name;
                std::string expected;
            } files[] = {
                {"picture.ans", AnsiArt(screen, profile->bit7, SauceTitle(colours), FormatStatement(colours).text,
                                        SauceDateOf(std::stoll(kPictureDate)))},
                {"picture.svg", SvgPicture(screen, profile->bit7, PictureTitle(colours))},
            };
            for (const auto& file : files) {
                // No --format is given, so the ending of the output name has to decide it.
                std::vector<std::string> args{profile == &kDosProfile ? "--dos" : "--os2", "--output", file.name};
                if (layoutArgument != nullptr) args.push_back(layoutArgument);
                const Outcome run = RunUnderWine(dir, args);
                EXPECT_EQ(run.status, 0) << file.name << ": " << run.err;
                // Comparing inside EXPECT_TRUE keeps a failure to one short line; EXPECT_EQ would
                // print both pictures.
                EXPECT_TRUE(ReadFile(dir / file.name) == file.expected) << file.name << " differs";
            }
        }
    }
    EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"picture.ans", "picture.svg"}))
        << "no temporary file left";
}

TEST(WindowsPicture, NamesOutsideTheAnsiCodePage) {
    TempDirectory dir;
    WriteBytes(dir / "日本.cfg", "Colors 1 2 3 4 5 6 7 8 9 10\r\n");
    const Outcome run = RunUnderWine(dir, {"--output", "Ωμέγα€.svg", "日本.cfg"});
    EXPECT_EQ(run.status, 0) << run.err;
    // No layout switch is passed, and without a configuration the default is Bt260, so XE-R1 here
    // must come from the ten numbers in the file.
    EXPECT_NE(ReadFile(dir / "Ωμέγα€.svg").find("XE-R1 layout in the colours Colors 1 2 3 4 5 6 7 8 9 10"),
              std::string::npos);
    EXPECT_EQ(DirectoryEntries(dir.Path()), (std::vector<std::string>{"Ωμέγα€.svg", "日本.cfg"}));
    // The configuration file itself, named in UTF-8, is not replaced.
    const Outcome over = RunUnderWine(dir, {"--format", "svg", "--output", "日本.cfg", "日本.cfg"});
    // The name ends in .cfg, so --format svg is needed to get past the choice of format to the
    // refusal tested here.
    EXPECT_EQ(over.status, 1);
    EXPECT_NE(over.err.find("will not write the picture over the configuration file"), std::string::npos)
        << over.err;
    EXPECT_EQ(ReadFile(dir / "日本.cfg"), "Colors 1 2 3 4 5 6 7 8 9 10\r\n");
}

TEST(WindowsPicture, RefusesWithOneLineAndNoFile) {
    TempDirectory dir;
    // A picture that is there beforehand shows at the end that refused runs neither add, remove
    // nor change files.
    WriteBytes(dir / "old.svg", "the old picture");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--output", "a.png"}, "this build cannot write PNG pictures"},
        {{"--output", "a.gif"}, "cannot tell the format"},
        {{"/XE5"}, "no output file given"},
        {{"--output", "missing\\a.svg"}, "cannot write \"missing\\a.svg\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Outcome run = RunUnderWine(dir, c.args);
        EXPECT_EQ(run.status, 1);
        // rfind with position 0 matches only at the start, so the message must begin with the
        // program's name.
        EXPECT_EQ(run.err.rfind("tintlab-picture: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{"old.svg"});
    EXPECT_EQ(ReadFile(dir / "old.svg"), "the old picture");
}

}  // namespace
}  // namespace tintlab
