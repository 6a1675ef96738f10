#!/usr/bin/env bash
# Builds TintLab and starts it with the given arguments.
#   bash scripts/run.sh [arguments...]
# TINTLAB_PROGRAM=tintlab-dos starts the DOS program instead of tintlab-os2.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTINTLAB_TESTS=OFF >/dev/null
cmake --build build --target tintlab-os2 tintlab-dos >/dev/null
exec "build/${TINTLAB_PROGRAM:-tintlab-os2}" "$@"
