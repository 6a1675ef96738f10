#!/usr/bin/env bash
# Installs the Debian packages that building, testing and packaging TintLab
# need, where they are missing. Safe to run again.
#   bash scripts/deps.sh [build] [test] [package] [windows] [dos] [web] [terminals]
# (no argument: all but terminals)
# When another package manager runs, it waits for it, at most
# TINTLAB_APT_LOCK_WAIT seconds (300 unless set).
set -euo pipefail

# Building and running the programs; tintlab-picture writes PNG with libpng
# and draws it in the code page 437 console font of console-data.
build=(g++ cmake ninja-build pkg-config make libncurses-dev ncurses-term libpng-dev console-data)
# The tests: unit and end-to-end tests, sanitizers, fuzzing, the benchmark
# (valgrind counts its instructions), the formatting check (clang-format),
# strace, which makes the saves of the end-to-end tests meet disk errors, and
# GNU screen and tmux, whose answers and behaviour the terminal tests check.
test=(libgtest-dev libvterm-dev valgrind clang libclang-rt-14-dev clang-format strace screen tmux)
# The Debian package (scripts/package.sh) and its test: dependencies from the
# binaries (dpkg-shlibdeps), the hardening flags (dpkg-buildflags), lintian,
# and man to read the installed manual pages.
package=(dpkg-dev lintian man-db)
# The Windows console programs: MinGW-w64 (POSIX threads model), the
# GoogleTest sources to build for it, and Wine to run them, with its
# preloader (only suggested by wine64): without it about one Wine start in
# a few thousand fails to map its shared memory and dies at once.
windows=(g++-mingw-w64-x86-64-posix googletest wine wine64 wine64-preloader)
# The real-mode DOS program and its test: the 32-bit C++ headers that clang
# compiles 16-bit code against, DOSBox under a virtual X server, keys typed
# with xdotool and screenshots taken with ImageMagick.
dos=(clang g++-multilib dosbox xvfb xdotool imagemagick)
# The web page and its tests: emscripten compiles the programs to
# WebAssembly, the tests drive the Debian chromium. Node.js runs the tests
# and the page's server; where a node is already there (from elsewhere,
# with its own npm), Debian's would conflict with it and is left out. The
# tests' puppeteer-core comes from the npm registry as tests/web's lock
# file pins it, into tests/web/node_modules.
web=(emscripten chromium)
command -v node >/dev/null && command -v npm >/dev/null || web+=(nodejs npm)
# Not in the default set: real terminals under a virtual display, to record
# what they answer to the start-up question (tools/terminal-answers.sh).
terminals=(xvfb xterm rxvt-unicode stterm alacritty lxterminal)

[ $# -eq 0 ] && set -- build test package windows dos web
packages=()
npm_modules=
for group in "$@"; do
  case $group in
    build) packages+=("${build[@]}") ;;
    test) packages+=("${build[@]}" "${test[@]}") ;;
    package) packages+=("${build[@]}" "${package[@]}") ;;
    windows) packages+=("${build[@]}" "${windows[@]}") ;;
    dos) packages+=("${dos[@]}") ;;
    web) packages+=("${build[@]}" "${web[@]}"); npm_modules=1 ;;
    terminals) packages+=("${terminals[@]}") ;;
    *) echo "deps.sh: unknown group: $group (build, test, package, windows, dos, web or terminals)" >&2; exit 2 ;;
  esac
done

# Installed is installed, whatever dpkg still has to do for the package
# (triggers pending or awaited, as after another run of apt) and whether it
# is held.
installed() {
  case $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) in
    *" ok installed" | *" ok triggers-pending" | *" ok triggers-awaited") return 0 ;;
    *) return 1 ;;
  esac
}

# The npm modules of the web tests, once the packages are in place: again
# whenever the lock file is newer than what npm installed last.
install_npm_modules() {
  [ -n "$npm_modules" ] || return 0
  local folder
  folder=$(cd "$(dirname "$0")/../tests/web" && pwd)
  if [ ! -f "$folder/node_modules/.package-lock.json" ] ||
    [ "$folder/package-lock.json" -nt "$folder/node_modules/.package-lock.json" ]; then
    echo "Installing the web tests' npm modules (npm ci in tests/web)" >&2
    (cd "$folder" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  fi
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  install_npm_modules
  exit 0
fi
# Each package once, in order.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "deps.sh: need root (or sudo) to install: ${missing[*]}" >&2
  exit 1
fi

# Another package manager (unattended upgrades on a fresh machine, another
# apt-get) holds dpkg's and apt's locks while it runs. Wait for it, for a
# bounded time and saying so, instead of failing at once.
wait_limit=${TINTLAB_APT_LOCK_WAIT:-300}
case $wait_limit in
  '' | *[!0-9]*) echo "deps.sh: TINTLAB_APT_LOCK_WAIT must be a number of seconds, not \"$wait_limit\"" >&2; exit 2 ;;
esac
locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)
# Prints "LOCK PID COMMAND" for the first lock that a process holds. It
# asks with F_GETLK, which takes no lock, so that looking never gets in the
# way of the package manager itself. A lock it may not open counts as free
# (apt-get below still waits for it), and so does every lock where struct
# flock has another layout than on 64-bit Linux.
lock_holder() {
  [ "$(uname -s)" = Linux ] && [ "$(getconf LONG_BIT)" = 64 ] || return 0
  perl -MFcntl -e '
    for my $file (@ARGV) {
      open(my $f, "<", $file) or next;
      my $lock = pack("s s x4 q q l x4", F_WRLCK, 0, 0, 0, 0);
      fcntl($f, F_GETLK, $lock) or next;
      my ($type, $pid) = (unpack("s s x4 q q l x4", $lock))[0, 4];
      next if $type == F_UNLCK;
      my $command = "?";
      if (open(my $c, "<", "/proc/$pid/comm")) { chomp($command = <$c> // "?"); }
      print "$file $pid $command\n";
      exit 0;
    }' "${locks[@]}"
}
waited=0
while holder=$(lock_holder) && [ -n "$holder" ]; do
  read -r lock pid command <<<"$holder"
  if [ "$waited" -ge "$wait_limit" ]; then
    echo "deps.sh: gave up after $waited s: $command (process $pid) still holds $lock." >&2
    echo "deps.sh: run the command again once it has finished (TINTLAB_APT_LOCK_WAIT sets the wait in seconds)." >&2
    exit 1
  fi
  [ "$waited" -eq 0 ] &&
    echo "deps.sh: another package manager is running ($command, process $pid, holds $lock); waiting up to $wait_limit s" >&2
  sleep 1
  waited=$((waited + 1))
done
[ "$waited" -gt 0 ] && echo "deps.sh: the package manager finished after $waited s" >&2

echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# Should another run take the lock in the meantime, apt-get waits for it too.
apt=(apt-get -o "DPkg::Lock::Timeout=$wait_limit")
"${sudo[@]}" "${apt[@]}" update -qq
"${sudo[@]}" "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
install_npm_modules
