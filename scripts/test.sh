#!/usr/bin/env bash
# Builds both programs and runs every test: the plain build, the build under
# AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets for a
# bounded time, and the Windows console programs (cross-built, their unit
# tests and end-to-end tests under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)

echo "== build and test (plain)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTINTLAB_WERROR=ON -DTINTLAB_TOOLS=ON \
  -DTINTLAB_WINDOWS_PROGRAMS= >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== build and test (address and undefined-behaviour sanitizers)"
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTINTLAB_SANITIZE=ON -DTINTLAB_WERROR=ON >/dev/null
cmake --build build-san -j "$jobs"
ctest --test-dir build-san --output-on-failure -j "$jobs"

if [ -d tests/fuzz ] && [ -f tests/fuzz/CMakeLists.txt ]; then
  echo "== fuzz targets (bounded time)"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DTINTLAB_TESTS=OFF -DTINTLAB_FUZZ=ON >/dev/null
  cmake --build build-fuzz -j "$jobs"
  ctest --test-dir build-fuzz --output-on-failure -j "$jobs"
fi

echo "== Windows programs: cross build, unit tests and end-to-end tests under Wine"
bash scripts/build-windows.sh --tests
ctest --test-dir build-windows --output-on-failure --no-tests=error -j "$jobs"
cmake -S . -B build -DTINTLAB_WINDOWS_PROGRAMS="$PWD/build-windows" >/dev/null
cmake --build build -j "$jobs" --target windows_e2e_tests
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs" -R '^windows\.'
