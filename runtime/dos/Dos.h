// The real-mode services the DOS program is built on: software interrupts
// with their registers, and bytes beyond the program's own data segment.
//
// The program runs with DS = ES = SS (its data segment) and CS its code
// segment; FS is free for reaching other segments (video memory, the PSP,
// the BIOS data area), so nothing here changes DS or ES.
#pragma once

#include <cstdint>

namespace tintlab::dos {

struct Registers {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    std::uint16_t si = 0;
    std::uint16_t di = 0;
    bool carry = false;
};

// INT n with the registers as given; the registers as the service left them.
template <int N>
inline void Interrupt(Registers& r) {
    std::uint8_t carry = 0;
    asm volatile("int %[n]\n\tsetc %[carry]"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di), [carry] "=qm"(carry)
                 : [n] "i"(N)
                 : "cc", "memory");
    r.carry = carry != 0;
}

// The offset of an object in the data segment, as DOS and the BIOS take it.
inline std::uint16_t Offset(const void* p) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

// What the console and the save use of the machine, out of line so that
// the host's tests can put a fake PC in their place (tests/support/FakeDos).

// INT 10h, the video BIOS, and INT 16h, the keyboard BIOS.
void Video(Registers& r);
void Keyboard(Registers& r);
// One character to standard output through DOS (INT 21h AH=02h).
void OutputCharacter(char c);

std::uint8_t PeekByte(std::uint16_t segment, std::uint16_t offset);
std::uint16_t PeekWord(std::uint16_t segment, std::uint16_t offset);
void PokeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);
// Words copied between the data segment and another segment.
void CopyWordsOut(std::uint16_t segment, std::uint16_t offset, const std::uint16_t* from, std::uint16_t count);
void CopyWordsIn(std::uint16_t segment, std::uint16_t offset, std::uint16_t* to, std::uint16_t count);

// The segment of the program's PSP, kept by the start-up code.
std::uint16_t PspSegment();

// File services of INT 21h. Each gives 0 or the DOS error code (the
// extended one where DOS reports a critical error as "fail").
struct FileResult {
    std::uint16_t error = 0;
    std::uint16_t value = 0;  // a handle, a count or the attributes
};

inline constexpr std::uint16_t kAttributeReadOnly = 0x01;
inline constexpr std::uint16_t kAttributeDirectory = 0x10;
inline constexpr std::uint16_t kAttributeVolume = 0x08;

FileResult Open(const char* name, std::uint8_t access);  // access 0 read, 1 write, 2 both
FileResult Create(const char* name);
// A new file of a unique name in the directory that path names (ending in
// a backslash or empty); its name is put behind the directory in path.
FileResult CreateUnique(char* path);
FileResult Read(std::uint16_t handle, void* buffer, std::uint16_t size);
FileResult Write(std::uint16_t handle, const void* buffer, std::uint16_t size);
// Commits the file's buffers to the disk; error 1 (invalid function) from
// a DOS before 3.3 or a network redirector, which have no commit.
FileResult Commit(std::uint16_t handle);
FileResult Close(std::uint16_t handle);
FileResult Delete(const char* name);
FileResult Rename(const char* from, const char* to);
FileResult Attributes(const char* name);
// Whether the handle is a character device (IOCTL information bit 7).
bool IsDevice(std::uint16_t handle);
// Whether DOS has the drive (1 for A:, 2 for B: ...), without touching its
// disk (IOCTL 4408h: removable media or not).
bool HasDrive(std::uint8_t drive);

// The DOS error code behind the last failed call (INT 21h AH=59h).
std::uint16_t ExtendedError();

// Puts back the Ctrl-Break vector and the BREAK setting that the start-up
// code changed.
void RestoreBreak();

// Ends the program with the status, the break handling given back first.
[[noreturn]] void Exit(std::uint8_t status);

}  // namespace tintlab::dos
