// The benchmark's curses reference: the console operations carried out
// through ncurses, so that the program's own editor and layout tables draw
// the same frames through curses' screen update as through TintLab's
// renderer. Colours are the numbers that TintLab sends at the colour depth
// (the fixed 256-colour entries, or the 16 ANSI colours), one colour pair per
// attribute as it is first used.
#pragma once

#include <array>
#include <cstdint>

#include "console/Console.h"
#include "console/ansi/ColourMode.h"

namespace tintlab::bench {

// The colour number that init_pair gets for a PC colour: the entry of the
// 256-colour palette that TintLab sends (also for true colour, which curses
// cannot send), or the ANSI colour 0-15.
short CursesColour(std::uint8_t pcColour, ColourMode mode);

// A console on the curses screen that is current (newterm or initscr done by
// the caller). Keys come from NextKey, which is called once the screen has
// been brought up to date, as the terminal console flushes before it waits.
class CursesConsole : public Console {
public:
    explicit CursesConsole(ColourMode mode) : mode_(mode) {}

    void InitConsole() override {}
    std::uint8_t GetAttribute() override { return 0x07; }
    void SetAttribute(unsigned attribute) override;
    void ClearScreen() override;
    void GotoXY(int column, int row) override;
    void WriteText(const char* text) override;
    std::uint8_t ReadKey() override;
    std::uint8_t ReadKeyEcho() override { return ReadKey(); }
    void ReadLine(unsigned char* buffer) override;
    void HideCursor() override;
    CursorShape GetCursorShape() override { return CursorShape{6, 7}; }
    void SetCursorShape(CursorShape) override;
    void ShowNormalCursor() override;
    bool BeginFullScreen() override { return true; }
    void EndFullScreen() override {}
    // Keys alone: the benchmark has no pointer.
    InputEvent ReadEvent() override { return InputEvent{InputKind::Key, ReadKey()}; }
    const TargetProfile& Profile() const override { return kTargetProfile; }

protected:
    // The next byte of the key model (0 and a scan code for an extended key).
    virtual std::uint8_t NextKey() = 0;

private:
    short Pair(std::uint8_t attribute);

    ColourMode mode_;
    std::array<short, 256> pairs_{};
    short nextPair_ = 1;
    std::uint8_t attribute_ = 0x07;
};

}  // namespace tintlab::bench
