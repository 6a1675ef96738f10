#include "console/ansi/MouseReport.h"

namespace tintlab {

namespace {

// The bits of the button number.
constexpr int kButtonBits = 3;             // 0 first, 1 middle, 2 right; with kWheel up, down, left, right
constexpr int kModifierBits = 4 | 8 | 16;  // Shift, Alt (Meta), Ctrl
constexpr int kMotion = 32;
constexpr int kWheel = 64;
constexpr int kExtraButtons = 128;  // buttons 8 to 11

// The button number and the cell of a press, in either form.
bool ReadButton(const ControlSequence& report, InputEvent& event) {
    const int button = report.parameters[0];
    const int column = report.parameters[1];
    const int row = report.parameters[2];
    if (column < 1 || row < 1) return false;
    if ((button & (kModifierBits | kMotion | kExtraButtons)) != 0 || button > 255) return false;
    if ((button & kWheel) != 0) {
        if ((button & kButtonBits) > 1) return false;  // the wheel sideways
        event = {(button & kButtonBits) == 0 ? InputKind::WheelUp : InputKind::WheelDown, 0, column, row};
        return true;
    }
    if ((button & kButtonBits) != 0) return false;
    event = {InputKind::Press, 0, column, row};
    return true;
}

}  // namespace

bool ReadSgrMouse(const ControlSequence& report, InputEvent& event) {
    if (report.kind != SequenceKind::MouseSgr || report.prefix != '<' || report.intermediate != 0 ||
        report.final != 'M' || report.count != 3) {
        return false;
    }
    return ReadButton(report, event);
}

bool ReadMouseReport(const ControlSequence& report, InputEvent& event) {
    if (report.kind == SequenceKind::MouseX10) return report.count == 3 && ReadButton(report, event);
    return ReadSgrMouse(report, event);
}

}  // namespace tintlab
