// A fault in a constant table, found while compiling: the build stops there.
#pragma once

#if defined(TINTLAB_NATIVE_DOS)
namespace tintlab {
// Built without exceptions: a call to a function that is not constexpr ends
// the constant evaluation just as a throw does. Never defined, so a call
// left for run time stops the link instead.
[[noreturn]] void CompileFault(const char* reason);
}  // namespace tintlab
#define TINTLAB_COMPILE_FAULT(reason) ::tintlab::CompileFault(reason)
#else
#define TINTLAB_COMPILE_FAULT(reason) throw reason
#endif
