#!/usr/bin/env bash
# Cross-builds the Windows console programs with MinGW-w64:
#   bash scripts/build-windows.sh           build-windows/tintlab-os2.exe, tintlab-dos.exe, tintlab-picture.exe,
#                                           tintlab-apply.exe
#   bash scripts/build-windows.sh --tests   also the unit tests, run under Wine
# Installs what it needs (scripts/deps.sh windows). The .exe files are
# statically linked: they need no DLL beyond Windows' own.
set -euo pipefail
cd "$(dirname "$0")/.."
tests=OFF
[ "${1:-}" = "--tests" ] && tests=ON
# TINTLAB_DEPS_INSTALLED: the caller has installed what is needed already.
[ -n "${TINTLAB_DEPS_INSTALLED:-}" ] || bash scripts/deps.sh windows
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

# -O2: at -O3 the cross compiler (GCC 12) warns falsely of overlapping
# copies inside std::string.
# The toolchain counts only when the directory is configured first; given
# again, CMake would warn that it was not used.
toolchain=()
[ -f build-windows/CMakeCache.txt ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
cmake -S . -B build-windows -G Ninja "${toolchain[@]}" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DTINTLAB_WERROR=ON -DTINTLAB_TESTS=$tests >/dev/null

if [ "$tests" = ON ]; then
  # The Wine prefix the tests run in, made once (the tests are listed by
  # running them under Wine during the build).
  export WINEPREFIX="$PWD/build-windows/wineprefix" WINEDEBUG=-all
  unset DISPLAY
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "== preparing the Wine prefix $WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
fi

cmake --build build-windows -j "$jobs"

# Nothing but Windows' own DLLs.
for exe in build-windows/tintlab-os2.exe build-windows/tintlab-dos.exe build-windows/tintlab-picture.exe \
  build-windows/tintlab-apply.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
  for dll in $dlls; do
    case "$dll" in
      kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll) ;;
      *) echo "build-windows.sh: $exe needs $dll, which Windows does not have" >&2; exit 1 ;;
    esac
  done
  echo "$exe: needs $dlls"
done
