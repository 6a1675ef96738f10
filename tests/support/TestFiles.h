// Files for the tests that run on a Unix host, unit and end-to-end alike:
// a scratch directory, a file's bytes and a directory's names.
#pragma once

#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace tintlab {

// A fresh directory under the tests' temporary directory, removed with
// everything in it, also what a test left without permissions.
class TempDirectory {
public:
    TempDirectory() : TempDirectory(::testing::TempDir()) {}
    // In another directory, for a file system of another kind (/dev/shm).
    explicit TempDirectory(std::string parent) {
        if (!parent.empty() && parent.back() != '/') parent += '/';
        std::string pattern = parent + "tintlab-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot make a directory from " << pattern;
            return;
        }
        path_ = pattern;
    }
    ~TempDirectory() {
        if (path_.empty()) return;
        namespace fs = std::filesystem;
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        // Each directory gets its permissions back before it is entered.
        std::error_code error;
        for (fs::recursive_directory_iterator entry(path_, error), end; !error && entry != end;
             entry.increment(error)) {
            if (entry->symlink_status(ignored).type() == fs::file_type::directory) {
                fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
            }
        }
        fs::remove_all(path_, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Notes the working directory and goes back to it when the scope ends.
class SavedWorkingDirectory {
public:
    SavedWorkingDirectory() : path_(std::filesystem::current_path()) {}
    ~SavedWorkingDirectory() {
        std::error_code error;
        std::filesystem::current_path(path_, error);
        EXPECT_FALSE(error) << "cannot go back to " << path_;
    }
    SavedWorkingDirectory(const SavedWorkingDirectory&) = delete;
    SavedWorkingDirectory& operator=(const SavedWorkingDirectory&) = delete;

private:
    std::filesystem::path path_;
};

// The file's bytes; empty where it cannot be read.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The names in a directory, sorted; none where it cannot be read.
inline std::vector<std::string> DirectoryEntries(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tintlab
