// The program's start on DOS: the segments set up, the break and critical
// error handlers installed, static objects constructed, the command line
// taken from the PSP and split into arguments, then main, and its status
// handed to DOS.
//
// The MZ header starts the code at CS:0000 with SS the data segment and SP
// at its top; DS and ES still hold the PSP.
#include <cstdint>

#include "runtime/dos/Dos.h"

int main(int argc, char** argv);

extern "C" {
// From the linker script.
extern char __bss_start[];
extern char __bss_end[];
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
[[noreturn]] void DosMain(std::uint16_t psp);
}

// DS and ES become the data segment; the PSP's segment goes to DosMain.
asm(R"(
    .section .text.start, "ax"
    .code16gcc
    .globl DosStart
DosStart:
    cli
    movw %ds, %dx
    movw %ss, %ax
    movw %ax, %ds
    movw %ax, %es
    movl $0xFFF0, %esp
    sti
    cld
    movzwl %dx, %eax
    pushl %eax
    calll DosMain

    # Ctrl-C and Ctrl-Break: ignored. Keys are read through the BIOS, where
    # they are ordinary keys; DOS would otherwise end the program here
    # (INT 23h), and the BIOS's Ctrl-Break (INT 1Bh) would make DOS print
    # ^C over the screen at its next call.
    .globl DosBreakHandler
DosBreakHandler:
    iret

    # A critical error (no disk, write protection): the call fails and the
    # program says why; DOS asks nothing over the screen.
    .globl DosCriticalHandler
DosCriticalHandler:
    movb $3, %al
    iret
    .text
)");

extern "C" void DosBreakHandler();
extern "C" void DosCriticalHandler();

namespace tintlab::dos {

namespace {

std::uint16_t psp = 0;

struct FarVector {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
};
FarVector biosBreak;          // INT 1Bh as it was: DOS does not put it back itself
std::uint8_t breakCheck = 0;  // DOS's BREAK setting as it was
bool breakTaken = false;      // both changed by the start-up code

FarVector GetVector(std::uint8_t n) {
    FarVector vector;
    const auto ax = static_cast<std::uint16_t>(0x3500 | n);
    // The vector comes in ES:BX; ES is the data segment again after it.
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %%cx\n\tpopw %%es"
                 : "=b"(vector.offset), "=c"(vector.segment)
                 : "a"(ax)
                 : "memory");
    return vector;
}

void SetFarVector(std::uint8_t n, FarVector vector) {
    const auto ax = static_cast<std::uint16_t>(0x2500 | n);
    asm volatile("pushw %%ds\n\tmovw %%cx, %%ds\n\tint $0x21\n\tpopw %%ds"
                 :
                 : "a"(ax), "d"(vector.offset), "c"(vector.segment)
                 : "memory");
}

// The vector of interrupt n set to a routine in the code segment.
void SetVector(std::uint8_t n, void (*routine)()) {
    const auto offset = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(routine));
    const auto ax = static_cast<std::uint16_t>(0x2500 | n);
    asm volatile("pushw %%ds\n\tpushw %%cs\n\tpopw %%ds\n\tint $0x21\n\tpopw %%ds"
                 :
                 : "a"(ax), "d"(offset)
                 : "memory");
}

// The command tail: at most 127 bytes behind its length at 80h, ending in CR.
constexpr int kTailSize = 128;
char tail[kTailSize + 1];
constexpr int kMaxArguments = 64;
char* arguments[kMaxArguments + 1];
char programName[] = "TINTLAB";

// Splits the tail in place into arguments, as DOS C runtimes do: blanks
// and tabs separate them; double quotes group blanks into one, and a
// backslash before a quote makes it a quote of the text (2n backslashes
// and a quote: n backslashes and the quote groups; 2n+1: n and a quote).
int SplitArguments() {
    int count = 0;
    arguments[count++] = programName;
    char* p = tail;
    char* out = tail;
    while (count < kMaxArguments) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0') break;
        char* start = out;
        bool quoted = false;
        while (*p != '\0' && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '\\') {
                int slashes = 0;
                while (*p == '\\') {
                    ++slashes;
                    ++p;
                }
                if (*p == '"') {
                    for (int i = 0; i < slashes / 2; ++i) *out++ = '\\';
                    if (slashes % 2 == 1) *out++ = *p++;
                } else {
                    for (int i = 0; i < slashes; ++i) *out++ = '\\';
                }
                continue;
            }
            if (*p == '"') {
                quoted = !quoted;
                ++p;
                continue;
            }
            *out++ = *p++;
        }
        // The separator is passed before the end is written: out never
        // overtakes p, so the text still to read stays whole.
        if (*p != '\0') ++p;
        *out++ = '\0';
        arguments[count++] = start;
    }
    arguments[count] = nullptr;
    return count;
}

}  // namespace

std::uint16_t PspSegment() { return psp; }

void RestoreBreak() {
    if (!breakTaken) return;
    breakTaken = false;
    SetFarVector(0x1B, biosBreak);
    Registers r;
    r.ax = 0x3301;
    r.dx = breakCheck;
    Interrupt<0x21>(r);
}

}  // namespace tintlab::dos

extern "C" void DosMain(std::uint16_t psp) {
    using namespace tintlab::dos;
    for (char* p = __bss_start; p < __bss_end; ++p) *static_cast<volatile char*>(p) = 0;
    tintlab::dos::psp = psp;
    // DOS gives INT 23h and 24h back at the end by itself, INT 1Bh and the
    // BREAK setting through RestoreBreak in Exit.
    SetVector(0x23, DosBreakHandler);
    SetVector(0x24, DosCriticalHandler);
    biosBreak = GetVector(0x1B);
    breakTaken = true;
    SetVector(0x1B, DosBreakHandler);
    Registers r;
    r.ax = 0x3300;
    Interrupt<0x21>(r);
    breakCheck = static_cast<std::uint8_t>(r.dx & 0xFF);
    // BREAK OFF: DOS looks for Ctrl-C at its console calls alone.
    r = Registers{};
    r.ax = 0x3301;
    Interrupt<0x21>(r);
    for (auto* constructor = __init_array_start; constructor < __init_array_end; ++constructor) (*constructor)();

    const int length = PeekByte(psp, 0x80);
    int used = 0;
    for (int i = 0; i < length && i < kTailSize - 1; ++i) {
        const auto c = static_cast<char>(PeekByte(psp, static_cast<std::uint16_t>(0x81 + i)));
        if (c == '\r' || c == '\0') break;
        tail[used++] = c;
    }
    tail[used] = '\0';
    const int argc = SplitArguments();
    Exit(static_cast<std::uint8_t>(main(argc, arguments)));
}
