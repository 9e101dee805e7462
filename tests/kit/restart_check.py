"""The kit's restart step under Wine, for kit_test.py.

On 98 and ME the runner's /last ends with the kit's restarter.exe, which
ends every explorer.exe and asks Windows to restart, after a RunOnce entry
that starts the runner once more. Wine stands in for the machine:
- before the run, two stand-in shells (copies of fakeproc named
  explorer.exe), one other windowless program (fakeproc as notepad.exe) and
  a witness with a window (window_helper), which logs the restart request's
  WM_QUERYENDSESSION and WM_ENDSESSION as Wine's ExitWindowsEx sends them to
  every process with a window;
- after it, the stand-in shells must have been ended long before their
  life's end, the other program not (restarter ends the shell by name, and
  Wine's restart ends only programs with a window), and the witness must
  have seen the request;
- the restart: Wine's ExitWindowsEx(EWX_REBOOT) has wineboot end the
  session, and that wineboot runs the HKLM RunOnce entries, removing each
  before it runs, as a boot of Windows does. No taskbar is there, as on 98
  and ME, where the RunOnce entries run before it comes: the runner's
  second copy must wait for it, and sees it once a stand-in taskbar (a
  window of the class Shell_TrayWnd) and a stand-in explorer.exe run;
- then the start after the restart once per bad report (gone, read-only, of
  another run, of another kit): the entry is put back and its command run
  as Windows would; the report must stay as it was, the findings go to
  report-after-restart.txt with the reason, and the entry is removed.
Wine's tick count is the host's time since its boot, so the part says
"restarted: no", and names Wine as the reason.
"""
import atexit
import os
import re
import shutil
import stat
import subprocess
import time

RUN_ONCE = r"HKLM\Software\Microsoft\Windows\CurrentVersion\RunOnce"
ENTRY = "HaldrunKitAfterRestart"
BESIDE = "report-after-restart.txt"
# Long enough for a slow machine, short enough that a failed test leaves
# nothing behind for long.
LIFE_MS = "600000"


def read(path):
    with open(path, encoding="latin-1", newline="") as f:
        return f.read()


def wait_for(condition, seconds):
    """Whether condition() came true within seconds (polled)."""
    end = time.monotonic() + seconds
    while True:
        if condition():
            return True
        if time.monotonic() > end:
            return False
        time.sleep(0.5)


def step_not_run(prefix, release, folder, text, fail, holder=None):
    """With /last where the step does not run, the report says why, and no
    RunOnce entry is left behind."""
    if release not in ("win98", "winme"):
        want = f"restart step: not run on {release}: restarter.exe ends the shell and asks for a restart on " \
               "Windows 98 and ME only"
    elif holder:
        want = "restart step: not run: a process holds restarter's mutex ZKDeleteTemp, so restarter.exe would end"
        if holder.poll() is not None:
            fail("the process that held restarter's mutex was ended")
    else:
        want = "restart step: not run: restarter.exe is not in the kit's folder"
    if want not in text:
        fail(f"with /last the report lacks '{want}'")
    if os.path.exists(os.path.join(folder, BESIDE)):
        fail(f"{BESIDE} was written, though no restart step ran")
    if prefix.run("reg", "query", RUN_ONCE, "/v", ENTRY).returncode == 0:
        fail("a RunOnce entry was left, though no restart step ran")


class Restart:
    def __init__(self, prefix, drive, folder, fakeproc, window_helper, fail):
        self.prefix, self.drive, self.folder, self.fail = prefix, drive, folder, fail
        self.fakeproc, self.window_helper = fakeproc, window_helper
        self.shells = os.path.join(drive, "kit_shells")
        self.report = os.path.join(folder, "report.txt")
        self.beside = os.path.join(folder, BESIDE)
        self.started = []

    def start(self, program, *arguments):
        process = subprocess.Popen([self.prefix.wine_run, program, *arguments], env=self.prefix.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.started.append(process)
        return process

    def stand_in(self, name, source):
        """A copy of source as kit_shells\\name (a folder of its own per copy)."""
        folder = os.path.join(self.shells, str(len(os.listdir(self.shells)) if os.path.isdir(self.shells) else 0))
        os.makedirs(folder)
        path = os.path.join(folder, name)
        shutil.copy(source, path)
        return path

    def window(self, window_class, log):
        """window_helper with a window of window_class, once it says READY."""
        path = os.path.join(self.shells, log)
        self.start(self.stand_in("window_helper.exe", self.window_helper), window_class,
                   "C:\\kit_shells\\" + log, "--life", LIFE_MS)
        if not wait_for(lambda: os.path.exists(path) and "READY" in read(path), 120):
            self.fail(f"the stand-in window {window_class} did not start")
        return path

    def stop(self):
        """Ends what the check started, also when the test ends early: a
        stand-in named explorer.exe that outlives the test would keep the
        prefix's next start waiting."""
        if any(process.poll() is None for process in self.started):
            self.prefix.end()
        for process in self.started:
            try:
                process.wait(30)
            except subprocess.TimeoutExpired:
                process.kill()

    def hold_mutex(self):
        """A process that holds restarter's mutex, once it does."""
        atexit.register(self.stop)
        ready = os.path.join(self.drive, "kit_mutex_held")
        holder = self.start(self.stand_in("holder.exe", self.fakeproc), "--mutex", "ZKDeleteTemp", "--ready",
                            "C:\\kit_mutex_held", "--life", LIFE_MS)
        if not wait_for(lambda: os.path.exists(ready), 120):
            self.fail("the process that is to hold restarter's mutex did not start")
        return holder

    def before(self):
        atexit.register(self.stop)
        self.shell_processes = [self.start(self.stand_in("explorer.exe", self.fakeproc), "--life", LIFE_MS)
                                for _ in range(2)]
        self.other = self.start(self.stand_in("notepad.exe", self.fakeproc), "--life", LIFE_MS)
        self.witness = self.window("Kit Restart Witness", "witness.log")

    def entry(self):
        done = self.prefix.run("reg", "query", RUN_ONCE, "/v", ENTRY)
        return done.stdout if done.returncode == 0 else None

    def after(self, text):
        fail = self.fail
        run = re.search(r"^run: ([0-9A-F]{16})\r$", text, re.M)
        if not run:
            fail("the report's head has no run line")
            return
        run = run.group(1)
        for piece in ("restart step: restarter.exe, started at ",
                      f"restart step: RunOnce entry HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce "
                      f"value {ENTRY} = ",
                      "restart step: restarter.exe ended with exit code 0 after "):
            if piece not in text:
                fail(f"the restart step lacks '{piece}'")
        if text.find("restart step: ") < text.rfind("totals: "):
            fail("the restart step came before the last totals")

        # The shells ended (their exit code does not come through Wine), the
        # other program did not, the witness saw the request.
        for number, process in enumerate(self.shell_processes, 1):
            if not wait_for(lambda: process.poll() is not None, 60):
                fail(f"stand-in shell {number} was not ended by restarter.exe")
        if self.other.poll() is not None:
            fail("restarter.exe or the restart ended a windowless program that is no shell")
        wait_for(lambda: "ENDSESSION 1\n" in read(self.witness), 60)
        log = read(self.witness)
        if "QUERYENDSESSION\n" not in log or "ENDSESSION 1\n" not in log:
            fail(f"the witness saw no restart request; its log:\n{log}")

        # Wine's restart runs the RunOnce entry; the taskbar comes after it.
        command = f"\"C:\\{os.path.basename(self.folder)}\\runtests.exe\" /restarted:{run}"
        if f"value {ENTRY} = {command}; " not in text:
            fail(f"the restart step names no RunOnce entry that starts '{command}'")
        if not wait_for(lambda: "shell: not back yet" in read(self.report), 120):
            fail("the start after the restart did not add its part with the shell still to come:\n"
                 + read(self.report)[-3000:])
            return
        self.start(self.stand_in("explorer.exe", self.fakeproc), "--life", LIFE_MS)
        self.window("Shell_TrayWnd", "taskbar.log")
        if not wait_for(lambda: "after restart: " in read(self.report).split("shell: not back yet", 1)[1], 120):
            fail("the second copy did not add the shell's line and the verdict")
        part = read(self.report)[len(text):]
        print(f"after the restart, the report adds:\n{part}")
        for piece in (f"after restart: runtests.exe /restarted:{run}, started ",
                      f"after restart: RunOnce entry {ENTRY} gone already (Windows removes it as it starts it)",
                      "restarted: no (Windows has run ",
                      "under Wine the tick count is the host's time since its boot",
                      "mutex ZKDeleteTemp: free",
                      "HKLM\\Software\\Haldrun: nothing below it",
                      "shell: not back yet (",
                      "shell: back after ",
                      # Wine's restart is no restart of the machine.
                      "after restart: 1 check failed"):
            if piece not in part:
                fail(f"the part after the restart lacks '{piece}'")
        if not part.startswith("\r\n") or "\r\n" not in part or "\n" in part.replace("\r\n", ""):
            fail("the part after the restart is not lines ending with CR LF after a blank line")
        if self.entry() is not None:
            fail("the RunOnce entry is still there after the restart")
        if os.path.exists(self.beside):
            fail(f"{BESIDE} was written, though the report could take the findings")

        self.bad_reports(command, run, read(self.report))
        self.stop()

    def bad_reports(self, command, run, good):
        """The start after the restart with a report it must not touch."""
        other_run = f"{(int(run, 16) ^ 1):016X}"
        cases = [
            # name, the report's bytes (None: no report), read-only, the reason's text
            ("gone", None, False, "report.txt is gone (error 2)"),
            ("read-only", good, True, "report.txt is read-only"),
            ("of another run", good.replace(f"run: {run}\r\n", f"run: {other_run}\r\n", 1), False,
             f"report.txt is of another run (run: {other_run}, this start's is {run})"),
            ("of another kit", re.sub(r"^kit: [^\r]*", "kit: another kit", good, count=1, flags=re.M), False,
             "report.txt is of another kit (kit: another kit, this folder's is "),
            ("without a run line", good.replace(f"run: {run}\r\n", "", 1), False, "report.txt has no run line"),
            # The entry's own run id cut short: no report can be told to be its run's.
            ("and a run id cut short", good, False, "the switch's run id is not understood"),
        ]
        for name, content, read_only, reason in cases:
            given = run[:-1] if "cut short" in name else run
            if os.path.exists(self.report):
                os.chmod(self.report, stat.S_IRUSR | stat.S_IWUSR)
                os.remove(self.report)
            if os.path.exists(self.beside):
                os.remove(self.beside)
            if content is not None:
                with open(self.report, "w", encoding="latin-1", newline="") as f:
                    f.write(content)
                if read_only:
                    os.chmod(self.report, stat.S_IRUSR)
            self.prefix.run("reg", "add", RUN_ONCE, "/v", ENTRY, "/d", command.replace(run, given), "/f")
            # As Windows starts it: the command line of the entry.
            done = self.prefix.run(os.path.join(self.folder, "runtests.exe"), f"/restarted:{given}",
                                   folder=self.folder)
            where = f"with a report {name}"
            if done.returncode != 1:
                self.fail(f"{where}: the start's exit code is {done.returncode}, want 1 (only the restart fails)")
            now = read(self.report) if os.path.exists(self.report) else None
            if now != content:
                self.fail(f"{where}: report.txt was changed")
            beside = read(self.beside) if os.path.exists(self.beside) else ""
            for piece in ("Haldrun suite test kit: after the restart\r\n",
                          f"run: {run}\r\n" if given == run else "run: not understood\r\n",
                          f"report.txt not used: {reason}", f"RunOnce entry {ENTRY} removed",
                          "restarted: no (" if given == run else "restarted: unknown (the run id",
                          "mutex ZKDeleteTemp: free", "HKLM\\Software\\Haldrun: nothing below it",
                          "shell: back (explorer.exe runs and the taskbar is there)",
                          "after restart: 1 check failed"):
                if piece not in beside:
                    self.fail(f"{where}: {BESIDE} lacks '{piece}':\n{beside}")
            if self.entry() is not None:
                self.fail(f"{where}: the RunOnce entry is still there")
            print(f"with a report {name}: {BESIDE} says {reason!r}")
        if os.path.exists(self.report):
            os.chmod(self.report, stat.S_IRUSR | stat.S_IWUSR)
