#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bash "$top/scripts/setup.sh"
SUITE_BUILD_DIR="$build" bash "$top/scripts/build.sh"
status=0
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
ctest --test-dir "$build" -j"$jobs" --output-on-failure | tee -a "$summary" || status=$?
# The platform-free code again, built natively with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer.
CC=clang CXX=clang++ cmake -S "$top" -B "$native" -G Ninja >/dev/null
cmake --build "$native"
ctest --test-dir "$native" -j"$jobs" --output-on-failure | tee -a "$summary" || status=$?
# End whatever the tests left running in the build's Wine prefixes.
for prefix in "$build"/wine/*/; do
  [ -f "$prefix/.ready" ] && WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
done
# One closing line for both runs.
awk '/tests passed, [0-9]+ tests failed out of/ { failed += $4; total += $NF }
     END { printf "total: %d passed, %d failed\n", total - failed, failed }' "$summary"
exit $status
