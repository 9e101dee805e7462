#!/usr/bin/env bash
# Line and branch coverage of the product code by the tests, on both sides;
# not part of the test command (the Win32 side reruns the whole suite).
#   bash scripts/coverage.sh [both|win32|native]
# Win32: an instrumented cross build (SUITE_COVERAGE: gcov, unoptimised) in
# build-coverage/, apart from the shipped build, runs the suite under Wine in
# prefixes of its own; its programs write their counts through gcov's
# run-time. The checks of the shipped files (PE checks, the kit programs'
# import checks, release package, the second builds of the package and the
# kit, install, the example setup made from the package, the sizes and
# imports that docs/compatibility.md states) and the wrapper's own test are
# left out: the instrumented programs import the C runtime and are not the
# shipped bytes.
# Native: the platform-free code's tests and fuzz replays, built with clang's
# source-based coverage in build-coverage-native/, reported by llvm-cov.
# Prints a table per side (per file, and a total) and the date.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
side="${1:-both}"
status=0
tables=()

win32() {
  cmake -S "$top" -B "$cov_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/i686-w64-mingw32.cmake" \
    -DSUITE_COVERAGE=ON >/dev/null
  cmake --build "$cov_build"
  find "$cov_build" -name '*.gcda' -delete
  # The counts' file names are the objects' Unix paths; a Windows program
  # reads "/work/..." on its current drive, so Z: (Wine's Unix root) goes
  # in front.
  GCOV_PREFIX='Z:' ctest --test-dir "$cov_build" -j"$jobs" --output-on-failure \
    -E '^(WineRun\.|InstallAndConsume|InstallerExample\.|pe_|kit_imports\.|kit_checker_rejects\.|ReleasePackage$|ReproducibleBuild$|KitReproducible$|DocFigures\.)' || status=$?
  for prefix in "$cov_build"/wine/*/; do
    [ -f "$prefix/.ready" ] && WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  done
  tables+=("$(python3 "$top/scripts/coverage_table.py" gcov --top "$top" --build "$cov_build" \
    --title "Win32 (gcov, tests under Wine)")")
}

native() {
  local flags="-fprofile-instr-generate -fcoverage-mapping"
  CC=clang CXX=clang++ cmake -S "$top" -B "$cov_native" -G Ninja -DSUITE_SANITIZE=OFF \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate >/dev/null
  cmake --build "$cov_native"
  rm -rf "$cov_native/profiles"
  mkdir -p "$cov_native/profiles"
  LLVM_PROFILE_FILE="$cov_native/profiles/%p.profraw" ctest --test-dir "$cov_native" -j"$jobs" \
    --output-on-failure || status=$?
  llvm-profdata merge -sparse "$cov_native"/profiles/*.profraw -o "$cov_native/merged.profdata"
  # Every program the tests ran (test programs and fuzz replay drivers, as
  # ctest names them; not what an earlier build left in the folder):
  # llvm-cov adds up what each ran.
  local objects=()
  while IFS= read -r program; do
    objects+=(-object "$program")
  done < <(ctest --test-dir "$cov_native" --show-only=json-v1 |
             python3 -c 'import json, sys
for p in sorted({t["command"][0] for t in json.load(sys.stdin)["tests"] if t.get("command")}): print(p)')
  # Each fuzz target has its own LLVMFuzzerTestOneInput (and each test
  # program its own test functions) under one name: llvm-cov warns that their
  # data differ, which is so and concerns no product file.
  llvm-cov export -summary-only -instr-profile "$cov_native/merged.profdata" "${objects[@]:1}" \
    >"$cov_native/coverage.json" 2> >(grep -v 'functions have mismatched data' >&2)
  tables+=("$(python3 "$top/scripts/coverage_table.py" llvm --top "$top" --export "$cov_native/coverage.json" \
    --title "Native (llvm-cov, unit tests and fuzz replays)")")
}

case "$side" in
  both) win32; native ;;
  win32) win32 ;;
  native) native ;;
  *) echo "usage: $0 [both|win32|native]" >&2; exit 2 ;;
esac
echo
echo "coverage of $(git -C "$top" rev-parse --short HEAD 2>/dev/null || echo '?'), $(date -u +%Y-%m-%d)"
printf '%s\n\n' "${tables[@]}"
[ "$status" -eq 0 ] || echo "coverage: some tests failed (see above); the figures count what ran"
exit $status
