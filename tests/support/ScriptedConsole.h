// The in-memory console: the screen model with keys from a script, and a log
// of the operations called, for tests that need no terminal. Each operation
// notes itself in the log, then acts on the model as the screen console does.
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
    explicit ScriptedConsole(const TargetProfile& profile) : ScreenConsole(profile) {}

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

    void InitConsole() override;
    std::uint8_t GetAttribute() override;
    void SetAttribute(unsigned attribute) override;
    void ClearScreen() override;
    void GotoXY(int column, int row) override;
    void WriteText(const char* text) override;
    void WriteTypedText(const char* text) override;
    std::uint8_t ReadKey() override;
    std::uint8_t ReadKeyEcho() override;
    void ReadLine(unsigned char* buffer) override;
    InputEvent ReadEvent() override;
    void HideCursor() override;
    CursorShape GetCursorShape() override;
    void SetCursorShape(CursorShape shape) override;
    void ShowNormalCursor() override;
    bool BeginFullScreen() override;
    void EndFullScreen() override;
    bool CheckFullScreen() override;
    int OutputError() override;

protected:
    std::uint8_t NextKeyByte() override;
    // Noted as "Bell()".
    void Bell() override;
    InputEvent NextEvent() override;

private:
    // An entry "Name(numbers)" or "Name(text)".
    void Note(const char* operation, std::initializer_list<long long> numbers = {});
    void Note(const char* operation, const char* text);

    std::deque<InputEvent> input_;
    std::vector<std::string> log_;
    bool starved_ = false;
    int outputError_ = 0;
};

}  // namespace tintlab
