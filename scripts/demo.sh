#!/usr/bin/env bash
# The main job on a bundled example: a fresh Wine prefix receives an old-layout
# registry (examples/old_layout.reg: scheduled recordings and an FM channel
# list), regmigrate.exe converts it, and the new layout is read back from the
# registry and printed in readable form.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bash "$top/scripts/setup.sh"
buildlog=$(mktemp)
trap 'rm -f "$buildlog"' EXIT
SUITE_BUILD_DIR="$build" SUITE_BUILD_TESTING=OFF bash "$top/scripts/build.sh" >"$buildlog" 2>&1 || { cat "$buildlog"; exit 1; }

run="$build/wine-run"
prefix="$build/wine/demo"
export SUITE_WINE_PREFIX=demo
# A fresh prefix on every run (copied from the build's template).
if [ -d "$prefix" ]; then
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
fi

example="$top/examples/old_layout.reg"
echo "== Old layout: importing $example"
"$run" reg import "$(winpath "$example")" >/dev/null
echo "   4 task subkeys (TaskNum 4; task2 lacks \"Daily\"), 5 FM channels (87.50 MHz twice)"
echo
echo "== Running regmigrate.exe (UTC date today: $(date -u +%Y-%m-%d))"
rc=0
"$run" "$build/translator/regmigrate.exe" || rc=$?
echo "   exit code $rc"
echo
echo "== New layout, decoded from the registry after the run"
"$run" "$build/tools/regdump.exe"
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true

# And restarter.exe, as Windows 98, in a fresh prefix of its own.
restart_prefix="$build/wine/demo-restart"
[ -d "$restart_prefix" ] && { WINEPREFIX="$restart_prefix" wineserver -k 2>/dev/null || true; }
rm -rf "$restart_prefix"
echo
echo "== restarter.exe"
SUITE_WINE_PREFIX=demo-restart "$run" "$build/tools/restart_demo.exe"
WINEPREFIX="$restart_prefix" wineserver -k 2>/dev/null || true
