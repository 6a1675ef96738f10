#include "console/ansi/KeyDecoder.h"

namespace tintlab {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

struct BuiltInKey {
    std::string_view sequence;
    std::uint8_t code;
    bool extended;
};

// What common terminals send, in normal and application cursor mode.
// clang-format off
constexpr BuiltInKey kBuiltIn[] = {
    // Cursor keys: CSI in normal mode, SS3 in application mode.
    {"\x1b[A", kScanUp, true}, {"\x1b[B", kScanDown, true},
    {"\x1b[C", kScanRight, true}, {"\x1b[D", kScanLeft, true},
    {"\x1bOA", kScanUp, true}, {"\x1bOB", kScanDown, true},
    {"\x1bOC", kScanRight, true}, {"\x1bOD", kScanLeft, true},
    // Home and End: xterm (CSI and SS3 H/F), VT220, Linux and PuTTY (1~ 4~), rxvt (7~ 8~).
    {"\x1b[H", kScanHome, true}, {"\x1b[F", kScanEnd, true},
    {"\x1bOH", kScanHome, true}, {"\x1bOF", kScanEnd, true},
    {"\x1b[1~", kScanHome, true}, {"\x1b[4~", kScanEnd, true},
    {"\x1b[7~", kScanHome, true}, {"\x1b[8~", kScanEnd, true},
    // The editing keypad.
    {"\x1b[2~", kScanInsert, true}, {"\x1b[3~", kScanDelete, true},
    {"\x1b[5~", kScanPageUp, true}, {"\x1b[6~", kScanPageDown, true},
    // F1-F4 as VT100 PF1-PF4 (xterm), F1-F12 as VT220 (xterm, rxvt, PuTTY),
    // F1-F5 as the Linux console sends them.
    {"\x1bOP", kScanF1, true}, {"\x1bOQ", kScanF1 + 1, true},
    {"\x1bOR", kScanF1 + 2, true}, {"\x1bOS", kScanF1 + 3, true},
    {"\x1b[11~", kScanF1, true}, {"\x1b[12~", kScanF1 + 1, true},
    {"\x1b[13~", kScanF1 + 2, true}, {"\x1b[14~", kScanF1 + 3, true},
    {"\x1b[15~", kScanF1 + 4, true}, {"\x1b[17~", kScanF1 + 5, true},
    {"\x1b[18~", kScanF1 + 6, true}, {"\x1b[19~", kScanF1 + 7, true},
    {"\x1b[20~", kScanF1 + 8, true}, {"\x1b[21~", kScanF1 + 9, true},
    {"\x1b[23~", kScanF11, true}, {"\x1b[24~", kScanF12, true},
    {"\x1b[[A", kScanF1, true}, {"\x1b[[B", kScanF1 + 1, true},
    {"\x1b[[C", kScanF1 + 2, true}, {"\x1b[[D", kScanF1 + 3, true},
    {"\x1b[[E", kScanF1 + 4, true},
    // The numeric keypad in application mode: its characters, not lost keys.
    {"\x1bOM", '\r', false}, {"\x1bOj", '*', false}, {"\x1bOk", '+', false},
    {"\x1bOl", ',', false}, {"\x1bOm", '-', false}, {"\x1bOn", '.', false},
    {"\x1bOo", '/', false}, {"\x1bOp", '0', false}, {"\x1bOq", '1', false},
    {"\x1bOr", '2', false}, {"\x1bOs", '3', false}, {"\x1bOt", '4', false},
    {"\x1bOu", '5', false}, {"\x1bOv", '6', false}, {"\x1bOw", '7', false},
    {"\x1bOx", '8', false}, {"\x1bOy", '9', false},
};
// clang-format on

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

void KeyDecoder::Bind(std::string_view sequence, std::uint8_t scanCode) {
    if (sequence.size() < 2 || sequence.size() > kMaxSequence || sequence[0] != '\x1b' || scanCode == 0) return;
    for (std::size_t i = 0; i < bindingCount_; ++i) {
        Binding& b = bindings_[i];
        if (std::string_view(b.bytes.data(), b.length) == sequence) {
            b.scanCode = scanCode;
            return;
        }
    }
    if (bindingCount_ == kMaxBindings) return;
    Binding& b = bindings_[bindingCount_++];
    for (std::size_t i = 0; i < sequence.size(); ++i) b.bytes[i] = sequence[i];
    b.length = static_cast<std::uint8_t>(sequence.size());
    b.scanCode = scanCode;
}

void KeyDecoder::Feed(std::uint8_t byte) {
    if (Waiting())
        Continue(byte);
    else
        Plain(byte);
}

void KeyDecoder::Timeout() {
    while (Waiting()) Resolve(true);
}

std::uint8_t KeyDecoder::Next() {
    while (NextIsMouse()) NextMouse();
    if (queued_ == 0) return 0;
    const std::uint8_t byte = queue_[head_];
    head_ = (head_ + 1) % kQueueSize;
    --queued_;
    return byte;
}

void KeyDecoder::Plain(std::uint8_t byte) {
    const bool afterCr = lastWasCr_;
    lastWasCr_ = false;
    switch (byte) {
    case kEsc:
        Reset();
        sequence_[0] = static_cast<char>(kEsc);
        length_ = 1;
        return;
    case 0x00: return;
    case '\r':
        Push('\r');
        lastWasCr_ = true;
        return;
    case '\n':
        // A terminal that ends Enter with CR LF gives one Enter.
        if (!afterCr) Push('\r');
        return;
    case 0x7F: Push('\b'); return;
    default: Push(byte);
    }
}

void KeyDecoder::Continue(std::uint8_t byte) {
    if (length_ == kMaxSequence) {
        // Too long for any key: follow the sequence to its end and swallow
        // it, keeping nothing more of it.
        switch (parser_.Step(byte)) {
        case Outcome::More: return;
        case Outcome::Complete:
            Swallow();
            Reset();
            return;
        case Outcome::Broken:
            Reset();
            Plain(byte);
            return;
        case Outcome::Restart:
            Reset();
            Plain(kEsc);
            Feed(byte);
            return;
        }
        return;
    }
    sequence_[length_++] = static_cast<char>(byte);
    if (outcome_ == Outcome::More) {
        outcome_ = parser_.Step(byte);
        if (outcome_ != Outcome::More) outcomeAt_ = length_;
    }

    // A known sequence wins over the syntax, and a longer one over a shorter.
    const std::string_view pending(sequence_.data(), length_);
    Key exact{};
    bool matched = false;
    bool longer = false;
    for (std::size_t i = 0; i < bindingCount_; ++i) {
        const std::string_view bound(bindings_[i].bytes.data(), bindings_[i].length);
        if (!matched && bound == pending) {
            exact = {bindings_[i].scanCode, true};
            matched = true;
        } else if (bound.size() > pending.size() && StartsWith(bound, pending)) {
            longer = true;
        }
    }
    for (const BuiltInKey& key : kBuiltIn) {
        if (!matched && key.sequence == pending) {
            exact = {key.code, key.extended};
            matched = true;
        } else if (key.sequence.size() > pending.size() && StartsWith(key.sequence, pending)) {
            longer = true;
        }
    }
    if (longer) {
        if (matched) {
            best_ = exact;
            bestLength_ = length_;
        }
        return;
    }
    if (matched) {
        Emit(exact);
        Reset();
        return;
    }
    Resolve(false);
}

// A complete sequence that is no key: what it was is noted, nothing is delivered.
void KeyDecoder::Swallow() {
    swallowed_ = parser_.Sequence();
    const bool mouse = swallowed_.kind == SequenceKind::MouseSgr || swallowed_.kind == SequenceKind::MouseX10;
    if (deliverMouse_ && mouse) QueueMouse(swallowed_);
}

// Decides the waiting bytes once no longer known sequence can match: the
// best known key, else what the syntax says; bytes after that start afresh.
void KeyDecoder::Resolve(bool timedOut) {
    std::size_t used = 0;
    if (bestLength_ > 0) {
        Emit(best_);
        used = bestLength_;
    } else if (outcome_ == Outcome::Complete) {
        used = outcomeAt_;  // an unknown sequence, swallowed
        Swallow();
    } else if (outcome_ == Outcome::Restart) {
        used = outcomeAt_ - 2;  // the string ends before its Esc
    } else if (outcome_ == Outcome::Broken) {
        used = outcomeAt_ - 1;  // the byte that broke it is not part of it
        if (used == 1) Push(kEsc);
    } else if (!timedOut) {
        return;
    } else {
        used = length_;
        if (length_ == 1) Push(kEsc);
    }
    std::array<std::uint8_t, kMaxSequence> rest{};
    const std::size_t restLength = length_ - used;
    for (std::size_t i = 0; i < restLength; ++i) rest[i] = static_cast<std::uint8_t>(sequence_[used + i]);
    Reset();
    for (std::size_t i = 0; i < restLength; ++i) Feed(rest[i]);
}

void KeyDecoder::Emit(Key key) {
    if (!key.extended) {
        Push(key.code);
        return;
    }
    if (queued_ + 2 > kQueueSize) return;  // both bytes or neither
    Push(0);
    Push(key.code);
}

void KeyDecoder::Push(std::uint8_t byte) {
    if (queued_ == kQueueSize) return;
    const std::size_t at = (head_ + queued_) % kQueueSize;
    queue_[at] = byte;
    isMouse_[at] = false;
    ++queued_;
}

// A report that finds no room is dropped, as a key is.
void KeyDecoder::QueueMouse(const ControlSequence& report) {
    if (queued_ == kQueueSize || mouseQueued_ == kMouseQueueSize) return;
    mouse_[(mouseHead_ + mouseQueued_) % kMouseQueueSize] = report;
    ++mouseQueued_;
    const std::size_t at = (head_ + queued_) % kQueueSize;
    queue_[at] = 0;
    isMouse_[at] = true;
    ++queued_;
}

ControlSequence KeyDecoder::NextMouse() {
    if (!NextIsMouse()) return {};
    head_ = (head_ + 1) % kQueueSize;
    --queued_;
    const ControlSequence report = mouse_[mouseHead_];
    mouseHead_ = (mouseHead_ + 1) % kMouseQueueSize;
    --mouseQueued_;
    return report;
}

void KeyDecoder::Reset() {
    length_ = 0;
    parser_.Start();
    outcome_ = Outcome::More;
    outcomeAt_ = 0;
    best_ = {};
    bestLength_ = 0;
}

}  // namespace tintlab
