/*
 * Checks how the first Colors statement of a configuration text is found and turned into a
 * ColourSet. The same rules are tested through three entry points: a path, an open FILE and a read
 * callback. Each case starts from a fresh copy of kBuiltInColours and compares the layout variant
 * and all twelve slots as one line of text, so slots the statement does not reach must still show
 * their built-in values. The ConfigReading result keeps two questions apart: whether the text
 * could be read, and whether a statement was accepted. ReadBytes and ReadInReadsOf feed the same
 * bytes in as a file and as a slow stream.
 */
#include "colours/ConfigFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include "tests/colours/SlotText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace tintlab {
namespace {

// TINTLAB_FIXTURES has to be defined by the build as a string. The trailing slash lets names be
// appended directly.
const std::string kFixtures = std::string(TINTLAB_FIXTURES) + "/config/";
// The twelve slots before any reading. A short statement replaces only the front: "Colors 1 2 3"
// gives "1 2 3 11 14 12 48 7 7 7 7 7".
constexpr const char* kBuiltInSlots = "112 9 10 11 14 12 48 7 7 7 7 7";

// The fixture test opens name as the file and leaves input empty; the test on bytes uses name as a
// label and reads input.
struct ReadCase {
    const char* name;
    std::string input;  // a fixture name, or the bytes of the file
    bool accepted;
    LayoutVariant variant;
    const char* slots;
};

// The count of numbers decides the variant: ten give XeR1, twelve give XeR5, fewer than ten give
// Bt260. In the first fixture the ten-number statement wins although a longer one follows. Ctrl-Z
// ends the text, even in the middle of a statement, and the numbers before it still count.
TEST(ReadConfigFile, TakesTheFirstColorsStatementOfTheFile) {
    using V = LayoutVariant;
    const ReadCase cases[] = {
        {"ten-then-twelve.cfg", "", true, V::XeR1, "1 2 3 4 5 6 7 8 9 10 7 7"},
        {"crlf.cfg", "", true, V::XeR5, "1 2 3 4 5 6 7 8 9 10 11 12"},
        {"ctrlz-before.cfg", "", false, V::Bt260, kBuiltInSlots},
        {"ctrlz-inside.cfg", "", true, V::Bt260, "1 2 3 11 14 12 48 7 7 7 7 7"},
        {"indented.cfg", "", true, V::XeR5, "1 2 3 4 5 6 7 8 9 10 11 12"},
        {"commented.cfg", "", true, V::XeR1, "1 2 3 4 5 6 7 8 9 10 7 7"},
        {"long-line.cfg", "", true, V::XeR1, "1 2 3 4 5 6 7 8 9 10 7 7"},
        {"no-statement.cfg", "", false, V::Bt260, kBuiltInSlots},
    };
    for (const auto& c : cases) {
        ColourSet set = kBuiltInColours;
        const ConfigReading reading = ReadConfigFile((kFixtures + c.name).c_str(), set);
        // True for the files without a statement too: finding none is not a read error.
        EXPECT_TRUE(reading.readable) << c.name;
        EXPECT_EQ(reading.accepted, c.accepted) << c.name;
        EXPECT_EQ(set.variant, c.variant) << c.name;
        EXPECT_EQ(AllSlots(set), c.slots) << c.name;
    }
}

// Takes the path through a real FILE: writes the bytes, goes back to the start and hands the open
// stream to ReadConfigText.
ConfigReading ReadBytes(const std::string& bytes, ColourSet& set) {
    // A named file in the temporary directory: tmpfile() wants the root of
    // the drive on Windows, which is not always writable.
    static int made = 0;
    // The process id keeps parallel test runs apart, the counter keeps the calls within one run
    // apart.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("tintlab-config-" + std::to_string(getpid()) + "-" + std::to_string(++made));
    // Binary mode, so that CR LF and Ctrl-Z reach the reader unchanged on Windows as well.
    std::FILE* file = std::fopen(path.string().c_str(), "w+b");
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr) return {};
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // C requires a repositioning between writing and reading on one stream; it also flushes what
    // was written.
    std::rewind(file);
    const ConfigReading reading = ReadConfigText(file, set);
    // Closed before the removal, since Windows does not remove an open file.
    std::fclose(file);
    std::filesystem::remove(path);
    return reading;
}

// The bytes as a pipe gives them when they come slowly: at most chunk a read.
ConfigReading ReadInReadsOf(std::size_t chunk, const std::string& bytes, ColourSet& set) {
    // Refers to the caller's bytes without copying them; it is used only while ReadConfigStream
    // runs.
    struct Source {
        const std::string& bytes;
        std::size_t chunk;
        std::size_t at = 0;
    } source{bytes, chunk};
    const ReadSome read = [](void* from, char* into, std::size_t room) -> long {
        auto& s = *static_cast<Source*>(from);
        // Never more than the reader has room for, than chunk, or than what is left. Once nothing
        // is left this is 0, which marks the end of the text. A chunk of 0 would therefore look
        // like an empty text.
        const std::size_t n = std::min({room, s.chunk, s.bytes.size() - s.at});
        std::memcpy(into, s.bytes.data() + s.at, n);
        s.at += n;
        return static_cast<long>(n);
    };
    return ReadConfigStream(read, &source, set);
}

std::string AllBytesBut(unsigned char left_out) {
    std::string bytes;
    // An int counter, because an unsigned char could never reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        if (b != left_out) bytes += static_cast<char>(b);
    }
    return bytes;
}

// A line is looked at in parts of at most 99 characters, its line break included, and a part
// counts as a statement if the keyword comes first after optional blanks. So 98 characters and a
// line break are one part, while after 99 the line break stands alone in the next.
TEST(ReadConfigText, ReadsLinesInPartsOf99Characters) {
    using V = LayoutVariant;
    const std::string x98(98, 'x');
    // Built with a length, since a plain "\0" literal would give an empty string.
    const std::string nul(1, '\0');
    // 765 bytes with each value but Ctrl-Z in them, line breaks and NULs among them.
    const std::string garbage = AllBytesBut(0x1A) + AllBytesBut(0x1A) + AllBytesBut(0x1A);
    // Some cases in numbers: 97 x and "Co" fill a part, so the next begins with "lors" and is no
    // statement. "Colors 1 2 3 4 5 6 7 8" is 22 characters, and 77 blanks bring it to 99, so 9 and
    // 10 fall into the next part and only eight numbers count. A NUL hides the rest of its part
    // but still takes up a place: with 98 x it makes 99, and the keyword starts the next part.
    const ReadCase cases[] = {
        {"empty", "", false, V::Bt260, kBuiltInSlots},
        {"no line break at the end", "Port 2\nColors 1 2 3", true, V::Bt260, "1 2 3 11 14 12 48 7 7 7 7 7"},
        {"98 characters and the line break are one part", x98 + "\nColors 1 2 3 4 5 6 7 8 9 10\n", true, V::XeR1,
         "1 2 3 4 5 6 7 8 9 10 7 7"},
        {"99 characters then the line break alone", x98 + "x\nColors 5\n", true, V::Bt260,
         "5 9 10 11 14 12 48 7 7 7 7 7"},
        {"a second part that begins with the keyword", x98 + "xColors 5 6\n", true, V::Bt260,
         "5 6 10 11 14 12 48 7 7 7 7 7"},
        {"a second part that begins with blanks and the keyword", x98 + "x  \tColors 5\n", true, V::Bt260,
         "5 9 10 11 14 12 48 7 7 7 7 7"},
        {"a third part", x98 + "x" + x98 + "xColors 5\n", true, V::Bt260, "5 9 10 11 14 12 48 7 7 7 7 7"},
        {"a keyword split by the part boundary", std::string(97, 'x') + "Colors 1 2 3\n", false, V::Bt260,
         kBuiltInSlots},
        {"the keyword late in a part", std::string(80, ';') + " Colors 1 2 3\n", false, V::Bt260, kBuiltInSlots},
        {"a part cuts the numbers", "Colors 1 2 3 4 5 6 7 8" + std::string(77, ' ') + "9 10\n", true, V::Bt260,
         "1 2 3 4 5 6 7 8 7 7 7 7"},
        {"a NUL ends what the reader sees", "Colors 1 2 3" + nul + " 4 5 6 7 8 9 10\n", true, V::Bt260,
         "1 2 3 11 14 12 48 7 7 7 7 7"},
        {"a NUL hides the rest of its part", nul + "Colors 1 2 3\nColors 4\n", true, V::Bt260,
         "4 9 10 11 14 12 48 7 7 7 7 7"},
        {"a NUL does not shift the next part", nul + x98 + "Colors 1 2 3 4 5 6 7 8 9 10\n", true, V::XeR1,
         "1 2 3 4 5 6 7 8 9 10 7 7"},
        {"a lone carriage return is whitespace", "Colors 1 2\r3\n", true, V::Bt260, "1 2 3 11 14 12 48 7 7 7 7 7"},
        {"a carriage return at the end", "Colors 1 2\r", true, V::Bt260, "1 2 10 11 14 12 48 7 7 7 7 7"},
        {"CR LF ends the part, CR CR LF too", "Port 2\r\r\nColors 1\r\r\n", true, V::Bt260,
         "1 9 10 11 14 12 48 7 7 7 7 7"},
        {"CR then Ctrl-Z", "Colors 1 2\r\x1a 3\n", true, V::Bt260, "1 2 10 11 14 12 48 7 7 7 7 7"},
        {"binary garbage before the statement", garbage + "\nColors 1 2 3 4 5 6 7 8 9 10\n", true, V::XeR1,
         "1 2 3 4 5 6 7 8 9 10 7 7"},
        {"Ctrl-Z in binary garbage ends the text", AllBytesBut(0) + "\nColors 1 2 3 4 5 6 7 8 9 10\n", false,
         V::Bt260, kBuiltInSlots},
    };
    for (const auto& c : cases) {
        // From a file, and from a slow stream whose reads give a few bytes
        // each: the same parts, however the reads cut them.
        for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3},
                                        std::size_t{50}, std::size_t{99}, std::size_t{100}, std::size_t{101}}) {
            const std::string where = std::string(c.name) + ", reads of " + std::to_string(chunk);
            ColourSet set = kBuiltInColours;
            const ConfigReading reading =
                chunk == 0 ? ReadBytes(c.input, set) : ReadInReadsOf(chunk, c.input, set);
            EXPECT_TRUE(reading.readable) << where;
            EXPECT_EQ(reading.accepted, c.accepted) << where;
            EXPECT_EQ(set.variant, c.variant) << where;
            EXPECT_EQ(AllSlots(set), c.slots) << where;
        }
    }
}

// Goes through all 300 pairs of positions, each with three read sizes.
TEST(ReadConfigText, TheFirstOfTwoStatementsWhereverTheyLie) {
    // The reader may look at the lines of a block out of order: the first
    // statement is taken, wherever in the block the two lie, however the
    // reads cut it.
    const std::string filler[] = {"Port 2\n", "; " + std::string(150, '-') + "\r\n", "\n",
                                  "CostFile C:\\COST\r\n"};
    // Places 0 to 24 lie before the filler lines, which number one more than kLines. second may
    // take the last place, first may not.
    constexpr int kLines = 24;
    for (int first = 0; first < kLines; ++first) {
        for (int second = first + 1; second <= kLines; ++second) {
            std::string text;
            for (int line = 0; line <= kLines; ++line) {
                if (line == first) text += "Colors 1\n";
                // Written in lower case and with two numbers. Had it been taken, slots 1 and 2
                // would both read 2; with the first statement slot 2 keeps its 9.
                if (line == second) text += "colors 2 2\r\n";
                text += filler[line % 4];
            }
            // One megabyte is more than the whole text, so there the reader's own room sets the
            // size of a read.
            for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{7}, std::size_t{200}}) {
                ColourSet set = kBuiltInColours;
                const ConfigReading reading = ReadInReadsOf(chunk, text, set);
                // Fatal, so that a broken reader reports one pair and not hundreds.
                ASSERT_TRUE(reading.accepted);
                ASSERT_EQ(AllSlots(set), "1 9 10 11 14 12 48 7 7 7 7 7")
                    << "statements before lines " << first << " and " << second << ", reads of " << chunk;
            }
        }
    }
}

TEST(ReadConfigText, TheKeywordInAnyCaseAfterAnyBlanks) {
    // Each line after a line that the reader passes over; the numbers say
    // which line was taken.
    // clang-format off
    const struct {
        const char* line;
        // Whether this line is the one taken. The reading as a whole is accepted in each case,
        // because "Colors 4 5" follows and is used when the line is passed over.
        bool accepted;
    } cases[] = {
        {"Colors 1 2 3\r\n", true},       {"colors 1 2 3\r\n", true},     {"COLORS 1 2 3\r\n", true},
        {"cOLORS 1 2 3\r\n", true},       {"CoLoRs 1 2 3\n", true},        {" colors 1 2 3\n", true},
        {"\tCOLORS 1 2 3\n", true},        {"\v\fcolors 1 2 3\n", true},    {"\rcolors 1 2 3\n", true},
        {"  \t Colors 1 2 3\n", true},     {"; colors 1 2 3\n", false},     {";colors 1 2 3\n", false},
        {"xcolors 1 2 3\n", false},        {"colour 1 2 3\n", false},       {"color 1 2 3\n", false},
        {"Carrier 1 2 3\n", false},        {"c 1 2 3\n", false},            {"\x1b" "colors 1 2 3\n", false},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The tested line comes first, after an ordinary line, or after a comment that contains
        // the keyword.
        for (const char* before : {"", "Port 2\r\n", "; colors 9 9 9\r\n"}) {
            ColourSet set = kBuiltInColours;
            const ConfigReading reading = ReadBytes(std::string(before) + c.line + "Colors 4 5\r\n", set);
            EXPECT_TRUE(reading.readable) << c.line;
            EXPECT_TRUE(reading.accepted) << c.line;
            EXPECT_EQ(AllSlots(set), c.accepted ? "1 2 3 11 14 12 48 7 7 7 7 7" : "4 5 10 11 14 12 48 7 7 7 7 7")
                << '"' << before << c.line << '"';
        }
    }
}

// A statement with its line break counts even if the next read fails. The same statement without
// one is dropped, since more digits might have followed; at a normal end of the text it would be
// taken.
TEST(ReadConfigStream, AReadThatFailsEndsTheText) {
    // The source gives the bytes, then its reads fail with the errno given
    // (0: none). An interrupted read is made again, and then the text ends.
    const struct {
        const char* name;
        const char* bytes;
        // Both what the callback puts into errno and what the reading must report, except that 0
        // must be reported as EIO.
        int error;
        bool readable;
        const char* slots;
    } cases[] = {
        {"a whole statement before the failure", "Port 2\nColors 1 2 3\n", EIO, true,
         "1 2 3 11 14 12 48 7 7 7 7 7"},
        {"a statement cut by the failure", "Port 2\nColors 1 2 3", EIO, false, kBuiltInSlots},
        {"whole lines before the failure", "Port 2\r\n; Colors 1\r\n", EIO, false, kBuiltInSlots},
        {"the failure at once", "", EACCES, false, kBuiltInSlots},
        {"a failure without an errno", "Port 2", 0, false, kBuiltInSlots},
        {"an interrupted read is made again", "Colors 4 5", EINTR, true, "4 5 10 11 14 12 48 7 7 7 7 7"},
    };
    for (const auto& c : cases) {
        struct Source {
            const std::string bytes;
            int error;
            int calls = 0;
        } source{c.bytes, c.error};
        const ReadSome read = [](void* from, char* into, std::size_t room) -> long {
            auto& s = *static_cast<Source*>(from);
            ++s.calls;
            // The first call gives the bytes and later calls fail. With no bytes the first call
            // fails already.
            if (s.calls == 1 && !s.bytes.empty()) {
                const std::size_t n = std::min(room, s.bytes.size());
                std::memcpy(into, s.bytes.data(), n);
                return static_cast<long>(n);
            }
            // For EINTR, call 1 gives the bytes, call 2 fails and call 3 reports the end. A reader
            // that did not try again would not reach the end and would lose "Colors 4 5", which
            // has no line break.
            if (s.error == EINTR && s.calls > 2) return 0;
            errno = s.error;
            return -1;
        };
        ColourSet set = kBuiltInColours;
        const ConfigReading reading = ReadConfigStream(read, &source, set);
        EXPECT_EQ(reading.readable, c.readable) << c.name;
        // The table has no column for this: a changed set of slots in a readable case means that a
        // statement was taken.
        EXPECT_EQ(reading.accepted, c.readable && std::string(c.slots) != kBuiltInSlots) << c.name;
        EXPECT_EQ(reading.error, c.readable ? 0 : c.error != 0 ? c.error : EIO) << c.name;
        EXPECT_EQ(AllSlots(set), c.slots) << c.name;
    }
}

// Comment lines of exactly size bytes in all.
std::string Filler(std::size_t size) {
    // A full line is 8 + 40 + 2 = 50 bytes, and the last line takes up the rest. For 65416 that is
    // 1308 full lines and 16 bytes: a semicolon, 14 dots and a line break. The text ends in a line
    // break for any size above 0, so what is appended starts a new line.
    std::string text;
    while (text.size() + 50 <= size) text += "; filler" + std::string(40, '.') + "\r\n";
    const std::size_t rest = size - text.size();
    if (rest == 1) text += "\n";
    if (rest >= 2) text += ";" + std::string(rest - 2, '.') + "\n";
    return text;
}

// The longest tail is 109 bytes. At the lowest start it ends before byte 65536, at the highest it
// begins after it, and in between the block's end falls on each byte of it in turn.
TEST(ReadConfigText, LinesAcrossTheReadersBlocks) {
    // The reader takes the file in blocks of 64 KiB: whatever a block's end
    // cuts, a part, a CR LF or Ctrl-Z, reads as it does anywhere else.
    for (std::size_t at = 65536 - 120; at <= 65536 + 20; ++at) {
        // clang-format off
        struct {
            // In the literals below, "\x1a" stands apart from the text after it because C++ would
            // read the C of Colors as another hex digit.
            std::string tail;
            bool accepted;
            const char* slots;
        } cases[] = {
            {std::string(99, 'x') + "Colors 5\r\n", true, "5 9 10 11 14 12 48 7 7 7 7 7"},
            {std::string(98, 'x') + "Colors 5\r\n", false, kBuiltInSlots},
            {"\r\nColors 6\r\n", true, "6 9 10 11 14 12 48 7 7 7 7 7"},
            {"Port 2\r\r\nColors 6 7\r\n", true, "6 7 10 11 14 12 48 7 7 7 7 7"},
            {"\x1a" "Colors 7\n", false, kBuiltInSlots},
            {"Colors 8\r\x1a 9\n", true, "8 9 10 11 14 12 48 7 7 7 7 7"},
        };
        // clang-format on
        for (const auto& c : cases) {
            ColourSet set = kBuiltInColours;
            // 99 x fill a part, so the keyword after them starts the next one. After 98 x the C
            // still belongs to the first part, and no statement is found.
            const ConfigReading reading = ReadBytes(Filler(at) + c.tail, set);
            ASSERT_TRUE(reading.readable);
            ASSERT_EQ(reading.accepted, c.accepted) << "at " << at << ": " << c.tail;
            ASSERT_EQ(AllSlots(set), c.slots) << "at " << at << ": " << c.tail;
        }
    }
}

TEST(ReadConfigFile, StreamsAFileOfAHundredMegabytes) {
    // A sparse file: 100 MB of NUL bytes, then the statement.
    const std::string path = testing::TempDir() + "tintlab-large-" + std::to_string(::getpid()) + ".cfg";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Seeking past the end and writing there leaves a gap that reads as NUL bytes, without writing
    // them out.
    ASSERT_EQ(std::fseek(file, 100L * 1024 * 1024, SEEK_SET), 0);
    // The leading line break is needed. 104857600 NULs leave 67 after the last full part of 99;
    // without the break the statement would share that part and be hidden behind them.
    std::fputs("\nColors 1 2 3 4 5 6 7 8 9 10 11 12\n", file);
    std::fclose(file);

    ColourSet set = kBuiltInColours;
    const ConfigReading reading = ReadConfigFile(path.c_str(), set);
    std::remove(path.c_str());
    EXPECT_TRUE(reading.readable);
    EXPECT_TRUE(reading.accepted);
    EXPECT_EQ(set.variant, LayoutVariant::XeR5);
    EXPECT_EQ(AllSlots(set), "1 2 3 4 5 6 7 8 9 10 11 12");
}

// The errno of the failure must come through and the colours stay untouched. On Linux a directory
// can be opened for reading and only the read fails, so errors of both steps have to be passed on.
TEST(ReadConfigFile, SaysWhyAPathCannotBeRead) {
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {kFixtures + "no-such-file.cfg", ENOENT},
        {kFixtures + "no-such-directory/binkley.cfg", ENOENT},
        {kFixtures, EISDIR},
        {"", ENOENT},
    };
    for (const auto& c : cases) {
        ColourSet set = kBuiltInColours;
        const ConfigReading reading = ReadConfigFile(c.path.c_str(), set);
        EXPECT_FALSE(reading.readable) << c.path;
        EXPECT_FALSE(reading.accepted) << c.path;
        EXPECT_EQ(reading.error, c.error) << c.path;
        EXPECT_EQ(AllSlots(set), kBuiltInSlots) << c.path;
    }
}

TEST(ReadConfigFile, SaysWhenPermissionIsDenied) {
    const std::string path = testing::TempDir() + "tintlab-locked-" + std::to_string(::getpid()) + ".cfg";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("Colors 1 2 3 4 5 6 7 8\n", file);
    std::fclose(file);
    ::chmod(path.c_str(), 0);
    // Tries the access itself: root can open the file in spite of mode 0, and then there is no
    // refusal to test.
    if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
        std::fclose(probe);
        // Removed here because GTEST_SKIP returns from the test at once.
        std::remove(path.c_str());
        GTEST_SKIP() << "running with the right to read any file";
    }
    ColourSet set = kBuiltInColours;
    const ConfigReading reading = ReadConfigFile(path.c_str(), set);
    // Works in spite of mode 0, as on POSIX systems removal depends on the directory's permissions
    // and not on the file's.
    std::remove(path.c_str());
    EXPECT_FALSE(reading.readable);
    EXPECT_EQ(reading.error, EACCES);
    EXPECT_EQ(AllSlots(set), kBuiltInSlots);
}

}  // namespace
}  // namespace tintlab
