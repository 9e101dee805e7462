#!/usr/bin/env bash
# Benchmark of the schedule translator (not a test): regmigrate.exe on old
# layouts of growing size against a floor program that makes only the same
# registry writes, in a Wine prefix of its own (build/wine/bench).
#
#   bash scripts/bench.sh [SIZE...]     default sizes: 100 1000 10000
# BENCH_REPEATS (default 3) runs per size; the median is shown.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bash "$top/scripts/setup.sh" >/dev/null
SUITE_BUILD_DIR="$build" SUITE_BUILD_TESTING=OFF bash "$top/scripts/build.sh" >/dev/null

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100 1000 10000)
export SUITE_WINE_PREFIX=bench

echo "regmigrate benchmark under $(wine --version 2>/dev/null || echo Wine) on $(uname -m), $(nproc) CPUs"
"$build/wine-run" "$build/bench/regmigrate_bench.exe" \
  "$(winpath "$build/translator/regmigrate.exe")" "$(winpath "$build/bench/regmigrate_floor.exe")" \
  "${BENCH_REPEATS:-3}" "${sizes[@]}"
WINEPREFIX="$build/wine/bench" wineserver -k 2>/dev/null || true
