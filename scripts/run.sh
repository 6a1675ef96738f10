#!/usr/bin/env bash
# Builds both programs and starts tintlab-os2 with the given arguments, in
# the directory the script was called from: a relative configuration path or
# file name means there what it means to the caller.
#   bash scripts/run.sh [arguments...]
# TINTLAB_PROGRAM=tintlab-dos starts the DOS program instead of tintlab-os2.
# The build lives in build-run/, apart from the test builds, and its output
# is shown only when it fails, so that the terminal is the program's alone.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
program=${TINTLAB_PROGRAM:-tintlab-os2}
case $program in
  tintlab-os2 | tintlab-dos) ;;
  *) echo "run.sh: TINTLAB_PROGRAM must be tintlab-os2 or tintlab-dos, not \"$program\"" >&2; exit 2 ;;
esac

# TINTLAB_DEPS_INSTALLED: the caller has installed what is needed already
# (scripts/test.sh, before its first stage).
[ -n "${TINTLAB_DEPS_INSTALLED:-}" ] || bash "$repo/scripts/deps.sh" build
build=$repo/build-run
mkdir -p "$build"
log=$build/run-build.log
if ! { cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DTINTLAB_TESTS=OFF -DTINTLAB_FUZZ=OFF -DTINTLAB_BENCH=OFF -DTINTLAB_TOOLS=OFF \
         -DTINTLAB_SANITIZE=OFF -DTINTLAB_WERROR=OFF -DTINTLAB_PACKAGE=OFF &&
       cmake --build "$build" --target tintlab-os2 tintlab-dos; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed; its output is above and in $log" >&2
  exit 1
fi
exec "$build/$program" "$@"
