/*
 * Carries the program's requests to DOS and the BIOS through software interrupts. The file
 * functions fill a fresh Registers, whose unset fields are 0, and pass it to Call, which turns the
 * carry flag and AX into a FileResult; calls without a FileResult issue their interrupt directly.
 * Memory outside the data segment is reached through FS, so DS and ES stay as the start-up code
 * set them, which the bare offsets handed to DOS depend on.
 */
#include "runtime/dos/Dos.h"

namespace tintlab::dos {

namespace {

// Error 83: the critical-error handler answered "fail"; the extended error
// says what really happened (write protection, no disk, a full disk).
constexpr std::uint16_t kFailOnCritical = 83;

FileResult Call(Registers& r) {
    Interrupt<0x21>(r);
    FileResult result;
    if (r.carry) {
        // ExtendedError issues its own interrupt instead of coming back through Call, so this
        // cannot recurse.
        result.error = r.ax == kFailOnCritical ? ExtendedError() : r.ax;
        // An extended code of 0 would read as success to the caller, so the 83 in AX is kept then.
        if (result.error == 0) result.error = r.ax;
    } else {
        result.value = r.ax;
    }
    return result;
}

}  // namespace

void Video(Registers& r) { Interrupt<0x10>(r); }

void Keyboard(Registers& r) { Interrupt<0x16>(r); }

void OutputCharacter(char c) {
    Registers r;
    r.ax = 0x0200;
    r.dx = static_cast<std::uint8_t>(c);
    Interrupt<0x21>(r);
}

std::uint8_t PeekByte(std::uint16_t segment, std::uint16_t offset) {
    std::uint8_t value;
    // The offset goes in BX because 16-bit addressing takes only BX, BP, SI or DI as a base.
    asm volatile("movw %1, %%fs\n\tmovb %%fs:(%2), %0" : "=q"(value) : "r"(segment), "b"(offset) : "memory");
    return value;
}

std::uint16_t PeekWord(std::uint16_t segment, std::uint16_t offset) {
    std::uint16_t value;
    asm volatile("movw %1, %%fs\n\tmovw %%fs:(%2), %0" : "=r"(value) : "r"(segment), "b"(offset) : "memory");
    return value;
}

void PokeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    asm volatile("movw %0, %%fs\n\tmovw %2, %%fs:(%1)" : : "r"(segment), "b"(offset), "r"(value) : "memory");
}

void CopyWordsOut(std::uint16_t segment, std::uint16_t offset, const std::uint16_t* from, std::uint16_t count) {
    // The count is in words, and the offset wraps within the segment: from FFFEh the second word
    // goes to 0000h.
    for (std::uint16_t i = 0; i < count; ++i)
        PokeWord(segment, static_cast<std::uint16_t>(offset + 2 * i), from[i]);
}

void CopyWordsIn(std::uint16_t segment, std::uint16_t offset, std::uint16_t* to, std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i)
        to[i] = PeekWord(segment, static_cast<std::uint16_t>(offset + 2 * i));
}

std::uint16_t ExtendedError() {
    Registers r;
    r.ax = 0x5900;
    // AH=59h also sets CX, DI and others; the registers hold them.
    Interrupt<0x21>(r);
    return r.ax;
}

FileResult Open(const char* name, std::uint8_t access) {
    Registers r;
    r.ax = static_cast<std::uint16_t>(0x3D00 | access);
    r.dx = Offset(name);
    return Call(r);
}

FileResult Create(const char* name) {
    Registers r;
    r.ax = 0x3C00;
    r.dx = Offset(name);
    return Call(r);
}

FileResult CreateUnique(char* path) {
    Registers r;
    r.ax = 0x5A00;
    r.dx = Offset(path);
    return Call(r);
}

FileResult Read(std::uint16_t handle, void* buffer, std::uint16_t size) {
    Registers r;
    r.ax = 0x3F00;
    r.bx = handle;
    r.cx = size;
    r.dx = Offset(buffer);
    return Call(r);
}

// A full disk is no error to DOS: error is 0 and value is less than size, so callers must compare
// the two. A size of 0 cuts or extends the file to the current position.
FileResult Write(std::uint16_t handle, const void* buffer, std::uint16_t size) {
    Registers r;
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = size;
    r.dx = Offset(buffer);
    return Call(r);
}

FileResult Commit(std::uint16_t handle) {
    Registers r;
    r.ax = 0x6800;
    r.bx = handle;
    return Call(r);
}

FileResult Close(std::uint16_t handle) {
    Registers r;
    r.ax = 0x3E00;
    r.bx = handle;
    return Call(r);
}

FileResult Delete(const char* name) {
    Registers r;
    r.ax = 0x4100;
    r.dx = Offset(name);
    return Call(r);
}

FileResult Rename(const char* from, const char* to) {
    // DS:DX the old name, ES:DI the new one; ES is the data segment already.
    Registers r;
    r.ax = 0x5600;
    r.dx = Offset(from);
    r.di = Offset(to);
    return Call(r);
}

FileResult Attributes(const char* name) {
    Registers r;
    r.ax = 0x4300;
    r.dx = Offset(name);
    FileResult result = Call(r);
    // This service leaves the attributes in CX, not in AX, which Call has stored; on failure value
    // stays 0.
    if (result.error == 0) result.value = r.cx;
    return result;
}

bool IsDevice(std::uint16_t handle) {
    Registers r;
    r.ax = 0x4400;
    r.bx = handle;
    Interrupt<0x21>(r);
    // A failed call, as for a handle that is not open, counts as no device.
    return !r.carry && (r.dx & 0x80) != 0;
}

bool HasDrive(std::uint8_t drive) {
    Registers r;
    r.ax = 0x4408;
    r.bx = drive;
    Interrupt<0x21>(r);
    // Error 15 is an invalid drive; error 1 (a DOS or drive without this
    // IOCTL) says nothing against it.
    return !r.carry || r.ax != 15;
}

void Exit(std::uint8_t status) {
    // This must come before the program ends, or INT 1Bh would still point into memory that DOS
    // has taken back.
    RestoreBreak();
    Registers r;
    r.ax = static_cast<std::uint16_t>(0x4C00 | status);
    Interrupt<0x21>(r);
    __builtin_unreachable();
}

}  // namespace tintlab::dos
