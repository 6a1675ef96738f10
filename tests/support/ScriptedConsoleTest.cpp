// The test console notes every operation once, with its arguments, in the
// log that the other tests read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/ScriptedConsole.h"

namespace tintlab {
namespace {

// Runs a table of calls, each on a console of its own, and compares the complete log. An operation
// that logged twice, or reached another logged operation on the way, would fail its row. Odd
// arguments show that the log holds what the caller passed: 0x1234 appears as 4660, not cut to a
// byte, and column -1 stays -1.
TEST(ScriptedConsole, NotesEachOperationOnceWithItsArguments) {
    // Room for one character: of the keys "ab", b rings the bell.
    unsigned char buffer[kReadLineBufferSize] = {2};
    // clang-format off
    const struct {
        // Takes the base interface, so the calls reach the scripted console by virtual dispatch,
        // as they do from code that knows only Console.
        std::function<void(Console&)> call;
        // The whole log expected after the call, in order; it needs at least one entry, because
        // the failure message reads the first.
        std::vector<std::string> log;
    } cases[] = {
        {[](Console& c) { c.InitConsole(); },                   {"InitConsole()"}},
        {[](Console& c) { c.GetAttribute(); },                  {"GetAttribute()"}},
        {[](Console& c) { c.SetAttribute(0x1234u); },           {"SetAttribute(4660)"}},
        {[](Console& c) { c.SetAttribute(0xFFFFFFFFu); },       {"SetAttribute(4294967295)"}},
        {[](Console& c) { c.ClearScreen(); },                   {"ClearScreen()"}},
        {[](Console& c) { c.GotoXY(-1, 26); },                  {"GotoXY(-1,26)"}},
        {[](Console& c) { c.WriteText("a, b"); },               {"WriteText(a, b)"}},
        {[](Console& c) { c.WriteTypedText("x\xC3\xA9"); },     {"WriteTypedText(x\xC3\xA9)"}},
        {[](Console& c) { c.ReadKey(); },                       {"ReadKey()"}},
        {[](Console& c) { c.ReadKeyEcho(); },                   {"ReadKeyEcho()"}},
        {[&](Console& c) { c.ReadLine(buffer); },               {"ReadLine(2)", "Bell()"}},
        {[](Console& c) { c.ReadEvent(); },                     {"ReadEvent()"}},
        {[](Console& c) { c.HideCursor(); },                    {"HideCursor()"}},
        {[](Console& c) { c.GetCursorShape(); },                {"GetCursorShape()"}},
        {[](Console& c) { c.SetCursorShape({0, 15}); },         {"SetCursorShape(0,15)"}},
        {[](Console& c) { c.ShowNormalCursor(); },              {"ShowNormalCursor()"}},
        {[](Console& c) { c.CheckFullScreen(); },               {"CheckFullScreen()"}},
        {[](Console& c) { c.BeginFullScreen(); },               {"BeginFullScreen()"}},
        {[](Console& c) { c.EndFullScreen(); },                 {"EndFullScreen()"}},
        {[](Console& c) { c.OutputError(); },                   {"OutputError()"}},
        {[](Console& c) { WriteFormatted(c, "%03u", 7u); },     {"WriteText(007)"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A new console for each row starts with an empty log and a full script, so no row depends
        // on the ones before it.
        ScriptedConsole console(kTargetProfile);
        // Enough for every row that reads: ReadLine stores a, rings for b and ends at the carriage
        // return. Rows that read less leave the rest in the queue.
        console.Type({'a', 'b', '\r'});
        c.call(console);
        EXPECT_EQ(console.Log(), c.log) << c.log[0];
    }
}

}  // namespace
}  // namespace tintlab
