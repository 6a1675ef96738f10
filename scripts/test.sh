#!/usr/bin/env bash
# Checks the formatting, builds both programs and runs every test: the plain
# build (which also compiles the benchmark, so that it keeps up with the
# code), the build under AddressSanitizer and UndefinedBehaviorSanitizer,
# the fuzz targets for a bounded time, the Windows console programs
# (cross-built, their unit tests and end-to-end tests under Wine), the
# scripts with what they make (the Debian package, the default generator's
# build with its install, the installed manual pages, scripts/run.sh), and
# the real-mode DOS program with its end-to-end tests in DOSBox.
#   bash scripts/test.sh [STAGE...]   (formatting plain sanitizers fuzz windows scripts dos; none: all)
# Everything the tests need is installed first, before any stage starts.
# Each stage prints its name and its result, with the tests skipped and
# why; its whole output goes to build-logs/STAGE.log, and the end of it is
# shown when the stage fails.
# Each build directory is configured with every option set, whatever an
# earlier configuration left in its cache, and ctest fails when it finds no
# test.
set -euo pipefail
cd "$(dirname "$0")/.."
all_stages=(formatting plain sanitizers fuzz windows scripts web dos)
[ $# -eq 0 ] && set -- "${all_stages[@]}"
for stage in "$@"; do
  [[ " ${all_stages[*]} " == *" $stage "* ]] ||
    { echo "test.sh: unknown stage \"$stage\" (${all_stages[*]})" >&2; exit 2; }
done

bash scripts/deps.sh
# The scripts that the stages run need not check again (and a package
# manager that starts meanwhile cannot get in their way).
export TINTLAB_DEPS_INSTALLED=1

jobs=$(nproc)
off=(-DTINTLAB_TESTS=OFF -DTINTLAB_FUZZ=OFF -DTINTLAB_BENCH=OFF -DTINTLAB_TOOLS=OFF
  -DTINTLAB_SANITIZE=OFF -DTINTLAB_WERROR=OFF -DTINTLAB_PACKAGE=OFF)
logs=$PWD/build-logs
mkdir -p "$logs"
summary=$logs/summary

# Runs the tests of a build directory and notes for the stage's result how
# many passed and which were skipped, with the reason each gave.
run_ctest() {
  local dir=$1 out=$logs/ctest.out status=0
  shift
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" "$@" >"$out" 2>&1 || status=$?
  cat "$out"
  [ "$status" -eq 0 ] || return "$status"
  # "100% tests passed, 0 tests failed out of N": N ran, less those skipped.
  sed -n 's/^.* tests failed out of \([0-9]*\)$/ran \1/p' "$out" >>"$summary"
  awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
       /: Skipped$/ { if ((getline reason) > 0) skipped[name] = reason }
       /^Skipped: / { skipped[name] = substr($0, 10) }
       END { for (n in skipped) print "skipped " n "\t" skipped[n] }' "$dir/Testing/Temporary/LastTest.log" >>"$summary"
}

configure_plain() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${off[@]}" \
    -DTINTLAB_TESTS=ON -DTINTLAB_WERROR=ON -DTINTLAB_TOOLS=ON -DTINTLAB_BENCH=ON "$@"
}

stage_formatting() { bash scripts/check-format.sh; }

stage_plain() {
  configure_plain -DTINTLAB_WINDOWS_PROGRAMS= -DTINTLAB_DOS_PROGRAMS= -DTINTLAB_WEB_PAGE=
  cmake --build build -j "$jobs"
  run_ctest build
}

stage_sanitizers() {
  cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug "${off[@]}" \
    -DTINTLAB_TESTS=ON -DTINTLAB_SANITIZE=ON -DTINTLAB_WERROR=ON -DTINTLAB_WINDOWS_PROGRAMS= -DTINTLAB_DOS_PROGRAMS=
  cmake --build build-san -j "$jobs"
  run_ctest build-san
}

stage_fuzz() {
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    "${off[@]}" -DTINTLAB_FUZZ=ON
  cmake --build build-fuzz -j "$jobs"
  run_ctest build-fuzz
}

stage_windows() {
  bash scripts/build-windows.sh --tests
  run_ctest build-windows
  # The Windows end-to-end tests are built on the host, in the plain build.
  configure_plain -DTINTLAB_WINDOWS_PROGRAMS="$PWD/build-windows"
  cmake --build build -j "$jobs" --target windows_e2e_tests
  run_ctest build -R '^windows\.'
}

stage_scripts() {
  # The install test installs the plain build: its programs and manual page.
  if [ ! -f build/CMakeCache.txt ]; then configure_plain -DTINTLAB_WINDOWS_PROGRAMS= -DTINTLAB_DOS_PROGRAMS=; fi
  cmake --build build -j "$jobs" --target tintlab-os2 tintlab-dos manual-page
  cmake -S tests/scripts -B build-scripts -G Ninja -DTINTLAB_INSTALL_FROM="$PWD/build"
  run_ctest build-scripts
}

# The web page, built with emscripten, and its tests in headless Chromium:
# its own (tests/web), and the end-to-end suites' shared cases over it,
# built on the host in the plain build.
stage_web() {
  bash scripts/build-web.sh
  cmake -S tests/web -B build-webtests -DTINTLAB_WEB_FOLDER="$PWD/build-web"
  run_ctest build-webtests
  configure_plain -DTINTLAB_WEB_PAGE="$PWD/build-web"
  cmake --build build -j "$jobs" --target web_e2e_tests
  run_ctest build -R '^browser\.'
}

# Last: the real-mode DOS program, and its tests in DOSBox (each on an Xvfb
# display of its own), built on the host in the plain build.
stage_dos() {
  bash scripts/build-dos.sh
  configure_plain -DTINTLAB_DOS_PROGRAMS="$PWD/build-dos"
  cmake --build build -j "$jobs" --target dos_e2e_tests tintlab_bench
  run_ctest build -R '^dosbox\.'
}

# "the tests skipped: NAME, NAME (REASON)", one line for each reason.
report_skipped() {
  awk -F'\t' '/^skipped / { names[$2] = names[$2] (names[$2] == "" ? "" : ", ") substr($1, 9) }
              END { for (r in names) print "   skipped: " names[r] " (" r ")" }' "$summary"
}

declare -A titles=([formatting]="formatting" [plain]="plain build and tests"
  [sanitizers]="address and undefined-behaviour sanitizers" [fuzz]="fuzz targets (bounded time)"
  [windows]="Windows programs: cross build, unit tests and end-to-end tests under Wine"
  [scripts]="scripts: the Debian package, the Makefiles build and install, run.sh"
  [web]="web page: WebAssembly build, tests in headless Chromium"
  [dos]="DOS program: real-mode build, end-to-end tests in DOSBox")
total_passed=0
total_skipped=0
for stage in "$@"; do
  log=$logs/$stage.log
  : >"$summary"
  echo "== ${titles[$stage]}"
  start=$SECONDS
  set +e
  (set -e; "stage_$stage") >"$log" 2>&1
  status=$?
  set -e
  took=$((SECONDS - start))
  if [ "$status" -ne 0 ]; then
    echo "   FAILED after $took s; the end of its output:" >&2
    tail -n 40 "$log" | sed 's/^/   | /' >&2
    echo "   the whole output: $log" >&2
    exit 1
  fi
  passed=$(awk '/^ran / { n += $2 } /^skipped / { n-- } END { print n + 0 }' "$summary")
  if [ "$stage" = formatting ]; then
    echo "   passed: $(sed -n 's/^check-format.sh: //p' "$log") ($took s)"
  else
    echo "   passed: $passed tests ($took s)"
    total_passed=$((total_passed + passed))
    total_skipped=$((total_skipped + $(grep -c '^skipped ' "$summary" || true)))
  fi
  report_skipped
done
# Every test of every stage that ran, in the form that CI reads.
[ "$total_passed" -gt 0 ] && echo "tests: $total_passed passed, 0 failed, $total_skipped skipped"
rm -f "$summary" "$logs/ctest.out"
