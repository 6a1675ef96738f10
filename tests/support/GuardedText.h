// A text whose terminating NUL is the last byte before memory that cannot be
// read, so that code reading past the end of it faults at once in every
// build, not only under the sanitizers.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string_view>

namespace tintlab {

// Maps whole readable pages with one inaccessible page behind them, and copies the text so that
// its NUL fills the last readable byte. The constructor does all the work; c_str() points into the
// mapping, so the pointer is good only while the object lives. A failed mapping or protection is
// reported as a test failure without throwing, and without a mapping c_str() gives an empty
// string.
class GuardedText {
public:
    explicit GuardedText(std::string_view text) {
        const std::size_t page = PageSize();
        // Rounds the text and its NUL up to whole pages: with 4096-byte pages, 5 characters take
        // 4096 bytes, 4096 characters take 8192.
        const std::size_t readable = (text.size() + 1 + page - 1) / page * page;
        size_ = readable + page;
#if defined(_WIN32)
        void* memory = VirtualAlloc(nullptr, size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        DWORD old = 0;
        if (memory == nullptr ||
            !VirtualProtect(static_cast<char*>(memory) + readable, page, PAGE_NOACCESS, &old)) {
            ADD_FAILURE() << "cannot make a guard page";
        }
#else
        void* memory = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) memory = nullptr;
        if (memory == nullptr || mprotect(static_cast<char*>(memory) + readable, page, PROT_NONE) != 0) {
            ADD_FAILURE() << "cannot make a guard page";
        }
#endif
        memory_ = static_cast<char*>(memory);
        if (memory_ == nullptr) return;
        // With 4096 readable bytes, 5 characters start at offset 4090 and the NUL lands at 4095.
        text_ = memory_ + readable - text.size() - 1;
        // An empty view may hold a null pointer, which memcpy must not get.
        if (!text.empty()) std::memcpy(text_, text.data(), text.size());
        text_[text.size()] = '\0';
    }
    ~GuardedText() {
        if (memory_ == nullptr) return;
#if defined(_WIN32)
        // MEM_RELEASE frees the whole reservation and requires a size of 0.
        VirtualFree(memory_, 0, MEM_RELEASE);
#else
        munmap(memory_, size_);
#endif
    }
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    const char* c_str() const { return text_ != nullptr ? text_ : ""; }

private:
    static std::size_t PageSize() {
#if defined(_WIN32)
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwPageSize;
#else
        return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
    }

    char* memory_ = nullptr;
    char* text_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace tintlab
