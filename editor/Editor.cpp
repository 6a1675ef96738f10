#include "editor/Editor.h"

#include <cstdint>
#include <cstdio>

#include "console/Console.h"
#include "console/Platform.h"
#include "editor/Preview.h"

namespace tintlab {

namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kExtendedKey = 0;
constexpr unsigned kStatusAttribute = 7;
constexpr int kStatusRow = 25;
// Later lines carry this many blanks behind the text, but never into the
// last column: a write there would scroll the screen.
constexpr int kStatusBlanks = 16;
constexpr int kStatusLastColumn = 79;

enum class Action { BackgroundDown, BackgroundUp, ForegroundDown, ForegroundUp, PreviousArea, NextArea };

struct KeyRule {
    std::uint8_t code;  // scan code of the cursor or paging key; the plain capital with that code acts alike
    Action action;
};

constexpr KeyRule kKeyRules[] = {
    {kScanUp, Action::BackgroundDown},    // 72, 'H'
    {kScanDown, Action::BackgroundUp},    // 80, 'P'
    {kScanLeft, Action::ForegroundDown},  // 75, 'K'
    {kScanRight, Action::ForegroundUp},   // 77, 'M'
    {kScanPageUp, Action::PreviousArea},  // 73, 'I'
    {kScanPageDown, Action::NextArea},    // 81, 'Q'
};

// What the loop has to show again after a key.
enum class Redraw { StatusLine, PreviewAndStatusLine };

struct EditorState {
    ColourSet* colours;
    unsigned workAreaCount;
    std::uint16_t current;  // index of the current work area; 0 is slot 1
    int statusLength;       // characters of the status line's text now shown
};

Slot& CurrentSlot(EditorState& state) { return state.colours->slots[state.current]; }

// The colour keys change one nibble and always leave a value from 0 to 255:
// bits above bit 7 of a value from outside are dropped here.
Slot StepBackground(Slot value, unsigned add) {
    return static_cast<Slot>((static_cast<unsigned>(value) + add) & 255u);
}

Slot StepForeground(Slot value, unsigned add) {
    const unsigned v = static_cast<unsigned>(value);
    return static_cast<Slot>((v & 240u) | (((v & 15u) + add) & 15u));
}

Redraw Apply(Action action, EditorState& state) {
    const unsigned count = state.workAreaCount;
    switch (action) {
    case Action::BackgroundDown: CurrentSlot(state) = StepBackground(CurrentSlot(state), 240); break;
    case Action::BackgroundUp: CurrentSlot(state) = StepBackground(CurrentSlot(state), 16); break;
    case Action::ForegroundDown: CurrentSlot(state) = StepForeground(CurrentSlot(state), 15); break;
    case Action::ForegroundUp: CurrentSlot(state) = StepForeground(CurrentSlot(state), 1); break;
    case Action::PreviousArea:
        state.current = static_cast<std::uint16_t>((state.current + count - 1) % count);
        return Redraw::StatusLine;
    case Action::NextArea:
        state.current = static_cast<std::uint16_t>((state.current + 1) % count);
        return Redraw::StatusLine;
    }
    return Redraw::PreviewAndStatusLine;
}

Redraw HandleKey(std::uint8_t code, EditorState& state) {
    for (const KeyRule& rule : kKeyRules) {
        if (rule.code == code) return Apply(rule.action, state);
    }
    return Redraw::StatusLine;
}

// Row 25: the current work area's name and value. Later lines carry 16
// blanks more, which cover what a longer previous line left to the right.
// With a value above 255 the text is up to 71 characters long: the blanks
// then stop at column 79, and cover a previous line longer by more than 16.
void StatusLine(EditorState& state, bool first) {
    const char* name = kWorkAreaNames[state.current];
    const unsigned value = static_cast<unsigned>(CurrentSlot(state));
    char text[96];
    const int length = std::snprintf(text, sizeof text, "Current work area: %s (#%03u=$%02X)", name, value, value);
    SetAttribute(kStatusAttribute);
    GotoXY(1, kStatusRow);
    if (first) {
        WriteFormatted("%s", text);
    } else {
        int blanks = state.statusLength - length > kStatusBlanks ? state.statusLength - length : kStatusBlanks;
        if (length + blanks > kStatusLastColumn) blanks = length < kStatusLastColumn ? kStatusLastColumn - length : 0;
        WriteFormatted("%s%*s", text, blanks, "");
    }
    state.statusLength = length;
}

std::uint8_t ReadKeyCode(bool& leave) {
    const std::uint8_t first = ReadKey();
    leave = first == kEsc;
    if (leave) return first;
    // Only the first byte can mean Esc: an extended key with scan code 27 stays.
    return first == kExtendedKey ? ReadKey() : first;
}

}  // namespace

void EditColours(ColourSet& colours) {
    EditorState state{&colours, ValueCount(colours.variant), 0, 0};

    CursorShape savedShape{};
    if (kPlatform.keepsCursorShape) savedShape = GetCursorShape();
    HideCursor();
    SetAttribute(0);
    ClearScreen();
    if (!kPlatform.clearHomes) GotoXY(1, 1);
    DrawPreview(colours);
    StatusLine(state, true);

    for (;;) {
        bool leave = false;
        const std::uint8_t code = ReadKeyCode(leave);
        if (leave) break;
        if (HandleKey(code, state) == Redraw::PreviewAndStatusLine) DrawPreview(colours);
        StatusLine(state, false);
    }

    if (kPlatform.keepsCursorShape) {
        SetCursorShape(savedShape);
    } else {
        ShowNormalCursor();
    }
}

}  // namespace tintlab
