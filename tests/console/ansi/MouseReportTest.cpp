#include "console/ansi/MouseReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/ansi/KeyDecoder.h"

namespace tintlab {
namespace {

// The reports as terminals send them, through the decoder as the terminal
// console has it: what the editor gets of each.
TEST(MouseReport, OnlyFirstButtonPressesAndWheelStepsAreTakenInEitherForm) {
    struct Case {
        const char* bytes;
        bool taken;
        InputEvent event;
    };
    const Case cases[] = {
        {"\x1b[<0;1;1M", true, {InputKind::Press, 0, 1, 1}},
        {"\x1b[<0;80;24M", true, {InputKind::Press, 0, 80, 24}},
        {"\x1b[<0;250;90M", true, {InputKind::Press, 0, 250, 90}},  // a larger window
        {"\x1b[<0;12345;3M", true, {InputKind::Press, 0, 12345, 3}},
        {"\x1b[<0;123456789;3M", true, {InputKind::Press, 0, 65535, 3}},
        {"\x1b[<00;012;7M", true, {InputKind::Press, 0, 12, 7}},
        {"\x1b[<64;5;6M", true, {InputKind::WheelUp, 0, 5, 6}},
        {"\x1b[<65;5;6M", true, {InputKind::WheelDown, 0, 5, 6}},
        // Releases, the other buttons, sideways wheels and buttons 8-11.
        {"\x1b[<0;1;1m", false, {}},
        {"\x1b[<64;5;6m", false, {}},
        {"\x1b[<1;1;1M", false, {}},
        {"\x1b[<2;1;1M", false, {}},
        {"\x1b[<3;1;1M", false, {}},
        {"\x1b[<66;1;1M", false, {}},
        {"\x1b[<67;1;1M", false, {}},
        {"\x1b[<128;1;1M", false, {}},
        {"\x1b[<256;1;1M", false, {}},
        // Shift, Alt, Ctrl, with a press or the wheel; motion.
        {"\x1b[<4;1;1M", false, {}},
        {"\x1b[<8;1;1M", false, {}},
        {"\x1b[<16;1;1M", false, {}},
        {"\x1b[<80;1;1M", false, {}},
        {"\x1b[<32;1;1M", false, {}},
        {"\x1b[<35;1;1M", false, {}},
        {"\x1b[<96;1;1M", false, {}},
        // Malformed: no cell, a number missing or too many, other bytes.
        {"\x1b[<0;0;1M", false, {}},
        {"\x1b[<0;1;0M", false, {}},
        {"\x1b[<0;1M", false, {}},
        {"\x1b[<0;1;1;1M", false, {}},
        {"\x1b[<0;;1M", false, {}},
        {"\x1b[<M", false, {}},
        {"\x1b[<0;1:2;1M", false, {}},
        {"\x1b[<0;1;1 M", false, {}},
        {"\x1b[<0;1;1$M", false, {}},
        {"\x1b[?0;1;1M", false, {}},
        {"\x1b[0;1;1M", false, {}},
        // The X10 form (Eterm), each byte less 32: a press, the wheel, a
        // release (button 3), the middle button, Ctrl, motion, no cell.
        {"\x1b[M !!", true, {InputKind::Press, 0, 1, 1}},
        {"\x1b[M p9", true, {InputKind::Press, 0, 80, 25}},
        {"\x1b[M \xff\xff", true, {InputKind::Press, 0, 223, 223}},
        {"\x1b[M`%&", true, {InputKind::WheelUp, 0, 5, 6}},
        {"\x1b[Ma%&", true, {InputKind::WheelDown, 0, 5, 6}},
        {"\x1b[M#!!", false, {}},
        {"\x1b[M!!!", false, {}},
        {"\x1b[M0!!", false, {}},
        {"\x1b[M@!!", false, {}},
        {"\x1b[M  !", false, {}},
        {"\x1b[M ! ", false, {}},
    };
    for (const Case& c : cases) {
        const std::string bytes = c.bytes;
        KeyDecoder decoder;
        decoder.DeliverMouse(true);
        for (const char b : bytes) decoder.Feed(static_cast<std::uint8_t>(b));
        std::vector<InputEvent> taken;
        bool keys = false;
        while (decoder.HasKey()) {
            if (!decoder.NextIsMouse()) {
                decoder.Next();
                keys = true;
                continue;
            }
            InputEvent event;
            if (ReadMouseReport(decoder.NextMouse(), event)) taken.push_back(event);
        }
        const std::string shown = bytes.substr(1);
        EXPECT_FALSE(keys) << shown << ": a report is no key";
        EXPECT_FALSE(decoder.Waiting()) << shown;
        EXPECT_EQ(taken, c.taken ? std::vector<InputEvent>{c.event} : std::vector<InputEvent>{}) << shown;
    }
}

}  // namespace
}  // namespace tintlab
