#!/usr/bin/env python3
"""The Wine behaviour that the kit's restart step under Wine relies on
(restart_check.py): a restart request, ExitWindowsEx(EWX_REBOOT), has Wine
end the session with wineboot, which runs the HKLM RunOnce entries and
removes each before it runs, as a boot of Windows does. Shown with the
real restarter.exe in a fresh prefix of Windows 98.

Usage: restart_fact.py --wine-run WINE_RUN --wine-root DIR --prefix NAME --restarter EXE
"""
import argparse
import os
import sys

from kit_test import Prefix
from restart_check import RUN_ONCE, wait_for

REVISIT = ("\n  relied on by: KitRuns.win98 (tests/kit/restart_check.py)"
           "\n  revisit: start the RunOnce entry's command from the test after the restart step, as Windows would")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("--wine-run", "--wine-root", "--prefix", "--restarter"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    prefix = Prefix(args.wine_run, args.wine_root, args.prefix)
    prefix.fresh()
    prefix.run("reg", "add", r"HKCU\Software\Wine", "/v", "Version", "/d", "win98", "/f")
    mark = os.path.join(prefix.path, "drive_c", "run_once_ran.txt")
    prefix.run("reg", "add", RUN_ONCE, "/v", "WineFact", "/d", r"cmd /c echo ran> C:\run_once_ran.txt", "/f")
    prefix.run(args.restarter)
    problems = []
    if not wait_for(lambda: os.path.exists(mark), 60):
        problems.append("the RunOnce entry did not run after the restart request")
    if prefix.run("reg", "query", RUN_ONCE, "/v", "WineFact").returncode == 0:
        problems.append("the RunOnce entry is still there after the restart request")
    prefix.end()
    for problem in problems:
        print(f"FAIL: {problem}{REVISIT}")
    if not problems:
        print("the restart request ran the RunOnce entry and removed it")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
