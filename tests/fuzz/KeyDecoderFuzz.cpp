// Feeds arbitrary terminal input to the key decoder and checks what the
// editor relies on: every 0 is followed by a known scan code, an Esc byte
// reaches the program only as the Esc key, and a mouse report comes only
// where asked for, as an SGR or X10 report that is a cell or nothing.
//
// The first input byte is the "time passes" marker: wherever it occurs
// later, the key wait runs out instead of that byte arriving. Its lowest
// bit asks for mouse reports.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/ansi/KeyDecoder.h"
#include "console/ansi/MouseReport.h"

namespace {

using tintlab::KeyDecoder;

bool KnownScanCode(std::uint8_t scan) {
    return (scan >= 59 && scan <= 68) || scan == 71 || scan == 72 || scan == 73 || scan == 75 || scan == 77 ||
           scan == 79 || scan == 80 || scan == 81 || scan == 82 || scan == 83 || scan == 133 || scan == 134;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

// What one step of input delivered.
struct Delivered {
    int keys = 0;
    int escapes = 0;
    int reports = 0;
    std::uint8_t first = 0;
};

Delivered Drain(KeyDecoder& decoder) {
    Delivered d;
    while (decoder.HasKey()) {
        if (decoder.NextIsMouse()) {
            const tintlab::ControlSequence report = decoder.NextMouse();
            const bool sgr = report.kind == tintlab::SequenceKind::MouseSgr && report.prefix == '<' &&
                             (report.final == 'M' || report.final == 'm');
            Check(sgr || report.kind == tintlab::SequenceKind::MouseX10);
            tintlab::InputEvent event;
            if (tintlab::ReadMouseReport(report, event)) {
                Check(event.kind != tintlab::InputKind::Key && event.column >= 1 && event.row >= 1);
            }
            ++d.reports;
            continue;
        }
        const std::uint8_t key = decoder.Next();
        if (d.keys++ == 0) d.first = key;
        if (key == 0) {
            Check(decoder.HasKey());
            Check(KnownScanCode(decoder.Next()));
        } else if (key == 0x1B) {
            ++d.escapes;
        }
    }
    return d;
}

// What a byte arriving outside any sequence must give.
void CheckPlain(std::uint8_t byte, const Delivered& d) {
    switch (byte) {
    case 0x00: Check(d.keys == 0); break;
    case 0x7F: Check(d.keys == 1 && d.first == 8); break;
    case '\n': Check(d.keys == 0 || (d.keys == 1 && d.first == 13)); break;  // none right after CR
    case '\r': Check(d.keys == 1 && d.first == 13); break;
    default: Check(d.keys == 1 && d.first == byte);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t marker = data[0];

    KeyDecoder decoder;
    const bool mouse = (marker & 1) != 0;
    decoder.DeliverMouse(mouse);
    decoder.Bind("\x1b[[A", tintlab::kScanF1);   // as the Linux console's terminfo has it
    decoder.Bind("\x1bOw", tintlab::kScanEnd);   // over the keypad's '7'
    decoder.Bind("\x1bOPQ", tintlab::kScanF12);  // a longer form of a built-in key
    decoder.Bind(
        "\x1b"
        "A",
        tintlab::kScanUp);  // ESC and one byte, as VT52

    for (std::size_t i = 1; i < size; ++i) {
        const std::uint8_t byte = data[i];
        const bool wasWaiting = decoder.Waiting();
        if (byte == marker) {
            decoder.Timeout();
            Check(!decoder.Waiting());
            Check(Drain(decoder).escapes <= 1);
            continue;
        }
        decoder.Feed(byte);
        const Delivered d = Drain(decoder);
        Check(mouse || d.reports == 0);
        // Only a second Esc shows that the first one stood alone.
        Check(d.escapes == 0 || (d.escapes == 1 && byte == 0x1B && wasWaiting));
        if (!wasWaiting && byte != 0x1B) {
            Check(!decoder.Waiting());
            Check(d.reports == 0);
            CheckPlain(byte, d);
        }
    }
    decoder.Timeout();
    Check(!decoder.Waiting());
    Check(Drain(decoder).escapes <= 1);
    return 0;
}
