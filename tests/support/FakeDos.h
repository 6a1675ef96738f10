// A fake PC behind runtime/dos/Dos.h, for the host's tests of the DOS
// program's console and save: a file system of names and bytes with the
// faults a DOS disk can show, an 80x25 colour text screen in video memory
// with the BIOS's cursor, and a keyboard of queued BIOS key words.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace tintlab::fake {

struct DosFile {
    std::string bytes;
    std::uint16_t attributes = 0;  // dos::kAttribute...
    bool device = false;           // a character device that a driver installed
};

struct Pc {
    Pc() {
        for (std::uint16_t& cell : video) cell = 0x0720;
    }

    // Files and directories by their full name in capitals ("C:\BT\A.CFG");
    // the root of each drive is there without an entry.
    std::map<std::string, DosFile> files;
    std::string drives = "C";
    // Faults: every write counts all its bytes and none lands (DOSBox on a
    // full host disk); the commit call's error; the n-th rename from now
    // fails with renameError; createError below.
    bool writesVanish = false;
    std::uint16_t commitError = 0;
    int failingRename = 0;
    std::uint16_t renameError = 5;
    int renames = 0;
    // Where not 0: every Create (not CreateUnique) fails with it.
    std::uint16_t createError = 0;

    // The screen: video memory at B800:0000 (blank, light grey on black),
    // the BIOS's cursor (0-based).
    std::uint16_t video[80 * 25];
    int cursorColumn = 0;
    int cursorRow = 0;
    std::uint8_t videoMode = 3;
    // The keyboard: BIOS key words (scan code high, character low); the
    // enhanced read (AH=10h) where the BIOS data says the keyboard is one.
    std::deque<std::uint16_t> keys;
    bool enhancedKeyboard = true;
    bool starved = false;  // a key was read when none was left
    int bells = 0;
    std::string output;  // what went to standard output through DOS

    // Puts a file or a directory there.
    void Put(const std::string& name, const std::string& bytes, std::uint16_t attributes = 0);
    // The bytes of a file, or "(none)".
    std::string Bytes(const std::string& name) const;
    // Every name, in order.
    std::string Names() const;
    // A cell of the screen, 1-based: its character and its attribute.
    std::uint8_t Glyph(int column, int row) const { return video[(row - 1) * 80 + column - 1] & 0xFF; }
    std::uint8_t Attribute(int column, int row) const { return video[(row - 1) * 80 + column - 1] >> 8; }
    std::string RowText(int row) const;
};

// The PC that the DOS layer's functions act on; ResetPc makes it as new
// (references to it stay good), for each test.
Pc& ThePc();
void ResetPc();

}  // namespace tintlab::fake
