#!/bin/sh
# The test wrapper under a stand-in Wine: a run that fails with the
# emulator's report of its own death is started again, at most twice; a
# Windows program's own crash, or a plain failure, ends the run at once with
# its own status.
#
#   wine_run_test.sh WINE_RUN SCRATCH
set -u
wine_run=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/bin"
failures=0

# Stand-ins: wineboot and wineserver succeed; wine plays the script the case
# names, one line per start, and counts: "crash" (the emulator dies),
# "child" (the emulator dies under a program this one started, which then
# fails), "fault" (the Windows program crashes), "fail" or "ok".
for tool in wineboot wineserver; do
  printf '#!/bin/sh\nexit 0\n' > "$scratch/bin/$tool"
done
cat > "$scratch/bin/wine" <<'WINE'
#!/bin/sh
[ "$1" = cmd ] && exit 0
n=$(($(cat "$SCRIPT.count" 2>/dev/null || echo 0) + 1))
echo "$n" > "$SCRIPT.count"
step=$(sed -n "${n}p" "$SCRIPT")
echo "[  PASSED  ] start $n"
case "$step" in
  crash) echo "qemu: uncaught target signal 11 (Segmentation fault) - core dumped" >&2; kill -SEGV $$ ;;
  child) echo "qemu: uncaught target signal 11 (Segmentation fault) - core dumped" >&2; exit 1 ;;
  fault) echo "wine: Unhandled page fault on read access to 00000000" >&2; kill -SEGV $$ ;;
  fail) exit 1 ;;
  *) exit 0 ;;
esac
WINE
chmod +x "$scratch/bin/"*

# case: the stand-in's starts, the status wanted, the starts wanted
while read -r name steps want_rc want_starts; do
  script="$scratch/$name"
  echo "$steps" | tr , '\n' > "$script"
  out=$(PATH="$scratch/bin:$PATH" SCRIPT="$script" "$wine_run" probe.exe 2>&1)
  rc=$?
  starts=$(cat "$script.count")
  if [ "$rc" != "$want_rc" ] || [ "$starts" != "$want_starts" ]; then
    echo "FAILED $name (starts $steps): status $rc after $starts starts, wanted $want_rc after $want_starts"
    echo "$out" | sed 's/^/  | /'
    failures=$((failures + 1))
  fi
done <<'CASES'
passes ok 0 1
fails fail 1 1
emulator_dies_once crash,ok 0 2
emulator_dies_twice crash,crash,ok 0 3
emulator_keeps_dying crash,crash,crash,ok 139 3
emulator_then_failure crash,fail 1 2
emulator_dies_under_a_child child,ok 0 2
program_crash fault,ok 139 1
CASES

[ "$failures" -eq 0 ] && echo "all cases passed"
exit "$failures"
