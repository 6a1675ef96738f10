#!/usr/bin/env bash
# Builds the programs and starts tintlab-os2 with the given arguments, in
# the directory the script was called from: a relative configuration path or
# file name means there what it means to the caller.
#   bash scripts/run.sh [arguments...]
# TINTLAB_PROGRAM names another program to start: tintlab-dos, tintlab-picture
# or tintlab-apply.
# The build lives in build-run/, apart from the test builds. When there is
# something to build, one line on stderr says so; the build's output is
# shown only when it fails, so that the terminal is the program's alone.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
program=${TINTLAB_PROGRAM:-tintlab-os2}
programs=(tintlab-os2 tintlab-dos tintlab-picture tintlab-apply)
[[ " ${programs[*]} " == *" $program "* ]] ||
  { echo "run.sh: TINTLAB_PROGRAM must be one of ${programs[*]}, not \"$program\"" >&2; exit 2; }

# TINTLAB_DEPS_INSTALLED: the caller has installed what is needed already
# (scripts/test.sh, before its first stage).
[ -n "${TINTLAB_DEPS_INSTALLED:-}" ] || bash "$repo/scripts/deps.sh" build
build=$repo/build-run
mkdir -p "$build"
log=$build/run-build.log
# Up to date when ninja finds nothing to do for the programs.
if [ ! -f "$build/build.ninja" ] ||
   [ "$(ninja -C "$build" -n "${programs[@]}" 2>/dev/null | tail -n 1)" != "ninja: no work to do." ]; then
  echo "run.sh: building TintLab in build-run/ (a minute or two the first time)..." >&2
fi
if ! { cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DTINTLAB_TESTS=OFF -DTINTLAB_FUZZ=OFF -DTINTLAB_BENCH=OFF -DTINTLAB_TOOLS=OFF \
         -DTINTLAB_SANITIZE=OFF -DTINTLAB_WERROR=OFF -DTINTLAB_PACKAGE=OFF &&
       cmake --build "$build" --target "${programs[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed; its output is above and in $log" >&2
  exit 1
fi
exec "$build/$program" "$@"
