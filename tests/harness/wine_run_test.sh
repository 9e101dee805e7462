#!/bin/sh
# The test wrapper under a stand-in Wine: a run that fails with the
# emulator's report of its own death, or whose Wine process dies of a Unix
# signal after the program has reported (of SIGKILL only after it passed), is
# started again, at most twice; a Windows program's own crash, a reported
# failure (whatever died after it, Wine or the emulator), a deliberate kill
# or a plain failure ends the run at once with its own status. A prefix
# whose start hangs is started again, at most twice, or waited for; so is a
# template whose making hangs; another prefix's start is none of this one's.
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
# fails), "segv" (Wine's own process dies of a segmentation fault, natively:
# no report), "bus", "ill", "abrt" (the same with a bus error, an illegal
# instruction, an abort), "fault" (the Windows program crashes and Wine
# reports it, then dies), "code" (the same as Wine really ends it: with the
# exception's code), "fault_emulator" (the program crashes, then the emulator
# dies), "fault_child" (the program crashes, the emulator dies under a program
# it started, and it fails), "failed_segv" (the program reports a failed
# test, then Wine dies), "failed_emulator" (the same, then the emulator
# dies), "failed_child" (the same, the emulator dying under a program it
# started), "term" (Wine is ended by SIGTERM), "killed" (the wineserver
# kills Wine after the program passed), "killed_unreported" (a kill before the
# program reported anything), "fail" or "ok".
# The first program's start ("wine cmd") leaves a wineboot.exe running for
# BOOT_SECONDS (default 60) at its first HANG_BOOTS starts (default none);
# the stand-in wineserver's -k ends it.
# The stand-in wineboot, which makes the template, hangs at its first
# HANG_TEMPLATE starts, for TEMPLATE_SECONDS (default 60) each.
cat > "$scratch/bin/wineboot" <<'WINEBOOT'
#!/bin/sh
made=$(($(cat "$SCRIPT.templates" 2>/dev/null || echo 0) + 1))
echo "$made" > "$SCRIPT.templates"
[ "$made" -le "${HANG_TEMPLATE:-0}" ] && exec sleep "${TEMPLATE_SECONDS:-60}"
exit 0
WINEBOOT
cat > "$scratch/bin/wineserver" <<'SERVER'
#!/bin/sh
if [ "$1" = -k ] && [ -f "$SCRIPT.boot" ]; then
  kill "$(cat "$SCRIPT.boot")" 2>/dev/null
  rm -f "$SCRIPT.boot"
fi
exit 0
SERVER
cat > "$scratch/bin/wineboot.exe" <<'BOOT'
#!/bin/sh
trap 'kill "$child"; exit 1' TERM
touch "$SCRIPT.booted"
sleep "${BOOT_SECONDS:-60}" &
child=$!
wait "$child"
BOOT
cat > "$scratch/bin/wine" <<'WINE'
#!/bin/sh
if [ "$1" = cmd ]; then
  boots=$(($(cat "$SCRIPT.boots" 2>/dev/null || echo 0) + 1))
  echo "$boots" > "$SCRIPT.boots"
  if [ "$boots" -le "${HANG_BOOTS:-0}" ]; then
    rm -f "$SCRIPT.booted"
    "$(dirname "$0")/wineboot.exe" &
    echo $! > "$SCRIPT.boot"
    # As Wine's first program does, end only once wineboot runs.
    while [ ! -f "$SCRIPT.booted" ]; do sleep 0.05; done
  fi
  exit 0
fi
n=$(($(cat "$SCRIPT.count" 2>/dev/null || echo 0) + 1))
echo "$n" > "$SCRIPT.count"
step=$(sed -n "${n}p" "$SCRIPT")
[ "$step" = killed_unreported ] || echo "[  PASSED  ] start $n"
case "$step" in
  killed | killed_unreported) kill -KILL $$ ;;
  segv) kill -SEGV $$ ;;
  bus) kill -BUS $$ ;;
  ill) kill -ILL $$ ;;
  abrt) kill -ABRT $$ ;;
  code) echo "wine: Unhandled page fault on read access to 00000000" >&2; exit 5 ;;
  fault_emulator) echo "wine: Unhandled page fault on read access to 00000000" >&2
    echo "qemu: uncaught target signal 11 (Segmentation fault) - core dumped" >&2; kill -SEGV $$ ;;
  fault_child) echo "wine: Unhandled page fault on read access to 00000000" >&2
    echo "qemu: uncaught target signal 11 (Segmentation fault) - core dumped" >&2; exit 1 ;;
  failed_segv) echo "[  FAILED  ] Probe.Case" ; kill -SEGV $$ ;;
  failed_killed) echo "[  FAILED  ] Probe.Case" ; kill -KILL $$ ;;
  failed_emulator) echo "[  FAILED  ] Probe.Case"
    echo "qemu: uncaught target signal 11 (Segmentation fault) - core dumped" >&2; kill -SEGV $$ ;;
  failed_child) echo "[  FAILED  ] Probe.Case"
    echo "qemu: uncaught target signal 11 (Segmentation fault) - core dumped" >&2; exit 1 ;;
  term) kill -TERM $$ ;;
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
  # Every start again is said on the test's output, once.
  notes=$(echo "$out" | grep -c '^wine-run: .*, running probe.exe again$')
  if [ "$rc" != "$want_rc" ] || [ "$starts" != "$want_starts" ] || [ "$notes" != $((want_starts - 1)) ]; then
    echo "FAILED $name (starts $steps): status $rc after $starts starts and $notes notes, wanted $want_rc after $want_starts"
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
wine_dies_once segv,ok 0 2
wine_dies_twice segv,bus,ok 0 3
wine_dies_of_an_illegal_instruction ill,ok 0 2
wine_aborts abrt,ok 0 2
wine_keeps_dying segv,segv,segv,ok 139 3
wine_then_emulator segv,crash,ok 0 3
wine_then_failure segv,fail 1 2
program_crash_reported_by_code code,ok 5 1
program_crash_then_emulator fault_emulator,ok 139 1
program_crash_then_emulator_under_a_child fault_child,ok 1 1
failed_test_then_wine_dies failed_segv,ok 139 1
failed_test_then_emulator_dies failed_emulator,ok 139 1
failed_test_then_emulator_dies_under_a_child failed_child,ok 1 1
wine_ended_deliberately term,ok 143 1
killed_after_passing killed,ok 0 2
killed_after_a_failed_test failed_killed,ok 137 1
killed_before_reporting killed_unreported,ok 137 1
CASES

# A prefix whose start hangs (wineboot still running after the wait) has its
# server ended and started again, at most twice, each time said once; the
# third start is waited for until it ends. Either way the program then runs
# once, as in a prefix that was ready at once.
# The same for the template, made anew for such a case: a try that hangs
# (for as long as its seconds) is ended and the template made again, at
# most twice; the third try is waited for.
# A wineboot of another prefix that runs all the while is no start of this
# prefix: the start is ready at once.
# case: hanging starts, seconds each hangs, hanging templates, seconds each
# of those hangs, another prefix's start running, notes wanted
while read -r name hangs seconds templates template_seconds foreign want_notes; do
  script="$scratch/$name"
  echo ok > "$script"
  [ "$templates" -gt 0 ] && rm -rf "$scratch/wine"
  foreign_pid=
  if [ "$foreign" = yes ]; then
    WINEPREFIX="$scratch/wine/another" SCRIPT="$script.another" BOOT_SECONDS=60 "$scratch/bin/wineboot.exe" &
    foreign_pid=$!
    while [ ! -f "$script.another.booted" ]; do sleep 0.05; done
  fi
  # A wait that leaves room for a start on a loaded machine, where even the
  # stand-ins may take a second or two.
  out=$(PATH="$scratch/bin:$PATH" SCRIPT="$script" HANG_BOOTS=$hangs BOOT_SECONDS=$seconds \
        HANG_TEMPLATE=$templates TEMPLATE_SECONDS=$template_seconds SUITE_WINE_READY_WAIT=5 \
        "$wine_run" probe.exe 2>&1)
  rc=$?
  if [ -n "$foreign_pid" ]; then
    kill -TERM "$foreign_pid" 2>/dev/null
    wait "$foreign_pid" 2>/dev/null
  fi
  notes=$(echo "$out" | grep -c -e '^wine-run: prefix main not ready after 5 s (wineboot still running), starting its server again$' \
          -e '^wine-run: the template prefix was not made after 15 s (wineboot still running), making it again$')
  lingering=
  # (A wineboot that has ended may stay a zombie, with no command line.)
  [ -f "$script.boot" ] && grep -qF wineboot.exe "/proc/$(cat "$script.boot")/cmdline" 2>/dev/null && lingering=yes
  if [ "$rc" != 0 ] || [ "$(cat "$script.count")" != 1 ] || [ "$notes" != "$want_notes" ] || [ -n "$lingering" ]; then
    echo "FAILED $name ($hangs hanging starts of $seconds s, $templates hanging templates of $template_seconds s, another prefix starting: $foreign): status $rc after $(cat "$script.count") starts and $notes notes, wanted 0 after 1 and $want_notes"
    echo "$out" | sed 's/^/  | /'
    failures=$((failures + 1))
  fi
done <<'CASES'
boot_is_ready 0 0 0 0 no 0
boot_hangs_once 1 60 0 0 no 1
boot_hangs_at_every_start 3 7 0 0 no 2
another_prefix_starts 0 0 0 0 yes 0
template_hangs_once 0 0 1 60 no 1
template_hangs_twice 0 0 2 60 no 2
template_hangs_at_every_try 0 0 3 20 no 2
CASES

[ "$failures" -eq 0 ] && echo "all cases passed"
exit "$failures"
