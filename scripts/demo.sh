#!/usr/bin/env bash
# The main job on a bundled example.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${SUITE_BUILD_DIR:-$top/build}"
bash "$top/scripts/setup.sh"
SUITE_BUILD_DIR="$build" bash "$top/scripts/build.sh" >/dev/null

# restarter.exe in a fresh prefix of its own.
prefix="$build/wine/demo-restart"
[ -d "$prefix" ] && WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
rm -rf "$prefix"
echo "== restarter =="
SUITE_WINE_PREFIX=demo-restart "$build/wine-run" "$build/tests/restarter/restart_demo.exe"
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
