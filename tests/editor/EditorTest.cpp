#include "editor/Editor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "editor/Preview.h"
#include "tests/support/ConsoleScript.h"
#include "tests/support/ScriptedConsole.h"

namespace tintlab {
namespace {

constexpr Slot kMaxSlot = static_cast<Slot>(-1);
const char* const kMaxShown = kTargetProfile.target == Target::Os2 ? "#4294967295=$FFFFFFFF" : "#65535=$FFFF";

std::string Times(int count, const std::string& keys) {
    std::string all;
    for (int i = 0; i < count; ++i) all += keys;
    return all;
}

const std::string kUp = Keys({0, 72});
const std::string kDown = Keys({0, 80});
const std::string kLeft = Keys({0, 75});
const std::string kRight = Keys({0, 77});
const std::string kPageUp = Keys({0, 73});
const std::string kPageDown = Keys({0, 81});

std::string FirstStatus(int slot, const std::string& shown) {
    return std::string("Current work area: ") + kWorkAreaNames[slot - 1] + " (" + shown + ")";
}
std::string LaterStatus(int slot, const std::string& shown) {
    return FirstStatus(slot, shown) + std::string(16, ' ');
}

std::vector<std::string> StatusEntries(const std::string& text) {
    return {"SetAttribute(7)", "GotoXY(1,25)", "WriteText(" + text + ")"};
}

// What the preview does for a set, recorded on a console of its own.
std::vector<std::string> PreviewLog(const ColourSet& colours) {
    ScriptedConsole reference(kTargetProfile);
    DrawPreview(reference, colours);
    return reference.Log();
}

// The status line as row 25 shows it, without the blanks behind it.
std::string StatusRow(const ScriptedConsole& console) {
    std::string text = console.RowText(25);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// A value as the status line shows it, for a value from 0 to 255.
std::string Shown(Slot value) {
    char text[16];
    std::snprintf(text, sizeof text, "#%03u=$%02X", static_cast<unsigned>(value), static_cast<unsigned>(value));
    return text;
}

// What the loop did for the n-th event read (counting from 0): the log
// entries after that read, up to the next event read.
std::vector<std::string> AfterEvent(const std::vector<std::string>& log, int n) {
    std::vector<std::string> entries;
    int seen = -1;
    for (const std::string& entry : log) {
        if (entry == "ReadEvent()") {
            if (seen++ == n) break;
            continue;
        }
        if (seen == n) entries.push_back(entry);
    }
    return entries;
}

class Editor : public ::testing::Test {
protected:
    // Runs the editor over the script, which ends with Esc.
    void Run(const std::string& keys) {
        console_.Type(std::string_view(keys));
        console_.Type({27});
        EditColours(console_, colours_);
    }

    ScriptedConsole console_{kTargetProfile};
    ColourSet colours_ = kBuiltInColours;
};

constexpr LayoutVariant kBt260 = LayoutVariant::Bt260;
constexpr LayoutVariant kXeR1 = LayoutVariant::XeR1;
constexpr LayoutVariant kXeR5 = LayoutVariant::XeR5;

struct KeyCase {
    const char* name;
    LayoutVariant variant;
    std::vector<std::pair<int, Slot>> start;  // slot number, value before the run
    std::string keys;
    std::vector<std::pair<int, Slot>> changed;  // slot number, value after the run
    int area;                                   // slot number of the work area left current
    std::string shown;                          // its value as the status line shows it
};

TEST_F(Editor, KeyScriptsChangeSlotsAndWorkArea) {
    // clang-format off
    const KeyCase cases[] = {
        {"Page Up on the first area selects the 8th", kBt260, {}, kPageUp, {}, 8, "#007=$07"},
        {"Page Up on the first area selects the 10th", kXeR1, {}, kPageUp, {}, 10, "#007=$07"},
        {"Page Up on the first area selects the 12th", kXeR5, {}, kPageUp, {}, 12, "#007=$07"},
        {"Page Down past the 8th selects the first", kBt260, {}, Times(8, kPageDown), {}, 1, "#112=$70"},
        {"Page Down past the 10th selects the first", kXeR1, {}, Times(10, kPageDown), {}, 1, "#112=$70"},
        {"Page Down past the 12th selects the first", kXeR5, {}, Times(12, kPageDown), {}, 1, "#112=$70"},
        {"Page Down reaches the 7th", kBt260, {}, Times(6, kPageDown), {}, 7, "#048=$30"},
        {"Up on 7 gives 247", kBt260, {}, kPageUp + kUp, {{8, 247}}, 8, "#247=$F7"},
        {"Down on 247 gives 7", kBt260, {{1, 247}}, kDown, {{1, 7}}, 1, "#007=$07"},
        {"Left on 112 gives 127", kBt260, {}, kLeft, {{1, 127}}, 1, "#127=$7F"},
        {"Right on 127 gives 112", kBt260, {{1, 127}}, kRight, {{1, 112}}, 1, "#112=$70"},
        {"Down and Right step up by one", kBt260, {}, kDown + kRight, {{1, 129}}, 1, "#129=$81"},
        {"sixteen presses of each colour key come back", kBt260, {{1, 0xA5}},
         Times(16, kUp) + Times(16, kDown) + Times(16, kLeft) + Times(16, kRight), {{1, 0xA5}}, 1,
         "#165=$A5"},
        {"colour keys change the current area only", kXeR1, {}, kPageUp + kRight, {{10, 8}}, 10, "#008=$08"},
        {"capital H is Up", kBt260, {}, "H", {{1, 96}}, 1, "#096=$60"},
        {"capital P is Down", kBt260, {}, "P", {{1, 128}}, 1, "#128=$80"},
        {"capital K is Left", kBt260, {}, "K", {{1, 127}}, 1, "#127=$7F"},
        {"capital M is Right", kBt260, {}, "M", {{1, 113}}, 1, "#113=$71"},
        {"capital I is Page Up", kBt260, {}, "I", {}, 8, "#007=$07"},
        {"capital Q is Page Down", kBt260, {}, "Q", {}, 2, "#009=$09"},
        {"lower-case letters do nothing", kBt260, {}, "hpkmiq", {}, 1, "#112=$70"},
        {"codes between the handled ones do nothing", kBt260, {},
         Keys({0, 74, 0, 76, 0, 78, 0, 79}) + "JLNO", {}, 1, "#112=$70"},
        {"Ctrl-C does nothing", kBt260, {}, Keys({3}), {}, 1, "#112=$70"},
        {"an extended key with scan code 27 does not leave", kBt260, {}, Keys({0, 27}) + kPageDown, {}, 2,
         "#009=$09"},
        {"a long name followed by shorter ones", kBt260, {}, Times(3, kPageDown) + Times(3, kPageUp), {}, 1,
         "#112=$70"},
        {"a value above 255 is shown in full", kBt260, {{1, kMaxSlot}}, Keys({0, 74}), {}, 1, kMaxShown},
        {"Right brings a large value into range", kBt260, {{1, kMaxSlot}}, kRight, {{1, 240}}, 1, "#240=$F0"},
        {"Up brings a large value into range", kBt260, {{1, kMaxSlot}}, kUp, {{1, 239}}, 1, "#239=$EF"},
        {"a value of 300 is shown as it is", kBt260, {{2, 300}}, kPageDown, {}, 2, "#300=$12C"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedConsole console(kTargetProfile);
        ColourSet colours = kBuiltInColours;
        colours.variant = c.variant;
        for (const auto& [slot, value] : c.start) colours.slots[slot - 1] = value;
        ColourSet expected = colours;
        for (const auto& [slot, value] : c.changed) expected.slots[slot - 1] = value;

        console.Type(std::string_view(c.keys));
        console.Type({27});
        EditColours(console, colours);

        EXPECT_EQ(colours.slots, expected.slots);
        EXPECT_EQ(colours.variant, c.variant);
        const std::string status = FirstStatus(c.area, c.shown);
        // Row 25 holds the last line and nothing of an earlier one.
        EXPECT_EQ(console.RowText(25), status + std::string(80 - status.size(), ' '));
        EXPECT_EQ(console.View().Attribute(), 7);
        EXPECT_FALSE(console.Starved());
        EXPECT_EQ(console.KeysLeft(), 0u);
    }
}

TEST_F(Editor, EscFirstLeavesTheSetAndRestoresTheCursor) {
    console_.SetCursorShape({2, 5});
    console_.ClearLog();
    Run("");

    std::vector<std::string> expected;
    if (kTargetProfile.target == Target::Os2) {
        expected = {"GetCursorShape()", "HideCursor()", "SetAttribute(0)", "ClearScreen()", "GotoXY(1,1)"};
    } else {
        expected = {"HideCursor()", "SetAttribute(0)", "ClearScreen()"};
    }
    for (const auto& entry : PreviewLog(kBuiltInColours)) expected.push_back(entry);
    for (const auto& entry : StatusEntries(FirstStatus(1, "#112=$70"))) expected.push_back(entry);
    expected.push_back("ReadEvent()");
    expected.push_back(kTargetProfile.target == Target::Os2 ? "SetCursorShape(2,5)" : "ShowNormalCursor()");
    EXPECT_EQ(console_.Log(), expected);

    EXPECT_EQ(colours_.slots, kBuiltInColours.slots);
    EXPECT_TRUE(console_.CursorVisible());
    const CursorShape restored =
        kTargetProfile.target == Target::Os2 ? CursorShape{2, 5} : ScreenConsole::kNormalCursor;
    EXPECT_EQ(console_.Shape(), restored);

    // The preview drawn over a screen cleared to black, the status line in 7.
    ScriptedConsole reference(kTargetProfile);
    reference.SetAttribute(0);
    reference.ClearScreen();
    DrawPreview(reference, kBuiltInColours);
    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) {
            ASSERT_EQ(console_.View().At(column, row), reference.View().At(column, row)) << column << "," << row;
        }
    }
    EXPECT_EQ(console_.View().At(1, 25), (Cell{'C', 7}));
    EXPECT_EQ(console_.View().At(43, 25), (Cell{')', 7}));
    EXPECT_EQ(console_.View().At(44, 25), (Cell{' ', 0}));
}

TEST_F(Editor, ColourKeysRedrawThePreviewOtherKeysOnlyTheStatusLine) {
    Run(kRight + kPageDown + "H" + "x" + kPageUp);

    ColourSet afterRight = kBuiltInColours;
    afterRight.slots[0] = 113;
    ColourSet afterH = afterRight;
    afterH.slots[1] = 249;

    std::vector<std::string> expected;
    auto add = [&expected](const std::vector<std::string>& entries) {
        expected.insert(expected.end(), entries.begin(), entries.end());
    };
    // The first byte of a key comes through the read that also takes the
    // pointer; the scan code of an extended key through ReadKey.
    add({"ReadEvent()", "ReadKey()"});
    add(PreviewLog(afterRight));
    add(StatusEntries(LaterStatus(1, "#113=$71")));
    add({"ReadEvent()", "ReadKey()"});
    add(StatusEntries(LaterStatus(2, "#009=$09")));
    add({"ReadEvent()"});
    add(PreviewLog(afterH));
    add(StatusEntries(LaterStatus(2, "#249=$F9")));
    add({"ReadEvent()"});
    add(StatusEntries(LaterStatus(2, "#249=$F9")));
    add({"ReadEvent()", "ReadKey()"});
    add(StatusEntries(LaterStatus(1, "#113=$71")));
    add({"ReadEvent()"});  // Esc

    const auto& log = console_.Log();
    std::size_t firstKey = 0;
    while (firstKey < log.size() && log[firstKey] != "ReadEvent()") ++firstKey;
    ASSERT_LT(firstKey, log.size());
    const std::vector<std::string> keyPart(log.begin() + static_cast<std::ptrdiff_t>(firstKey), log.end() - 1);
    EXPECT_EQ(keyPart, expected);
    EXPECT_EQ(colours_.slots, afterH.slots);
}

TEST_F(Editor, StatusLineNeverWritesIntoColumn80) {
    // Values above 255 make the longest lines: "Pending Outbound Mail window"
    // with #4294967295=$FFFFFFFF is 71 characters on OS/2.
    for (int slot = 0; slot < 4; ++slot) colours_.slots[slot] = kMaxSlot;
    colours_.slots[4] = 14;
    Run(Times(3, kPageDown) + kPageDown + kPageUp + kPageDown);

    const std::string longest = FirstStatus(4, kMaxShown);
    const std::string last = FirstStatus(5, "#014=$0E");
    EXPECT_EQ(longest.size(), kTargetProfile.target == Target::Os2 ? 71u : 62u);
    std::vector<std::string> written;
    for (const auto& entry : console_.Log()) {
        if (entry.rfind("WriteText(Current work area: ", 0) == 0)
            written.push_back(entry.substr(10, entry.size() - 11));
    }
    ASSERT_EQ(written.size(), 7u);
    EXPECT_EQ(written[0], FirstStatus(1, kMaxShown)) << "the first line has no blanks";
    for (const auto& line : written) EXPECT_LE(line.size(), 79u) << line;
    // Up to column 79 behind the longest line; 16 blanks where those reach no further.
    EXPECT_EQ(written[3], longest + std::string(kTargetProfile.target == Target::Os2 ? 8 : 16, ' '));
    EXPECT_EQ(written[1], LaterStatus(2, kMaxShown).substr(0, 79));

    EXPECT_EQ(console_.View().ScrollCount(), 0u);
    // The last line covers all of the longest one, and column 80 was never written.
    EXPECT_EQ(console_.RowText(25), last + std::string(80 - last.size(), ' '));
    EXPECT_EQ(console_.View().At(80, 25), (Cell{' ', 0}));
    ScriptedConsole reference(kTargetProfile);
    reference.SetAttribute(0);
    reference.ClearScreen();
    DrawPreview(reference, colours_);
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(console_.RowText(row), reference.RowText(row)) << "row " << row;
}

struct ClickCase {
    LayoutVariant variant;
    int column, row;
    int area;  // slot number of the work area that colours the cell
};

// A press on a cell of the preview selects the work area that colours it and
// rewrites the status line, as a paging key does: nothing else is drawn and
// no colour changes. The cells lie on each window's edges and in the areas
// that lie inside others (the highlighted entry, the pop-up, titles, frames).
TEST_F(Editor, ClickOnThePreviewSelectsTheWorkAreaOfTheCell) {
    // clang-format off
    const ClickCase cases[] = {
        {kBt260, 1, 1, 1},   {kBt260, 80, 24, 1}, {kBt260, 1, 12, 1},  {kBt260, 80, 2, 1},
        {kBt260, 2, 2, 2},   {kBt260, 23, 8, 2},  {kBt260, 24, 2, 3},  {kBt260, 46, 8, 3},
        {kBt260, 47, 2, 4},  {kBt260, 79, 4, 4},  {kBt260, 48, 4, 7},  {kBt260, 78, 4, 7},
        {kBt260, 2, 9, 5},   {kBt260, 5, 11, 5},  {kBt260, 76, 14, 5}, {kBt260, 79, 19, 5},
        {kBt260, 6, 11, 8},  {kBt260, 75, 14, 8}, {kBt260, 2, 20, 6},  {kBt260, 79, 23, 6},
        {kXeR1, 1, 1, 1},    {kXeR1, 80, 24, 1},  {kXeR1, 2, 3, 2},    {kXeR1, 19, 7, 2},
        {kXeR1, 22, 3, 3},   {kXeR1, 43, 3, 4},   {kXeR1, 43, 4, 7},   {kXeR1, 79, 4, 7},
        {kXeR1, 2, 10, 5},   {kXeR1, 6, 11, 8},   {kXeR1, 2, 21, 6},   {kXeR1, 2, 2, 9},
        {kXeR1, 18, 20, 9},  {kXeR1, 1, 2, 10},   {kXeR1, 20, 5, 10},  {kXeR1, 80, 23, 10},
        {kXeR5, 1, 1, 1},    {kXeR5, 80, 24, 1},  {kXeR5, 2, 3, 2},    {kXeR5, 2, 11, 2},
        {kXeR5, 21, 3, 3},   {kXeR5, 41, 3, 4},   {kXeR5, 41, 4, 7},   {kXeR5, 2, 15, 5},
        {kXeR5, 21, 10, 6},  {kXeR5, 6, 12, 8},   {kXeR5, 3, 2, 9},    {kXeR5, 1, 2, 10},
        {kXeR5, 61, 15, 10}, {kXeR5, 62, 15, 11}, {kXeR5, 79, 21, 11}, {kXeR5, 62, 22, 12},
    };
    // clang-format on
    for (const ClickCase& c : cases) {
        SCOPED_TRACE("variant " + std::to_string(static_cast<int>(c.variant)) + ", cell (" +
                     std::to_string(c.column) + "," + std::to_string(c.row) + ")");
        ScriptedConsole console(kTargetProfile);
        ColourSet colours = kBuiltInColours;
        colours.variant = c.variant;
        // From another work area than the one clicked.
        console.Type(std::string_view(c.area == 2 ? kPageUp : kPageDown));
        console.Click(c.column, c.row);
        console.Type({27});
        EditColours(console, colours);

        const Slot value = colours.slots[static_cast<std::size_t>(c.area - 1)];
        const std::string status = LaterStatus(c.area, Shown(value));
        EXPECT_EQ(AfterEvent(console.Log(), 1), StatusEntries(status));
        EXPECT_EQ(console.RowText(25), status + std::string(80 - status.size(), ' '));
        EXPECT_EQ(colours.slots, kBuiltInColours.slots);
        EXPECT_EQ(console.KeysLeft(), 0u);
        EXPECT_FALSE(console.Starved());
    }
}

// Presses off the preview do nothing at all: the status line (row 25), the
// cells of a window larger than 80x25, and positions no terminal reports.
TEST_F(Editor, ClickOffThePreviewDoesNothing) {
    const std::pair<int, int> cells[] = {{1, 25}, {43, 25},  {80, 25}, {81, 1}, {120, 12},
                                         {1, 26}, {200, 60}, {0, 1},   {1, 0},  {-1, -1}};
    for (const LayoutVariant variant : {kBt260, kXeR1, kXeR5}) {
        for (const auto& [column, row] : cells) {
            SCOPED_TRACE("variant " + std::to_string(static_cast<int>(variant)) + ", cell (" +
                         std::to_string(column) + "," + std::to_string(row) + ")");
            ScriptedConsole console(kTargetProfile);
            ColourSet colours = kBuiltInColours;
            colours.variant = variant;
            console.Type(std::string_view(kPageDown));
            console.Click(column, row);
            console.Type(std::string_view(kRight));
            console.Type({27});
            EditColours(console, colours);

            EXPECT_TRUE(AfterEvent(console.Log(), 1).empty());
            // The keys around it act on the work area selected before.
            ColourSet expected = kBuiltInColours;
            expected.slots[1] = 10;
            EXPECT_EQ(colours.slots, expected.slots);
            EXPECT_EQ(StatusRow(console), FirstStatus(2, "#010=$0A"));
        }
    }
}

// The wheel pages through the work areas: the log is the paging keys' own,
// but for the reads.
TEST_F(Editor, WheelStepsLikePageUpAndPageDown) {
    auto withoutReads = [](std::vector<std::string> log) {
        std::erase_if(log, [](const std::string& e) { return e == "ReadEvent()" || e == "ReadKey()"; });
        return log;
    };
    for (const LayoutVariant variant : {kBt260, kXeR1, kXeR5}) {
        SCOPED_TRACE("variant " + std::to_string(static_cast<int>(variant)));
        const unsigned count = ValueCount(variant);
        ColourSet colours = kBuiltInColours;
        colours.variant = variant;

        ScriptedConsole wheel(kTargetProfile);
        std::string keys;
        // Up from the first to the last, down past the last, down and up again.
        for (InputKind step : {InputKind::WheelUp, InputKind::WheelDown, InputKind::WheelDown,
                               InputKind::WheelDown, InputKind::WheelUp}) {
            wheel.Wheel(step);
            keys += step == InputKind::WheelUp ? kPageUp : kPageDown;
        }
        wheel.Type({27});
        ColourSet wheeled = colours;
        EditColours(wheel, wheeled);

        ScriptedConsole paged(kTargetProfile);
        paged.Type(std::string_view(keys));
        paged.Type({27});
        ColourSet pagedColours = colours;
        EditColours(paged, pagedColours);

        EXPECT_EQ(withoutReads(wheel.Log()), withoutReads(paged.Log()));
        const std::string last = LaterStatus(static_cast<int>(count), "#007=$07");
        EXPECT_EQ(AfterEvent(wheel.Log(), 0), StatusEntries(last));
        EXPECT_EQ(StatusRow(wheel), FirstStatus(2, "#009=$09"));
        EXPECT_EQ(wheeled.slots, colours.slots);
    }
}

// Between the 0 of an extended key and its scan code no pointer event can
// split the key: the scan code is read past it.
TEST_F(Editor, PointerEventsNeverBreakAnExtendedKey) {
    console_.Type({0});
    console_.Click(2, 2);
    console_.Type({kScanRight});
    Run("");
    EXPECT_EQ(colours_.slots[0], 113u);
    EXPECT_EQ(StatusRow(console_), FirstStatus(1, "#113=$71"));
}

}  // namespace
}  // namespace tintlab
