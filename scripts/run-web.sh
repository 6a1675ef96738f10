#!/usr/bin/env bash
# Builds the web page and serves it on this machine (127.0.0.1) until
# Ctrl-C; prints the address to open.
#   bash scripts/run-web.sh [PORT]   (a free port when none is given)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build-web.sh" >/dev/null
exec node "$root/scripts/serve-web.mjs" "$root/build-web" "${1:-0}"
