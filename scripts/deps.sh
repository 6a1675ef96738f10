#!/usr/bin/env bash
# Installs the Debian packages that building, testing and packaging TintLab
# need, where they are missing. Safe to run again.
#   bash scripts/deps.sh [build] [test] [package] [windows] [terminals]
# (no argument: all but terminals)
set -euo pipefail

# Building and running the programs.
build=(g++ cmake ninja-build pkg-config make libncurses-dev ncurses-term)
# The tests: unit and end-to-end tests, sanitizers, fuzzing, the benchmark
# (valgrind counts its instructions), the formatting check (clang-format), and
# GNU screen and tmux, whose answers and behaviour the terminal tests check.
test=(libgtest-dev libvterm-dev valgrind clang libclang-rt-14-dev clang-format screen tmux)
# The Debian package (scripts/package.sh) and its test: dependencies from the
# binaries (dpkg-shlibdeps), the hardening flags (dpkg-buildflags), lintian,
# and man to read the installed manual pages.
package=(dpkg-dev lintian man-db)
# The Windows console programs: MinGW-w64 (POSIX threads model), the
# GoogleTest sources to build for it, and Wine to run them.
windows=(g++-mingw-w64-x86-64-posix googletest wine wine64)
# Not in the default set: real terminals under a virtual display, to record
# what they answer to the start-up question (tools/terminal-answers.sh).
terminals=(xvfb xterm rxvt-unicode stterm alacritty lxterminal)

[ $# -eq 0 ] && set -- build test package windows
packages=()
for group in "$@"; do
  case $group in
    build) packages+=("${build[@]}") ;;
    test) packages+=("${build[@]}" "${test[@]}") ;;
    package) packages+=("${build[@]}" "${package[@]}") ;;
    windows) packages+=("${build[@]}" "${windows[@]}") ;;
    terminals) packages+=("${terminals[@]}") ;;
    *) echo "deps.sh: unknown group: $group (build, test, package, windows or terminals)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
# Each package once, in order.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')

echo "Installing: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "deps.sh: need root (or sudo) to install: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
