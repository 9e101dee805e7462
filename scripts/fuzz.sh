#!/usr/bin/env bash
# Fuzzes the platform-free readers and composers with libFuzzer (clang, under
# ASan and UBSan), each target for a bounded time; not part of the test suite.
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] [PATTERN]
# PATTERN: a part of the target names to run (all targets without one).
# Prints executions per target. An input that breaks a target is left in
# build-fuzz/crashes/; keep it in fuzz/regressions/<target>/ once fixed, so
# the test suite replays it.
#   bash scripts/fuzz.sh --coverage
# Replays each target's seed corpus and kept regressions in a build with
# clang's source-based coverage (build-fuzz-coverage/) and prints, as
# Markdown, the lines each target reaches and those of all corpora together.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

if [ "${1:-}" = "--coverage" ]; then
  cover="$fuzz_cover"
  flags="-fprofile-instr-generate -fcoverage-mapping"
  # The replay driver, without sanitizers or optimisation: every line as
  # written.
  CC=clang CXX=clang++ cmake -S "$top" -B "$cover" -G Ninja -DSUITE_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
  targets=()
  for source in "$top"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
  cmake --build "$cover" --target "${targets[@]}" >/dev/null
  profiles="$cover/profiles"
  rm -rf "$profiles"
  mkdir -p "$profiles"
  objects=()
  for name in "${targets[@]}"; do
    LLVM_PROFILE_FILE="$profiles/$name.profraw" "$cover/fuzz/$name" \
      "$top/fuzz/corpus/$name" "$top/fuzz/regressions/$name" >/dev/null
    llvm-profdata merge -sparse -o "$profiles/$name.profdata" "$profiles/$name.profraw"
    # Only the libraries' sources: not the targets, the driver or the system.
    llvm-cov export -format=text -instr-profile "$profiles/$name.profdata" "$cover/fuzz/$name" \
      -ignore-filename-regex='^/usr/|/fuzz/' >"$profiles/$name.json"
    objects+=(-object "$cover/fuzz/$name")
  done
  llvm-profdata merge -sparse -o "$profiles/all.profdata" "$profiles"/*.profraw
  llvm-cov export -format=text -instr-profile "$profiles/all.profdata" "${objects[@]}" \
    -ignore-filename-regex='^/usr/|/fuzz/' >"$profiles/all.json"
  exec python3 "$top/scripts/fuzz_coverage.py" "$top" "$profiles" "${targets[@]}"
fi

seconds="${1:-60}"
pattern="${2:-}"

# Optimised for speed, not for size (the default build type).
CC=clang CXX=clang++ cmake -S "$top" -B "$fuzz_build" -G Ninja -DSUITE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$fuzz_build" >/dev/null

mkdir -p "$fuzz_build/crashes" "$fuzz_build/corpus"
status=0
summary=()
for target in "$fuzz_build"/fuzz/*_fuzz; do
  name=$(basename "$target")
  [[ -z "$pattern" || "$name" == *$pattern* ]] || continue
  work="$fuzz_build/corpus/$name"
  mkdir -p "$work"
  seeds=()
  for dir in "$top/fuzz/corpus/$name" "$top/fuzz/regressions/$name"; do
    [ -d "$dir" ] && seeds+=("$dir")
  done
  log="$fuzz_build/$name.log"
  echo "fuzz: $name for ${seconds}s"
  rc=0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$fuzz_build/crashes/$name-" "$work" "${seeds[@]}" >"$log" 2>&1 || rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  edges=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  if [ "$rc" -ne 0 ]; then
    status=1
    summary+=("$(printf '%-28s FAILED (exit %s), see %s' "$name" "$rc" "$log")")
    grep -E 'ERROR|runtime error|check failed|Test unit written' "$log" | head -5 || true
  else
    summary+=("$(printf '%-28s %12s executions in %ss, %s coverage edges' "$name" "${runs:-?}" "$seconds" "${edges:-?}")")
  fi
done
echo
printf '%s\n' "${summary[@]}"
exit $status
