#!/usr/bin/env bash
# Builds both programs in Release with the distribution's hardening flags and
# makes the Debian package build-package/tintlab_<version>_<arch>.deb, then
# checks it with lintian (errors fail the script).
#   bash scripts/package.sh
#   apt install ./build-package/tintlab_<version>_<arch>.deb   (as root, or with sudo)
set -euo pipefail
cd "$(dirname "$0")/.."
# TINTLAB_DEPS_INSTALLED: the caller has installed what is needed already.
[ -n "${TINTLAB_DEPS_INSTALLED:-}" ] || bash scripts/deps.sh build package

# Hardening as Debian builds its packages: fortified functions, stack
# protector, read-only relocations bound at start; the compiler makes PIE.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cxxflags="$(flags CPPFLAGS) $(flags CXXFLAGS)"
ldflags=$(flags LDFLAGS)

# The changelog's date is the date of the last commit, where there is one.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && epoch=$(git log -1 --format=%ct 2>/dev/null); then
  export SOURCE_DATE_EPOCH=$epoch
fi

# The build's output is shown only when it fails: what it prints when all
# goes well (compiler lines, CPack's progress) is nothing to act on.
mkdir -p build-package
log=build-package/package-build.log
rm -f build-package/tintlab_*.deb
if ! { cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release \
         -DTINTLAB_PACKAGE=ON -DTINTLAB_TESTS=OFF -DTINTLAB_FUZZ=OFF -DTINTLAB_BENCH=OFF \
         -DTINTLAB_TOOLS=OFF -DTINTLAB_SANITIZE=OFF -DTINTLAB_WERROR=OFF \
         -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" &&
       cmake --build build-package -j "$(nproc)" &&
       (cd build-package && cpack -G DEB); } >"$log" 2>&1; then
  cat "$log" >&2
  echo "package.sh: the build failed; its output is above and in $log" >&2
  exit 1
fi

deb=$(ls build-package/tintlab_*.deb)
# --fail-on error: warnings are reported, errors fail the build. As root,
# lintian would first warn that it runs as root; that is the user's choice.
allow_root=()
[ "$(id -u)" -eq 0 ] && allow_root=(--allow-root)
if ! lintian "${allow_root[@]}" --fail-on error --tag-display-limit 0 "$deb"; then
  echo "package.sh: lintian found errors in $deb (listed above)" >&2
  exit 1
fi
echo "$deb"
