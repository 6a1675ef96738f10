#include "editor/Editor.h"

#include <cstdint>
#include <cstdio>

#include "base/TargetProfile.h"
#include "colours/Statement.h"
#include "console/Console.h"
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

enum class Action {
    BackgroundDown,
    BackgroundUp,
    ForegroundDown,
    ForegroundUp,
    PreviousArea,
    NextArea,
    SelectArea,
};

struct KeyRule {
    std::uint8_t code;  // scan code of the cursor or paging key; the plain capital with that code acts alike
    Action action;
};

// Up lowers the background colour by one and Down raises it, on purpose;
// Left and Right lower and raise the foreground. All four wrap around.
constexpr KeyRule kKeyRules[] = {
    {kScanUp, Action::BackgroundDown},    // 72, 'H'
    {kScanDown, Action::BackgroundUp},    // 80, 'P'
    {kScanLeft, Action::ForegroundDown},  // 75, 'K'
    {kScanRight, Action::ForegroundUp},   // 77, 'M'
    {kScanPageUp, Action::PreviousArea},  // 73, 'I'
    {kScanPageDown, Action::NextArea},    // 81, 'Q'
};

// What the loop has to show again after a key or a pointer event.
enum class Redraw { Nothing, StatusLine, PreviewAndStatusLine };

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

// area: for SelectArea, the index of the work area to make current.
Redraw Apply(Action action, EditorState& state, std::uint16_t area = 0) {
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
    case Action::SelectArea: state.current = area; return Redraw::StatusLine;
    }
    return Redraw::PreviewAndStatusLine;
}

Redraw HandleKey(std::uint8_t code, EditorState& state) {
    for (const KeyRule& rule : kKeyRules) {
        if (rule.code == code) return Apply(rule.action, state);
    }
    return Redraw::StatusLine;
}

// The pointer: a press on the preview selects the work area that colours the
// cell, as a paging key would; a press anywhere else does nothing at all.
// The wheel pages like Page Up and Page Down.
Redraw HandlePointer(const InputEvent& event, EditorState& state) {
    switch (event.kind) {
    case InputKind::Press: {
        // The layouts own their cells by slots within the work areas only.
        const int slot = WorkAreaAt(state.colours->variant, event.column, event.row);
        if (slot == 0) return Redraw::Nothing;
        return Apply(Action::SelectArea, state, static_cast<std::uint16_t>(slot - 1));
    }
    case InputKind::WheelUp: return Apply(Action::PreviousArea, state);
    case InputKind::WheelDown: return Apply(Action::NextArea, state);
    case InputKind::Key: break;
    }
    return Redraw::Nothing;
}

// Row 25: the current work area's name and value. Later lines carry 16
// blanks more, which cover what a longer previous line left to the right.
// With a value above 255 the text is up to 71 characters long: the blanks
// then stop at column 79, and cover a previous line longer by more than 16.
void StatusLine(Console& console, EditorState& state, bool first) {
    const char* name = kWorkAreaNames[state.current];
    const unsigned value = static_cast<unsigned>(CurrentSlot(state));
    char text[96];
    const int length = std::snprintf(text, sizeof text, "Current work area: %s (#%03u=$%02X)", name, value, value);
    console.SetAttribute(kStatusAttribute);
    console.GotoXY(1, kStatusRow);
    if (first) {
        WriteFormatted(console, "%s", text);
    } else {
        int blanks = state.statusLength - length > kStatusBlanks ? state.statusLength - length : kStatusBlanks;
        if (length + blanks > kStatusLastColumn)
            blanks = length < kStatusLastColumn ? kStatusLastColumn - length : 0;
        WriteFormatted(console, "%s%*s", text, blanks, "");
    }
    state.statusLength = length;
}

// Reads one key or pointer event and acts on it; false for Esc.
bool HandleInput(Console& console, EditorState& state, Redraw& redraw) {
    const InputEvent input = console.ReadEvent();
    if (input.kind != InputKind::Key) {
        redraw = HandlePointer(input, state);
        return true;
    }
    if (input.key == kEsc) return false;
    // Only the first byte can mean Esc: an extended key with scan code 27 stays.
    const std::uint8_t code = input.key == kExtendedKey ? console.ReadKey() : input.key;
    redraw = HandleKey(code, state);
    return true;
}

// Tells a console that shares the colours being edited what they are now.
void NoteColours(Console& console, const ColourSet& colours) {
    if (console.SharesColours()) console.NoteColours(FormatStatement(colours).text);
}

}  // namespace

void EditColours(Console& console, ColourSet& colours) {
    EditorState state{&colours, ValueCount(colours.variant), 0, 0};
    const TargetProfile& profile = console.Profile();

    CursorShape savedShape{};
    if (profile.keepsCursorShape) savedShape = console.GetCursorShape();
    console.HideCursor();
    console.SetAttribute(0);
    console.ClearScreen();
    if (!profile.clearHomes) console.GotoXY(1, 1);
    DrawPreview(console, colours);
    NoteColours(console, colours);
    StatusLine(console, state, true);

    for (Redraw redraw = Redraw::Nothing; HandleInput(console, state, redraw);) {
        if (redraw == Redraw::PreviewAndStatusLine) {
            DrawPreview(console, colours);
            NoteColours(console, colours);
        }
        if (redraw != Redraw::Nothing) StatusLine(console, state, false);
    }

    if (profile.keepsCursorShape) {
        console.SetCursorShape(savedShape);
    } else {
        console.ShowNormalCursor();
    }
}

}  // namespace tintlab
