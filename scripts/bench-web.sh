#!/usr/bin/env bash
# Builds the web page and prints its figures from headless Chromium: the
# transfer size of a first visit (gzip-compressed), navigation to the first
# frame, and a key to its frame (median and worst).
#   bash scripts/bench-web.sh [--loads N] [--keys N]
# The figures are measurements, not checks: the script fails only when the
# build or the browser does.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-web.sh >/dev/null
exec node tests/web/Bench.mjs "$@"
