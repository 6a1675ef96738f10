// What a test that drops to another user (nobody) runs: a copy of the
// program in a directory every user may enter.
#pragma once

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/TestFiles.h"

namespace tintlab {

// A copy of a program that other users can run (a test that drops to
// nobody): the build may lie in a directory that only its owner may enter
// (a clone in root's home, or in what mktemp -d made).
class CopyForOtherUsers {
public:
    explicit CopyForOtherUsers(const std::string& program) : path_(dir_ / program.substr(program.rfind('/') + 1)) {
        std::error_code error;
        std::filesystem::copy_file(program, path_, error);
        EXPECT_FALSE(error) << "cannot copy " << program << ": " << error.message();
        EXPECT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
        EXPECT_EQ(chmod(path_.c_str(), 0755), 0);
    }
    const std::string& Path() const { return path_; }

private:
    const TempDirectory dir_;
    const std::string path_;
};

}  // namespace tintlab
