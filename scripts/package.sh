#!/usr/bin/env bash
# Builds both programs in Release with the distribution's hardening flags and
# makes the Debian package build-package/tintlab_<version>_<arch>.deb, then
# checks it with lintian (errors fail the script).
#   bash scripts/package.sh
#   sudo apt install ./build-package/tintlab_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build package

# Hardening as Debian builds its packages: fortified functions, stack
# protector, read-only relocations bound at start; the compiler makes PIE.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cxxflags="$(flags CPPFLAGS) $(flags CXXFLAGS)"
ldflags=$(flags LDFLAGS)

# The changelog's date is the date of the last commit, where there is one.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && epoch=$(git log -1 --format=%ct 2>/dev/null); then
  export SOURCE_DATE_EPOCH=$epoch
fi

cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTINTLAB_PACKAGE=ON -DTINTLAB_TESTS=OFF -DTINTLAB_FUZZ=OFF -DTINTLAB_BENCH=OFF \
  -DTINTLAB_TOOLS=OFF -DTINTLAB_SANITIZE=OFF -DTINTLAB_WERROR=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build build-package -j "$(nproc)"
rm -f build-package/tintlab_*.deb
(cd build-package && cpack -G DEB >/dev/null)

deb=$(ls build-package/tintlab_*.deb)
echo "lintian $deb:"
# --fail-on error: warnings are reported, errors fail the build.
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "$deb"
