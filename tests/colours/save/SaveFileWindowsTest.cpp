// Saving on Windows (run under Wine in the tests): the file's exact bytes,
// no temporary file left, and the names that must change nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "colours/save/SaveFile.h"

namespace tintlab {
namespace {

namespace fs = std::filesystem;

const char kStatement[] = "Colors 112 9 10 11 14 12 48 7";
const std::string kSaved = std::string(kSavedFileComment) + "\r\n" + kStatement + "\r\n";

// Binary mode keeps CR LF as it stands on disk, so a save with bare LF fails the comparison. A
// file that cannot be opened reads as an empty string, so a missing file shows up as a mismatch
// with kSaved.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test works in an empty directory of its own, which lets Entries() compare the whole listing
// and so catch a stray temporary file or copy.
class SaveFileWindows : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tintlab-save-" + std::to_string(GetCurrentProcessId()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run that was killed may have left a directory of this name, since process ids
        // come round again.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Windows refuses to delete a read-only file, and the test of refused names leaves
        // locked.cfg marked so; the attributes have to go first.
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        fs::remove_all(dir_);
    }
    // The bytes as typed, behind the directory (a path would convert them).
    std::string Name(const std::string& name) const { return dir_.string() + "\\" + name; }
    // Sorted because directory_iterator promises no order. The listing does not descend, so a
    // directory counts as one name whatever it holds.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    fs::path dir_;
};

TEST_F(SaveFileWindows, WritesTheTwoLinesAndLeavesNoTemporaryFile) {
    SaveReport report;
    ASSERT_TRUE(SaveStatementFile(Name("binkley.cfg").c_str(), kStatement, report)) << report.reason;
    EXPECT_TRUE(report.written);
    EXPECT_FALSE(report.backupKept);
    EXPECT_EQ(Bytes(dir_ / "binkley.cfg"), kSaved);
    EXPECT_EQ(Entries(), std::vector<std::string>{"binkley.cfg"});

    // A file that TintLab wrote is replaced without a copy.
    SaveReport again;
    ASSERT_TRUE(SaveStatementFile(Name("binkley.cfg").c_str(), kStatement, again)) << again.reason;
    EXPECT_FALSE(again.backupKept);
    EXPECT_EQ(Entries(), std::vector<std::string>{"binkley.cfg"});
}

TEST_F(SaveFileWindows, AForeignFileIsKeptAsBakBeforeItIsReplacedWhole) {
    // Both old files are longer than what replaces them: 535 bytes here, 950 in the older copy.
    // Overwriting either without cutting it to length would leave a tail of x or y that the byte
    // comparisons catch.
    const std::string old = "; by hand\r\nColors 1 2 3 4 5 6 7 8\r\n" + std::string(500, 'x');
    Write("old.cfg", old);
    Write("old.cfg.bak", "an older copy, longer than the file it was made of" + std::string(900, 'y'));
    SaveReport report;
    ASSERT_TRUE(SaveStatementFile(Name("old.cfg").c_str(), kStatement, report)) << report.reason;
    EXPECT_TRUE(report.backupKept);
    // Named as the file was, where no link moved it.
    EXPECT_EQ(std::string(report.backup), Name("old.cfg") + ".bak");
    EXPECT_EQ(Bytes(dir_ / "old.cfg"), kSaved);
    EXPECT_EQ(Bytes(dir_ / "old.cfg.bak"), old);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"old.cfg", "old.cfg.bak"}));
}

TEST_F(SaveFileWindows, AHardLinkedFileIsWrittenInPlace) {
    // Replacing the name would split it from its other link.
    for (const std::string& old : {"; by hand\r\nColors 1 2 3 4 5 6 7 8\r\n" + std::string(400, 'x'),
                                   std::string(kSavedFileComment) + "\r\nColors 1 2 3 4 5 6 7 8\r\n"}) {
        // The foreign content has 435 bytes. The program's own has 26 bytes beyond
        // kSavedFileComment, so telling them apart by size works only while that comment has at
        // most 74 characters.
        const bool foreign = old.size() > 100;
        SCOPED_TRACE(foreign ? "a foreign file" : "a file of TintLab's");
        Write("a.cfg", old);
        ASSERT_TRUE(CreateHardLinkW((dir_ / "b.cfg").c_str(), (dir_ / "a.cfg").c_str(), nullptr));
        SaveReport report;
        ASSERT_TRUE(SaveStatementFile(Name("a.cfg").c_str(), kStatement, report)) << report.reason;
        EXPECT_EQ(Bytes(dir_ / "a.cfg"), kSaved);
        EXPECT_EQ(Bytes(dir_ / "b.cfg"), kSaved) << "the other name sees the new content";
        EXPECT_EQ(report.backupKept, foreign);
        std::vector<std::string> entries{"a.cfg", "b.cfg"};
        if (foreign) {
            entries.insert(entries.begin() + 1, "a.cfg.bak");
            EXPECT_EQ(Bytes(dir_ / "a.cfg.bak"), old);
        }
        EXPECT_EQ(Entries(), entries);
        // The second round needs all three names free: CreateHardLinkW fails on an existing b.cfg,
        // and a leftover a.cfg.bak would spoil the listing. Where no copy was made, fs::remove
        // just returns false.
        fs::remove(dir_ / "a.cfg");
        fs::remove(dir_ / "b.cfg");
        fs::remove(dir_ / "a.cfg.bak");
    }
}

TEST_F(SaveFileWindows, NamesThatOnlyLookLikeDevicesAreFiles) {
    // Each comes close to a reserved name: more letters after CON, two digits after COM, a digit
    // after nul, a zero in place of 1 to 9, an underscore after aux.
    for (const char* name : {"CONSOLE.cfg", "COM10", "nul1.cfg", "LPT0", "aux_x"}) {
        SaveReport report;
        EXPECT_TRUE(SaveStatementFile(Name(name).c_str(), kStatement, report)) << name << ": " << report.reason;
        EXPECT_EQ(Bytes(dir_ / name), kSaved) << name;
    }
}

TEST_F(SaveFileWindows, TheNameIsCodePage437AsTyped) {
    SaveReport report;
    // "été.cfg" as the console's code page 437 has it.
    ASSERT_TRUE(SaveStatementFile(Name("\x82t\x82.cfg").c_str(), kStatement, report)) << report.reason;
    // The wide literal reaches the file system without a code page conversion. A save that took
    // 0x82 in another code page would create another name, and Bytes() would find nothing here.
    EXPECT_EQ(Bytes(dir_ / L"\u00E9t\u00E9.cfg"), kSaved);
}

TEST_F(SaveFileWindows, RefusedNamesChangeNothingAndSayWhy) {
    const std::string old = "; old\r\nColors 1 2 3 4 5 6 7 8\r\n";
    Write("locked.cfg", old);
    ASSERT_TRUE(SetFileAttributesW((dir_ / "locked.cfg").c_str(), FILE_ATTRIBUTE_READONLY));
    fs::create_directories(dir_ / "sub");
    // The device rows vary the case, the extension, a space before it, and the directory or drive
    // in front; none of these turns a device name into a file name.
    const struct {
        // Owned strings, since Name() returns a temporary that a const char* would outlive.
        std::string name;
        const char* reason;
    } cases[] = {
        {"", "No file name given"},
        {Name("locked.cfg"), "Permission denied"},
        {Name("sub"), "Is a directory"},
        {Name("new\\"), "Is a directory"},
        {Name("missing\\x.cfg"), "No such file or directory"},
        {"NUL", "Not a regular file (a device name)"},
        {"con", "Not a regular file (a device name)"},
        {"CON.cfg", "Not a regular file (a device name)"},
        {Name("aux .txt"), "Not a regular file (a device name)"},
        {Name("sub\\COM1"), "Not a regular file (a device name)"},
        {"lpt9.log", "Not a regular file (a device name)"},
        {"\\\\.\\PhysicalDrive0", "Not a regular file (a device name)"},
        {"C:NUL", "Not a regular file (a device name)"},
    };
    for (const auto& c : cases) {
        SaveReport report;
        EXPECT_FALSE(SaveStatementFile(c.name.c_str(), kStatement, report)) << c.name;
        EXPECT_FALSE(report.written) << c.name;
        EXPECT_EQ(std::string(report.reason), c.reason) << c.name;
        EXPECT_EQ(Bytes(dir_ / "locked.cfg"), old) << c.name;
        EXPECT_EQ(Entries(), (std::vector<std::string>{"locked.cfg", "sub"})) << c.name;
        // Entries() does not look inside sub, so a file made there, such as COM1, would show only
        // here.
        EXPECT_TRUE(fs::is_empty(dir_ / "sub")) << c.name;
    }
}

}  // namespace
}  // namespace tintlab
