#!/usr/bin/env bash
# Builds TintLab in Release with the benchmark and prints its figures: the
# editor's terminal bytes beside curses and the optimum of TintLab's own
# repertoire, CPU time and instructions (callgrind) per key, the programs'
# start-up in a pseudo-terminal beside a curses program, and configuration
# reading speed beside wc -l; with --readme, these figures and the DOS
# program's size go into the README.
#   bash scripts/bench.sh [--keys N] [--runs N] [--config-mb N] [--no-callgrind] [--readme README.md]
# The figures are measurements, not checks: the script fails only when the
# build does.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# The DOS program, whose size the README gives (build-dos/TINTLAB.EXE).
bash scripts/build-dos.sh >/dev/null
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTINTLAB_BENCH=ON -DTINTLAB_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target tintlab_bench
# Not exec: the benchmark reads its children's peak memory, and this shell's
# build children would count among them.
build-bench/bench/tintlab_bench "$@"
