#!/usr/bin/env bash
# Checks the formatting, builds both programs and runs every test: the plain
# build (which also compiles the benchmark, so that it keeps up with the
# code), the build under AddressSanitizer and UndefinedBehaviorSanitizer,
# the fuzz targets for a bounded time, the Windows console programs
# (cross-built, their unit tests and end-to-end tests under Wine), the
# scripts with what they make (the Debian package, the installed manual
# pages, scripts/run.sh), and the real-mode DOS program in DOSBox.
# Each build directory is configured with every option set, whatever an
# earlier configuration left in its cache, and ctest fails when it finds no
# test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
off=(-DTINTLAB_TESTS=OFF -DTINTLAB_FUZZ=OFF -DTINTLAB_BENCH=OFF -DTINTLAB_TOOLS=OFF
  -DTINTLAB_SANITIZE=OFF -DTINTLAB_WERROR=OFF -DTINTLAB_PACKAGE=OFF -DTINTLAB_WINDOWS_PROGRAMS=
  -DTINTLAB_DOS_PROGRAMS=)
run_ctest() {
  local dir=$1
  shift
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" "$@"
}

echo "== formatting"
bash scripts/check-format.sh

echo "== build and test (plain)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${off[@]}" \
  -DTINTLAB_TESTS=ON -DTINTLAB_WERROR=ON -DTINTLAB_TOOLS=ON -DTINTLAB_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
run_ctest build

echo "== build and test (address and undefined-behaviour sanitizers)"
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug "${off[@]}" \
  -DTINTLAB_TESTS=ON -DTINTLAB_SANITIZE=ON -DTINTLAB_WERROR=ON >/dev/null
cmake --build build-san -j "$jobs"
run_ctest build-san

echo "== fuzz targets (bounded time)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  "${off[@]}" -DTINTLAB_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
run_ctest build-fuzz

echo "== Windows programs: cross build, unit tests and end-to-end tests under Wine"
bash scripts/build-windows.sh --tests
run_ctest build-windows
cmake -S . -B build -DTINTLAB_WINDOWS_PROGRAMS="$PWD/build-windows" >/dev/null
cmake --build build -j "$jobs" --target windows_e2e_tests
run_ctest build -R '^windows\.'

echo "== scripts: the Debian package, the installed manual pages, run.sh"
cmake -S tests/scripts -B build-scripts -G Ninja -DTINTLAB_INSTALL_FROM="$PWD/build" >/dev/null
run_ctest build-scripts

# The DOS program on DOS, last: the real-mode build and its end-to-end
# tests in DOSBox (each on an Xvfb display of its own).
echo "== DOS program: real-mode build, end-to-end tests in DOSBox"
bash scripts/build-dos.sh
cmake -S . -B build -DTINTLAB_DOS_PROGRAMS="$PWD/build-dos" >/dev/null
cmake --build build -j "$jobs" --target dos_e2e_tests
run_ctest build -R '^dosbox\.'
