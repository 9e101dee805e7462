#!/usr/bin/env bash
# Benchmark of the test kit's runner (not a test): its own cost per test
# program (start, wait, output capture, report) against starting a program
# directly, beside the real kit's test programs' own times, in a Wine prefix
# of its own (build/wine/bench_kit) whose release is Windows XP.
#
#   bash scripts/bench_kit.sh [COUNT]     default 50 programs a run
# BENCH_REPEATS (default 5) runs; the median is shown.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bash "$top/scripts/setup.sh" >/dev/null
# With the tests: the kit is made of test programs.
SUITE_BUILD_DIR="$build" bash "$top/scripts/build.sh" >/dev/null

export SUITE_WINE_PREFIX=bench_kit
run="$build/wine-run"
"$run" reg add 'HKCU\Software\Wine' /v Version /d winxp /f >/dev/null
# The real kit, copied to C:\kit and run there as a maintainer runs it.
kit="$build/wine/bench_kit/drive_c/kit"
rm -rf "$kit"
cp -r "$(ls -d "$build"/kit/*-testkit)" "$kit"
(cd "$kit" && "$run" "$kit/runtests.exe" >/dev/null) || true

echo "kit runner benchmark under $(wine --version 2>/dev/null || echo Wine) on $(uname -m), $(nproc) CPUs"
"$run" "$build/bench/kit_bench.exe" "$(winpath "$build/kit/runtests.exe")" "$(winpath "$build/bench/kit_idle.exe")" \
  'C:\kit' "${1:-50}" "${BENCH_REPEATS:-5}"
WINEPREFIX="$build/wine/bench_kit" wineserver -k 2>/dev/null || true
