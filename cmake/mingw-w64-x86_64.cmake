# Cross build of the Windows console programs with Debian's MinGW-w64
# (64-bit, POSIX threads model: its C++ runtime has std::thread and
# std::mutex, which GoogleTest's own build wants).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The tests run under Wine through ctest's cross-compiling emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TINTLAB_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TINTLAB_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TINTLAB_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TINTLAB_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TINTLAB_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe each: the C and C++ runtimes and the threads
# library linked in, so that nothing but Windows' own DLLs is needed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The Wine prefix that the tests run in; scripts/build-windows.sh prepares it.
set(TINTLAB_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix for running the tests")
# Without DISPLAY Wine keeps to the terminal and opens no window. Its error
# lines stay on, so that a start that fails says why in the test's output.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env -u DISPLAY WINEPREFIX=${TINTLAB_WINEPREFIX} WINEDEBUG=-all,err+all wine)
