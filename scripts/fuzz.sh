#!/usr/bin/env bash
# Fuzzes the platform-free readers and composers with libFuzzer (clang, under
# ASan and UBSan), each target for a bounded time; not part of the test suite.
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET_NAME_PATTERN]
# Prints executions per target. An input that breaks a target is left in
# build-fuzz/crashes/; keep it in fuzz/regressions/<target>/ once fixed, so
# the test suite replays it.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
seconds="${1:-60}"
pattern="${2:-}"

CC=clang CXX=clang++ cmake -S "$top" -B "$fuzz_build" -G Ninja -DSUITE_FUZZ=ON >/dev/null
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
