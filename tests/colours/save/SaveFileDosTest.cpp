// The DOS program's save, built on the host against a fake of the DOS
// calls (tests/support/FakeDos): what a DOS disk can do to it that DOSBox
// cannot show.
#include <gtest/gtest.h>

#include <string>

#include "colours/save/SaveFile.h"
#include "runtime/dos/Dos.h"
#include "tests/support/FakeDos.h"

namespace tintlab {
namespace {

constexpr char kStatement[] = "Colors 112 9 10 11 14 12 48 7";
const std::string kForeign = "; my mailer\r\nColors 1 2 3 4 5 6 7 8\r\n";
const std::string kOwn = std::string(kSavedFileComment) + "\r\nColors 1 2 3 4 5 6 7 8\r\n";
const std::string kNew = std::string(kSavedFileComment) + "\r\n" + kStatement + "\r\n";

class SaveFileDos : public ::testing::Test {
protected:
    SaveFileDos() { fake::ResetPc(); }
    fake::Pc& pc = fake::ThePc();
    SaveReport report;
};

// The backup's name comes from the file's own name, not from a directory
// with a dot in its name; an older C:\BT.BAK is no business of the save.
TEST_F(SaveFileDos, BackupNamedFromTheLastComponent) {
    pc.Put("C:\\BT.3", "", dos::kAttributeDirectory);
    pc.Put("C:\\BT.3\\BINKLEY.CFG", kForeign);
    pc.Put("C:\\BT.BAK", "someone else's");
    ASSERT_TRUE(SaveStatementFile("C:\\BT.3\\BINKLEY.CFG", kStatement, report)) << report.reason;
    EXPECT_TRUE(report.backupKept);
    EXPECT_STREQ(report.backup, "C:\\BT.3\\BINKLEY.BAK");
    EXPECT_EQ(pc.Bytes("C:\\BT.3\\BINKLEY.BAK"), kForeign);
    EXPECT_EQ(pc.Bytes("C:\\BT.3\\BINKLEY.CFG"), kNew);
    EXPECT_EQ(pc.Bytes("C:\\BT.BAK"), "someone else's");
    EXPECT_EQ(pc.Names(), "C:\\BT.3 C:\\BT.3\\BINKLEY.BAK C:\\BT.3\\BINKLEY.CFG C:\\BT.BAK");
}

// A disk that takes every byte by its count and keeps none (DOSBox on a
// full host disk): the save says so, and the old file stays as it was,
// whether it would have been removed (TintLab's own) or kept as .BAK.
TEST_F(SaveFileDos, WritesThatDidNotLandLeaveTheOldFile) {
    for (const std::string& old : {kOwn, kForeign}) {
        fake::ResetPc();
        pc.Put("TL.CFG", old);
        pc.writesVanish = true;
        EXPECT_FALSE(SaveStatementFile("TL.CFG", kStatement, report));
        EXPECT_STREQ(report.reason, "The disk is full");
        EXPECT_FALSE(report.written || report.backupKept);
        EXPECT_EQ(pc.Bytes("TL.CFG"), old);
        EXPECT_EQ(pc.Names(), "C:\\TL.CFG") << "no backup, no temporary file";
    }
}

// The last rename failing once the old file is NAME.BAK: the old file goes
// back under its name.
TEST_F(SaveFileDos, FinalRenameFailingPutsTheOldFileBack) {
    pc.Put("BINKLEY.CFG", kForeign);
    pc.failingRename = 2;
    EXPECT_FALSE(SaveStatementFile("binkley.cfg", kStatement, report));
    EXPECT_STREQ(report.reason, "Permission denied");
    EXPECT_FALSE(report.written);
    EXPECT_FALSE(report.backupKept) << "the old content is under its own name again";
    EXPECT_EQ(pc.Bytes("BINKLEY.CFG"), kForeign);
    EXPECT_EQ(pc.Names(), "C:\\BINKLEY.CFG");
}

// The same for a file TintLab wrote, which was removed to make way: its
// content is written back from memory.
TEST_F(SaveFileDos, FinalRenameFailingWritesTheOwnFileBack) {
    pc.Put("TL.CFG", kOwn);
    pc.failingRename = 1;
    EXPECT_FALSE(SaveStatementFile("TL.CFG", kStatement, report));
    EXPECT_STREQ(report.reason, "Permission denied");
    EXPECT_FALSE(report.written || report.damaged);
    EXPECT_TRUE(report.restored);
    EXPECT_EQ(pc.Bytes("TL.CFG"), kOwn);
    EXPECT_EQ(pc.Names(), "C:\\TL.CFG");
}

// A DOS before 3.3 or a network redirector has no commit call: "invalid
// function" is no failure, the close writes the file.
TEST_F(SaveFileDos, CommitWithoutTheFunctionStillSaves) {
    pc.commitError = 1;
    ASSERT_TRUE(SaveStatementFile("NEW.CFG", kStatement, report)) << report.reason;
    EXPECT_EQ(pc.Bytes("NEW.CFG"), kNew);
    EXPECT_EQ(pc.Names(), "C:\\NEW.CFG");
}

// Names that DOS cannot take, or that its commands could not name again
// (DEL *.CFG would match every file): refused, nothing made.
TEST_F(SaveFileDos, NamesDosCannotNameAreRefused) {
    pc.Put("BT", "", dos::kAttributeDirectory);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"", "No file name given"},
        {"*.CFG", "A DOS file name cannot hold \"*\""},
        {"BT\\BINKLEY?.CFG", "A DOS file name cannot hold \"?\""},
        {"C:BT\\MY FILE.CFG", "A DOS file name cannot hold a blank"},
        {"A+B.CFG", "A DOS file name cannot hold \"+\""},
        {"BT\\A|B", "A DOS file name cannot hold \"|\""},
        {"C:\\BT\\\"X\".CFG", "A DOS file name cannot hold \"\"\""},
        {"A\tB", "A DOS file name cannot hold a control character"},
        {"BT:X.CFG", "A DOS file name cannot hold \":\""},
        // Device names, with any extension, in any directory.
        {"A\x7F"
         "B",
         "A DOS file name cannot hold a control character"},
        {"aux", "This is the name of a device, not of a file"},
        {"BT\\PRN.CFG", "This is the name of a device, not of a file"},
        {"C:Com9", "This is the name of a device, not of a file"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(SaveStatementFile(c.name, kStatement, report)) << c.name;
        EXPECT_STREQ(report.reason, c.reason) << c.name;
        EXPECT_EQ(pc.Names(), "C:\\BT") << c.name;
    }
}

// What DOS answered, said in words where it has some; any other error by
// its number.
TEST_F(SaveFileDos, DosErrorsAreSaidInWords) {
    const struct {
        std::uint16_t error;
        const char* reason;
    } cases[] = {
        {19, "The disk is write-protected"},
        {21, "The drive is not ready"},
        {32, "The file is in use by another program"},
        {39, "The disk is full"},
        {77, "DOS error 77"},
    };
    for (const auto& c : cases) {
        fake::ResetPc();
        pc.failingRename = 1;
        pc.renameError = c.error;
        EXPECT_FALSE(SaveStatementFile("NEW.CFG", kStatement, report)) << c.error;
        EXPECT_STREQ(report.reason, c.reason) << c.error;
        EXPECT_EQ(pc.Names(), "") << c.error;
    }
}

// An empty file holds nothing worth a copy: replaced, no NAME.BAK.
TEST_F(SaveFileDos, AnEmptyFileIsReplacedWithoutABackup) {
    pc.Put("TL.CFG", "");
    ASSERT_TRUE(SaveStatementFile("TL.CFG", kStatement, report)) << report.reason;
    EXPECT_FALSE(report.backupKept);
    EXPECT_EQ(pc.Bytes("TL.CFG"), kNew);
    EXPECT_EQ(pc.Names(), "C:\\TL.CFG");
}

// A device that a driver installed has a name that no list holds: the
// opened handle tells, and nothing is written to it or renamed.
TEST_F(SaveFileDos, ADriversDeviceIsNoFile) {
    pc.Put("EMMXXXX0", "");
    pc.files["C:\\EMMXXXX0"].device = true;
    EXPECT_FALSE(SaveStatementFile("EMMXXXX0", kStatement, report));
    EXPECT_STREQ(report.reason, "This is the name of a device, not of a file");
    EXPECT_EQ(pc.Names(), "C:\\EMMXXXX0");
}

// DOS renames a read-only file as any other: the save itself refuses, and
// the file stays where and as it is.
TEST_F(SaveFileDos, AReadOnlyFileIsLeftAlone) {
    pc.Put("TL.CFG", kForeign, dos::kAttributeReadOnly);
    EXPECT_FALSE(SaveStatementFile("TL.CFG", kStatement, report));
    EXPECT_STREQ(report.reason, "The file is read-only");
    EXPECT_EQ(pc.Bytes("TL.CFG"), kForeign);
    EXPECT_EQ(pc.Names(), "C:\\TL.CFG");
}

// A file TintLab wrote that can be neither replaced nor written back: the
// message gives the statement it held.
TEST_F(SaveFileDos, AnOwnFileLostSaysTheStatementItHeld) {
    pc.Put("TL.CFG", kOwn);
    pc.failingRename = 1;
    pc.createError = 5;
    EXPECT_FALSE(SaveStatementFile("TL.CFG", kStatement, report));
    EXPECT_TRUE(report.damaged);
    EXPECT_FALSE(report.restored);
    EXPECT_STREQ(report.oldStatement, "Colors 1 2 3 4 5 6 7 8");
}

// A foreign file that has the .BAK name already cannot be its own backup:
// refused, and the file stays.
TEST_F(SaveFileDos, AFileNamedAsItsBackupIsKept) {
    pc.Put("OLD.BAK", kForeign);
    EXPECT_FALSE(SaveStatementFile("old.bak", kStatement, report));
    EXPECT_STREQ(report.reason, "The file's own name is its backup name");
    EXPECT_EQ(pc.Bytes("OLD.BAK"), kForeign);
    EXPECT_EQ(pc.Names(), "C:\\OLD.BAK");
}

}  // namespace
}  // namespace tintlab
