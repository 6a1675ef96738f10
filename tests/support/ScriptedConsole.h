// The in-memory console: the screen model with keys from a script, and a log
// of the operations called, for tests that need no terminal.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/ScreenConsole.h"

namespace tintlab {

class ScriptedConsole : public ScreenConsole {
public:
    explicit ScriptedConsole(const TargetProfile& profile) : ScreenConsole(profile) { NoteCalls(); }

    // Key-model bytes to be read, in order: 0 and a scan code for extended keys.
    void Type(std::initializer_list<int> bytes);
    void Type(std::string_view text);
    // Pointer events, read in order with the keys: a press of the first
    // button on a cell, a step of the wheel (WheelUp or WheelDown).
    void Click(int column, int row);
    void Wheel(InputKind direction);
    bool Starved() const { return starved_; }
    // Keys and pointer events not yet read.
    std::size_t KeysLeft() const { return input_.size(); }

    // One entry per console operation called, such as "GotoXY(1,25)" or
    // "WriteText(Colors)".
    const std::vector<std::string>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }
    // The text of one row, cells 1 to 80.
    std::string RowText(int row) const;

    // What OutputError reports: a write that failed with this error.
    void FailOutput(int error) { outputError_ = error; }
    int OutputError() override;

protected:
    std::uint8_t NextKeyByte() override;
    // Noted as "Bell()".
    void Bell() override;
    InputEvent NextEvent() override;
    // Each entry as "Name(numbers or text)".
    void Noted(const ConsoleCall& call) override;

private:
    std::deque<InputEvent> input_;
    std::vector<std::string> log_;
    bool starved_ = false;
    int outputError_ = 0;
};

}  // namespace tintlab
