// The built tintlab-picture as a user runs it: the files it writes for the
// three layouts and both targets, ANSI art read back through a terminal
// emulator, the DOS rules for the colour numbers, and bad input.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/Glyphs.h"
#include "colours/Statement.h"
#include "colours/save/SavePlan.h"
#include "picture/Picture.h"
#include "tests/picture/RunPicture.h"
#include "tests/support/TestFiles.h"

namespace tintlab {
namespace {

// What a run may be restricted to. The defaults set no limit on the file size and the usual umask,
// so the modes of new files do not depend on the shell that started the tests.
struct Limits {
    rlim_t fileSize = RLIM_INFINITY;
    mode_t umask = 022;
};

// Runs the program with its path put in front of the arguments as argv[0]. The limits act on the
// process that sets them, so they are handed on in a callback instead of being set here.
Outcome RunPicture(const TempDirectory& dir, const std::vector<std::string>& args, Limits limits = {}) {
    std::vector<std::string> argv{TINTLAB_PICTURE_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunPictureProgram(dir, argv, {}, [limits] {
        // Sets the soft and the hard limit alike. A write past the limit raises SIGXFSZ, which
        // ends a process by default; the cases that expect "File too large" need that signal not
        // to be fatal, so that the write fails with an error instead.
        const rlimit limit{limits.fileSize, limits.fileSize};
        setrlimit(RLIMIT_FSIZE, &limit);
        umask(limits.umask);
    });
}

// The twelve distinct attributes of the picture tests, as the command line gives them.
constexpr ColourSet kDistinct{{0x1F, 0x2E, 0x3D, 0x4C, 0x5B, 0x6A, 0x79, 0x87, 0x9C, 0xE1, 0x0A, 0xF0},
                              LayoutVariant::XeR5};

// Gives as many numbers as the layout has and no more, since the count is what tells the program
// the layout when no switch is given: eight numbers are read as BinkleyTerm 2.60. The first of the
// distinct attributes, 0x1F, becomes "31".
std::vector<std::string> Numbers(const ColourSet& colours) {
    std::vector<std::string> numbers;
    for (unsigned k = 0; k < ValueCount(colours.variant); ++k) numbers.push_back(std::to_string(colours.slots[k]));
    return numbers;
}

// The art as a UTF-8 terminal takes it: code page 437 turned into
// Unicode, the escapes as they are, up to the Ctrl-Z.
std::string ForTerminal(const std::string& art) {
    std::string text;
    for (const char c : art.substr(0, art.find('\x1A'))) {
        const auto byte = static_cast<std::uint8_t>(c);
        // These bytes mean the same in UTF-8 and pass unchanged. 0x7F is left out because code
        // page 437 has a glyph there, while a terminal takes it for a control character.
        if (byte == 0x1B || byte == '\r' || byte == '\n' || (byte >= 0x20 && byte < 0x7F)) {
            text += c;
            continue;
        }
        // Four bytes are the most that UTF-8 needs for one character. The line glyph 0xC4 is
        // U+2500 and becomes the three bytes E2 94 80.
        char utf8[4];
        text.append(utf8, static_cast<std::size_t>(AppendUtf8(utf8, Cp437ToUnicode(byte))));
    }
    return text;
}

// Reads the art through libvterm, an 80x25 terminal that wraps late (after
// column 80 only when the next glyph comes), and counts the cells that look
// other than drawn: the glyph, the foreground of a glyph that is not blank,
// and the background with bit 7 (blink).
int CellsShownOtherwise(const std::string& art, const Screen& screen) {
    // libvterm takes the rows first and then the columns.
    VTerm* vt = vterm_new(Screen::kRows, Screen::kColumns);
    // Has to be on before any art is written, or the bytes of a converted glyph would be taken one
    // by one.
    vterm_set_utf8(vt, 1);
    VTermScreen* vscreen = vterm_obtain_screen(vt);
    // A hard reset before the input puts the cells into a known state, so cells that the art
    // leaves out can be judged too.
    vterm_screen_reset(vscreen, 1);
    const std::string text = ForTerminal(art);
    vterm_input_write(vt, text.data(), text.size());
    // ANSI colour numbers back to the PC's: red and blue change places.
    const auto pc = [](const VTermColor& colour, int fallback) {
        // A cell left in the default colours has no palette index. The fallback stands for it,
        // black as a background and grey as a foreground, which is attribute 0x07. The mask in the
        // next step keeps the base colour; brightness is taken from the bold attribute below.
        if (!VTERM_COLOR_IS_INDEXED(&colour)) return fallback;
        const int ansi = colour.indexed.idx & 7;
        return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2);
    };
    int differ = 0;
    for (int row = 1; row <= Screen::kRows; ++row) {
        for (int column = 1; column <= Screen::kColumns; ++column) {
            VTermScreenCell cell{};
            // The positions of libvterm count from 0, those of Screen from 1.
            vterm_screen_get_cell(vscreen, VTermPos{row - 1, column - 1}, &cell);
            const Cell& drawn = screen.At(column, row);
            // The no-break space looks like a space, so both count as blank, and the foreground of
            // a blank is not compared.
            const char32_t glyph = Cp437ToUnicode(drawn.ch) == U'\u00A0' ? U' ' : Cp437ToUnicode(drawn.ch);
            // libvterm reports a cell that holds no character as 0, which looks like a space.
            const char32_t shown = cell.chars[0] == 0 ? U' ' : cell.chars[0];
            // Rebuilds the upper digit of the attribute, with blink standing for bit 7. An
            // attribute 0x9E must come back as background 1 with blink, which makes 9, and as
            // foreground 6 with bold, which makes 14.
            const int background = pc(cell.bg, 0) | (cell.attrs.blink ? 8 : 0);
            const int foreground = pc(cell.fg, 7) | (cell.attrs.bold ? 8 : 0);
            const bool same = shown == glyph && background == drawn.attr >> 4 &&
                              (glyph == U' ' || foreground == (drawn.attr & 0x0F));
            if (!same && ++differ <= 5) {
                ADD_FAILURE() << "cell (" << column << "," << row << "): U+" << std::hex
                              << static_cast<unsigned>(shown) << " fg " << foreground << " bg " << background
                              << ", drawn U+" << static_cast<unsigned>(glyph) << " attr " << unsigned{drawn.attr};
            }
        }
    }
    // The screen layer belongs to the terminal and is released along with it.
    vterm_free(vt);
    return differ;
}

// Draws each of the 12 cases in this process and compares the three files of the program with
// that, byte by byte. This shows that the program reaches the same picture; whether the ANSI art
// also looks right is judged separately, through the terminal emulator.
TEST(PictureProgram, WritesEachFormatForEveryLayoutAndTarget) {
    BitmapFont font;
    ASSERT_EQ(ReadFontFile(TINTLAB_PICTURE_FONT, font), "");
    TempDirectory dir;
    for (const TargetProfile* profile : {&kOs2Profile, &kDosProfile}) {
        for (const LayoutVariant variant : {LayoutVariant::Bt260, LayoutVariant::XeR1, LayoutVariant::XeR5}) {
            for (const bool builtIn : {true, false}) {
                ColourSet colours = builtIn ? kBuiltInColours : kDistinct;
                colours.variant = variant;
                std::vector<std::string> arguments;
                // The distinct colours are given as numbers and the built-in ones by a layout
                // switch. BinkleyTerm 2.60 needs neither and is what an empty command line gives.
                // The two switches differ in case on purpose, so both spellings are tried.
                if (!builtIn)
                    arguments = Numbers(colours);
                else if (variant == LayoutVariant::XeR1)
                    arguments = {"/xe1"};
                else if (variant == LayoutVariant::XeR5)
                    arguments = {"/XE5"};
                SCOPED_TRACE(std::string(profile->programName) + ", " + LayoutName(variant) +
                             (builtIn ? ", built-in" : ", distinct"));
                Screen screen(*profile);
                ASSERT_TRUE(DrawStartScreen(colours, *profile, screen));
                std::string png;
                ASSERT_EQ(PngPicture(screen, profile->bit7, font, png), "");
                const std::string title = PictureTitle(colours);
                // The expected contents, keyed by file name. The SAUCE date is taken from
                // kPictureDate, because the current time would make the bytes differ from run to
                // run. The suffix in capitals checks that the format is told from the name without
                // regard to case.
                const struct {
                    const char* name;
                    std::string expected;
                } files[] = {
                    {"picture.ans", AnsiArt(screen, profile->bit7, SauceTitle(colours),
                                            FormatStatement(colours).text, SauceDateOf(std::stoll(kPictureDate)))},
                    {"picture.svg", SvgPicture(screen, profile->bit7, title)},
                    {"picture.PNG", png},
                };
                for (const auto& file : files) {
                    SCOPED_TRACE(file.name);
                    std::vector<std::string> args{profile == &kDosProfile ? "--dos" : "--os2", "--output",
                                                  file.name};
                    args.insert(args.end(), arguments.begin(), arguments.end());
                    const Outcome run = RunPicture(dir, args);
                    EXPECT_EQ(run.status, 0) << run.err;
                    EXPECT_EQ(run.err, "");
                    // A plain comparison inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would
                    // print both files.
                    EXPECT_TRUE(ReadFile(dir / file.name) == file.expected) << "the file differs from the picture";
                }
                EXPECT_EQ(CellsShownOtherwise(ReadFile(dir / "picture.ans"), screen), 0);
                // Each round writes the same three names again, so the directory holds three files
                // after the first case and after the last.
                EXPECT_EQ(DirectoryEntries(dir.Path()).size(), 3u) << "no temporary file left";
            }
        }
    }
    // Standard output gets the same bytes as a file.
    const Outcome run = RunPicture(dir, {"--format", "png", "--output", "-", "/XE5"});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(RunPicture(dir, {"--output", "xe5.png", "/XE5"}).status, 0);
    EXPECT_TRUE(run.out == ReadFile(dir / "xe5.png"));
}

TEST(PictureProgram, ReadsTheColoursByTheTargetsRules) {
    TempDirectory dir;
    // The two odd numbers tell the width of the targets' integers. With 16 bits 65537 becomes 1
    // and -1 becomes 65535; with 32 bits 65537 stays and -1 becomes 4294967295. There are ten
    // numbers, which makes the layout XE-R1.
    WriteBytes(dir / "binkley.cfg", "; mine\r\nColors 65537 9 10 11 14 12 48 7 7 -1\r\n");
    struct Case {
        std::vector<std::string> args;
        const char* title;
    };
    // clang-format off
    const Case cases[] = {
        {{"--dos", "65536", "9", "10", "11", "14", "12", "48", "7"},
            "BinkleyTerm 2.60 layout in the colours Colors 0 9 10 11 14 12 48 7"},
        {{"65536", "9", "10", "11", "14", "12", "48", "7"},
            "BinkleyTerm 2.60 layout in the colours Colors 65536 9 10 11 14 12 48 7"},
        {{"--dos", "binkley.cfg"}, "BinkleyTerm XE-R1 layout in the colours Colors 1 9 10 11 14 12 48 7 7 65535"
                                   " (blinking text shown steady)"},
        {{"binkley.cfg"},          "BinkleyTerm XE-R1 layout in the colours Colors 65537 9 10 11 14 12 48 7 7 4294967295"},
        {{"1", "2"},               "BinkleyTerm 2.60 layout in the built-in colours"},  // a count the editors ignore
    };
    // clang-format on
    for (const Case& c : cases) {
        // SVG on standard output carries the title as plain text, so the numbers as the program
        // understood them can be read from it.
        std::vector<std::string> args{"--format", "svg", "--output", "-"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.title);
        const Outcome run = RunPicture(dir, args);
        EXPECT_EQ(run.status, 0) << run.err;
        // The closing tag is part of the search, so nothing may follow the expected title. Of the
        // two DOS cases, the one with 65535 has bit 7 set and gets the note on blinking; in the
        // other the largest number is 48 and the note must be missing.
        EXPECT_NE(run.out.find(std::string("<title>TintLab colour editor: ") + c.title + "</title>"),
                  std::string::npos)
            << run.out.substr(0, 400);
    }
}

TEST(PictureProgram, BadInputIsOneLineAndNoFile) {
    TempDirectory dir;
    WriteBytes(dir / "old.svg", "the old picture");
    WriteBytes(dir / "plain", "a file");
    mkdir((dir / "folder.ans").c_str(), 0755);
    // No process opens this FIFO for reading. A plain open for writing would wait for a reader, so
    // the program has to find this out without waiting.
    mkfifo((dir / "fifo.ans").c_str(), 0644);
    const std::string config = "Colors 112 9 10 11 14 12 48 7\r\n";
    // The configuration file has a picture's suffix, so that the format can be told from it and
    // the run gets as far as the refusal to write over its own input.
    WriteBytes(dir / "binkley.ans", config);
    // A second name for the configuration file. Comparing the two names as text would not notice
    // that they lead to the same file.
    ASSERT_EQ(symlink("binkley.ans", (dir / "link.ans").c_str()), 0);
    // The arguments, a part of the expected message and the limits of the run. The rows with a
    // limit of 1000 bytes let a picture fail in the middle of being written and not at the opening
    // of the file.
    struct Case {
        std::vector<std::string> args;
        const char* says;
        Limits limits;
    };
    // clang-format off
    const Case cases[] = {
        {{"/XE5"},                                   "no output file given", {}},
        {{"--output"},                               "--output needs a file name", {}},
        {{"--format", "bmp", "--output", "a.bmp"},   "unknown format \"bmp\"", {}},
        {{"--output", "a.jpg"},                      "cannot tell the format from the name \"a.jpg\"", {}},
        {{"--output", "-"},                          "cannot tell the format", {}},
        {{"--colour", "--output", "a.ans"},          "unknown option \"--colour\"", {}},
        {{"--output", "binkley.ans", "binkley.ans"},  "will not write the picture over the configuration file \"binkley.ans\"", {}},
        {{"--output", "link.ans", "binkley.ans"},     "will not write the picture over the configuration file", {}},
        {{"--output", "a.ans", "missing.cfg"},       "cannot read configuration file \"missing.cfg\": No such file", {}},
        {{"--output", "no/such/dir/a.ans"},          "cannot write \"no/such/dir/a.ans\": No such file or directory", {}},
        {{"--output", "plain/a.png"},                "cannot write \"plain/a.png\": Not a directory", {}},
        {{"--output", "folder.ans"},                 "cannot write \"folder.ans\": Is a directory", {}},
        {{"--output", "fifo.ans"},                   "cannot write \"fifo.ans\": no process reads the FIFO", {}},
        {{"--format", "ans", "--output", "/dev/full"}, "cannot write \"/dev/full\": No space left on device", {}},
        {{"--format", "png", "--output", "-", "/XE1"}, "cannot write to standard output: File too large", {1000, 022}},
        {{"--output", "old.svg"},                    "cannot write \"old.svg\": File too large", {1000, 022}},
        {{"--output", "new\x1b.svg"},                "cannot write \"new\\x1B.svg\": File too large", {1000, 022}},
    };
    // clang-format on
    const std::vector<std::string> before = DirectoryEntries(dir.Path());
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += " " + a;
        SCOPED_TRACE(shown);
        const Outcome run = RunPicture(dir, c.args, c.limits);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("tintlab-picture: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // One line break in the whole message, and the next check finds it at the end. A name with
        // an escape character in it is therefore shown in the form \x1B and does not reach the
        // terminal raw.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.back(), '\n');
        EXPECT_EQ(run.out, "");
        // Compares the names in the directory, which catches both a new output file and a
        // temporary one. The contents of the old files are checked after the loop.
        EXPECT_EQ(DirectoryEntries(dir.Path()), before) << "a file was left behind";
    }
    EXPECT_EQ(ReadFile(dir / "old.svg"), "the old picture");
    EXPECT_EQ(ReadFile(dir / "binkley.ans"), config);
}

TEST(PictureProgram, UsageAndATerminalAsStandardOutput) {
    TempDirectory dir;
    const Outcome usage = RunPicture(dir, {"?"});
    EXPECT_EQ(usage.status, 0) << usage.err;
    EXPECT_EQ(usage.out.rfind("Usage: tintlab-picture [--os2|--dos] [--format ans|svg|png] --output FILE", 0), 0u);
    // Any write to /dev/full fails, so status 0 shows that a request for the usage comes before
    // the output is touched.
    EXPECT_EQ(RunPicture(dir, {"--format", "svg", "--output", "/dev/full", "-?"}).status, 0) << "no picture asked";

    // A PNG would garble the terminal: refused, and nothing reaches it.
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const Outcome png =
        RunPictureProgram(dir, {TINTLAB_PICTURE_PROGRAM, "--format", "png", "--output", "-", "/XE5"}, {},
                          [slave] { dup2(slave, 1); });
    // The test's own copy of the terminal end is closed once the run is over, so that the
    // program's side has no holder left here when the other end is read.
    close(slave);
    EXPECT_EQ(png.status, 1);
    // Without this the read below would wait for bytes if the terminal were still open somewhere,
    // and here their absence is what the test hopes for.
    fcntl(master, F_SETFL, O_NONBLOCK);
    char byte = 0;
    EXPECT_LE(read(master, &byte, 1), 0) << "bytes reached the terminal";
    close(master);
}

// Whatever name leads to a terminal, a PNG is refused there; ANSI art,
// which a terminal shows, is not.
TEST(PictureProgram, NoPngToAnyNameOfATerminal) {
    TempDirectory dir;
    // The first three names lead to standard output, and /dev/tty leads to the controlling
    // terminal. The last row has the same output as the first with ANSI art, which shows that the
    // refusal depends on the format as well as on the terminal.
    struct Case {
        const char* output;
        const char* format;
        bool refused;
    };
    const Case cases[] = {
        {"/dev/stdout", "png", true}, {"/proc/self/fd/1", "png", true}, {"/dev/fd/1", "png", true},
        {"/dev/tty", "png", true},    {"/dev/stdout", "ans", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " " + c.format);
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        // The terminal is standard output and the controlling terminal.
        const Outcome run = RunPictureProgram(
            dir, {TINTLAB_PICTURE_PROGRAM, "--format", c.format, "--output", c.output, "/XE5"}, {}, [slave] {
                // A process can take a controlling terminal only as the leader of a session that
                // has none yet, so setsid has to come before the ioctl. Without the two calls,
                // /dev/tty would not lead to this terminal.
                setsid();
                ioctl(slave, TIOCSCTTY, 0);
                dup2(slave, 1);
            });
        close(slave);
        fcntl(master, F_SETFL, O_NONBLOCK);
        char bytes[256];
        // For the art it is enough that something arrived, so one read of up to 256 bytes does and
        // the rest is dropped.
        const ssize_t got = read(master, bytes, sizeof bytes);
        close(master);
        if (c.refused) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, std::string("tintlab-picture: cannot write \"") + c.output +
                                   "\": it is a terminal, which a PNG picture would only garble\n");
            EXPECT_LE(got, 0) << "bytes reached the terminal";
        } else {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_GT(got, 0);
        }
    }
}

// The output's name is walked as the editors' save walks it: a link
// planted by another user in a world-writable sticky directory is refused,
// an open file behind /dev/stdout or /dev/fd/N is written itself, also
// when it is a pipe or has no name, and the longest name a directory takes
// is no problem for the temporary file beside it.
TEST(PictureProgram, NamesLeadWhereTheEditorsSaveLeads) {
    TempDirectory dir;
    // The reference for the runs below, which must deliver the same bytes by other routes. The
    // check of its beginning keeps an empty result from being compared with other empty results.
    const std::string svg = RunPicture(dir, {"--format", "svg", "--output", "-", "/XE5"}).out;
    ASSERT_EQ(svg.rfind("<svg ", 0), 0u);

    // A pipe as standard output, named /dev/stdout.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int writeEnd = pipeEnds[1];
    const Outcome piped =
        RunPictureProgram(dir, {TINTLAB_PICTURE_PROGRAM, "--output", "/dev/stdout", "--format", "svg", "/XE5"}, {},
                          [writeEnd] { dup2(writeEnd, 1); });
    // The read loop ends when the last write end is closed. If the test kept its own open, the
    // loop would wait for ever. Reading starts only after the run has returned its status, so the
    // picture has to fit into the buffer of the pipe.
    close(pipeEnds[1]);
    EXPECT_EQ(piped.status, 0) << piped.err;
    std::string got;
    char chunk[4096];
    for (ssize_t n; (n = read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        got.append(chunk, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    EXPECT_TRUE(got == svg) << "the pipe got " << got.size() << " bytes";

    // Open files: one whose name was removed, and one that has its name,
    // which stays the same file. Each held more than the picture.
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "a named file" : "a file without a name");
        const std::string path = dir / "open.svg";
        // Longer than the picture, so that a program which writes from the start without cutting
        // the file leaves a tail of 'x' behind.
        WriteBytes(path, std::string(100000, 'x'));
        const int fd = open(path.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        struct stat before {};
        ASSERT_EQ(fstat(fd, &before), 0);
        // Once the name is removed, the file lives on through the descriptor alone. Writing a
        // temporary file and renaming it could not reach it, so the program has to write to the
        // open file.
        if (!named) {
            ASSERT_EQ(unlink(path.c_str()), 0);
        }
        const Outcome run =
            RunPictureProgram(dir, {TINTLAB_PICTURE_PROGRAM, "--format", "svg", "--output", "/dev/fd/3", "/XE5"},
                              {}, [fd] { dup2(fd, 3); });
        EXPECT_EQ(run.status, 0) << run.err;
        // Larger than the old content of 100000 bytes, so bytes left over from it are read too and
        // make the comparison fail.
        std::string content(200000, '\0');
        // pread starts at offset 0 whatever the file position is. The position is shared with the
        // descriptor handed to the program and has moved on with its writes.
        const ssize_t n = pread(fd, content.data(), content.size(), 0);
        content.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        EXPECT_TRUE(content == svg) << "the file holds " << content.size() << " bytes";
        if (named) {
            struct stat after {};
            // Looks the file up by its name again. The same inode means that it was written in
            // place; a file renamed over it would have another one.
            ASSERT_EQ(stat(path.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "the open file itself is written";
            unlink(path.c_str());
        }
        close(fd);
    }
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{}) << "a temporary file was left";

    // The longest name: its temporary file's name is cut to fit beside it.
    const std::string longest = std::string(NAME_MAX - 4, 'a') + ".ans";
    const Outcome run = RunPicture(dir, {"--output", longest});
    EXPECT_EQ(run.status, 0) << run.err;
    // The name has 255 bytes where NAME_MAX is 255, so a temporary name made by adding a suffix to
    // it could not be created.
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string>{longest});
    unlink((dir / longest).c_str());

    // Changing the owner of a link needs root. The skip stands here so that the checks above run
    // for an ordinary user as well; the ones below do not.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
    // As in /tmp: a directory of mode 1777, the links in it nobody's.
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(mkdir((dir / "shared").c_str(), 0755), 0);
    // The mode is set in a second step, because the umask takes bits away from the mode given to
    // mkdir.
    ASSERT_EQ(chmod((dir / "shared").c_str(), 01777), 0);
    WriteBytes(dir / "mine.ans", "my picture");
    ASSERT_EQ(mkdir((dir / "pictures").c_str(), 0755), 0);
    ASSERT_EQ(symlink("../mine.ans", (dir / "shared/planted.ans").c_str()), 0);
    ASSERT_EQ(symlink("../pictures", (dir / "shared/dir").c_str()), 0);
    // lchown changes the link itself, whereas chown would follow it and give away the file it
    // points to.
    ASSERT_EQ(lchown((dir / "shared/planted.ans").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(lchown((dir / "shared/dir").c_str(), kNobody, kNobody), 0);
    // The same target as the planted link, but the link belongs to the user who runs the test. The
    // owner is thus the difference that decides.
    ASSERT_EQ(symlink("../mine.ans", (dir / "shared/own.ans").c_str()), 0);
    // The foreign link stands once as the last part of the name and once as a directory on the
    // way, so each part of the path has to be checked.
    for (const char* name : {"shared/planted.ans", "shared/dir/a.ans"}) {
        SCOPED_TRACE(name);
        const Outcome refused = RunPicture(dir, {"--output", name});
        EXPECT_EQ(refused.status, 1);
        // The message names the link and not the whole path. The search starts at 7, just behind
        // "shared/". For "shared/dir/a.ans" it finds the slash at 10 and gives "shared/dir"; for
        // "shared/planted.ans" it finds none, and the whole name stays.
        const std::string link = std::string(name).substr(0, std::string(name).find('/', 7));
        EXPECT_EQ(refused.err, std::string("tintlab-picture: cannot write \"") + name + "\": Link \"" + link +
                                   "\" not followed: another user's, in a world-writable sticky directory\n");
    }
    EXPECT_TRUE(ReadFile(dir / "mine.ans") == "my picture") << "the planted link was followed";
    EXPECT_EQ(DirectoryEntries(dir / "pictures"), std::vector<std::string>{});
    // The user's own link there is followed.
    const Outcome own = RunPicture(dir, {"--output", "shared/own.ans"});
    EXPECT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(ReadFile(dir / "mine.ans").substr(0, 2), "\x1b[");
}

TEST(PictureProgram, ReplacesFilesAsTheEditorsSave) {
    TempDirectory dir;
    struct stat info {};
    // A new file: 0666 less the umask.
    ASSERT_EQ(RunPicture(dir, {"--output", "new.ans"}, {RLIM_INFINITY, 027}).status, 0);
    ASSERT_EQ(stat((dir / "new.ans").c_str(), &info), 0);
    // 0666 without the bits of 027 is 0640.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // An old file keeps its mode and gets the whole new content.
    WriteBytes(dir / "old.svg", std::string(100000, 'x'));
    // A mode that neither a new file nor the default umask would give: 0666 less 022 is 0644.
    // Finding 0600 again shows that it was taken over from the old file.
    chmod((dir / "old.svg").c_str(), 0600);
    ASSERT_EQ(RunPicture(dir, {"--output", "old.svg"}).status, 0);
    ASSERT_EQ(stat((dir / "old.svg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    const std::string svg = ReadFile(dir / "old.svg");
    EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
    // The old content was 100000 bytes long, so the closing tag at the very end shows that nothing
    // of it is left behind the new picture.
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    // Through a link: the link stays, its target is replaced.
    mkdir((dir / "pictures").c_str(), 0755);
    WriteBytes(dir / "pictures/real.png", "old");
    ASSERT_EQ(symlink("pictures/real.png", (dir / "link.png").c_str()), 0);
    const Outcome run = RunPicture(dir, {"--output", "link.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    // lstat looks at the link itself; stat would follow it and report the picture behind it.
    ASSERT_EQ(lstat((dir / "link.png").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    // A PNG file has these letters in its second to fourth bytes.
    EXPECT_EQ(ReadFile(dir / "pictures/real.png").substr(1, 3), "PNG");
    EXPECT_EQ(DirectoryEntries(dir / "pictures"), std::vector<std::string>{"real.png"});
    // A character device is written as it is.
    EXPECT_EQ(RunPicture(dir, {"--format", "svg", "--output", "/dev/null"}).status, 0);
}

// A new name that another process takes while the picture is written is
// not replaced unseen.
std::string gTakenName;

TEST(PictureProgram, ANameTakenMeanwhileIsNotReplaced) {
    TempDirectory dir;
    // The hook below captures nothing and takes the name from the global, which therefore has to
    // be set before the hook is put in place.
    gTakenName = dir / "new.svg";
    // The other process is played by a hook that creates the name just as the finished picture is
    // about to be placed. An earlier test for the name would have found it free, so the placing
    // itself has to notice the newcomer.
    AtSaveStep(SaveStep::PlaceNewFile, [] { WriteBytes(gTakenName, "theirs"); });
    // Called directly and not through the built program, because the hook exists in this process
    // alone.
    const std::string result = WritePictureFile(gTakenName.c_str(), "<svg/>", false);
    // Takes the hook out again before the checks, so that a later save in this process does not
    // write to the name once more.
    AtSaveStep(SaveStep::PlaceNewFile, nullptr);
    EXPECT_EQ(result, "the file changed while it was written");
    EXPECT_EQ(ReadFile(gTakenName), "theirs");
}

}  // namespace
}  // namespace tintlab
