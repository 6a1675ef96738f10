// The mouse reports as the editor takes them: the SGR form, ESC [ < button ;
// column ; row and M for a press or m for a release, and the X10 form that
// terminals without it send, ESC [ M and the button, column and row as bytes
// offset by 32 (a release as button 3; the column at most 223, well beyond
// the editor's 80).
#pragma once

#include "console/Console.h"
#include "console/ansi/KeyDecoder.h"

namespace tintlab {

// True for a report that the editor acts on: a press of the first button on
// a cell (Press), or a step of the wheel up or down (WheelUp, WheelDown),
// all without Shift, Alt or Ctrl; event then holds it. Everything else
// (releases, the other buttons, modified presses, motion, the wheel
// sideways, malformed reports) is false: the report is swallowed.
bool ReadSgrMouse(const ControlSequence& report, InputEvent& event);
// The same for a report of either form.
bool ReadMouseReport(const ControlSequence& report, InputEvent& event);

}  // namespace tintlab
