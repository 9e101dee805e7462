#!/usr/bin/env python3
"""Checks that the texts a reader meets name only what the tree holds, and
state its figures as the tree has them.

The texts: every Markdown file of the tree (README.md, docs/, bench/, ...),
the plain texts that ship alone (the release package's notes for installer
authors, release/INSTALLING.txt.in, the kit's list of what it changes,
tests/kit/changes.txt, and every README.txt), the comments
of the example setup (examples/installer/*.nsi), and the head comment of
every source file (C and C++, Python, shell, CMake): the comment lines it
opens with, read as plain text but for the words of the file's own code.

- Every repository path they name, in backticks or as a link (in the plain
  texts: a path below a top folder of the tree; in the head comments also a
  bare file name such as releases.h), must exist: a path with a
  folder is read from the top of the repository (or, for an include name
  such as `suitelib/owners.h`, as the end of some path), a bare file or
  folder name must be the name of some file or folder, and AREA, NAME, WHAT,
  X, N and DIR, <...> and ... stand for any name, and a name that starts
  with _ is the ending of one. Names of what the build makes (build/...,
  *.exe, the package's files) are not repository paths.
- Every name of code, a test or a setting they give in backticks (in the
  plain texts: a CamelCase or SUITE_ word; in the head comments also a
  target's or a constant's name with an underscore, such as
  stand_in_no_cmov) must be a word of the tree's other files (a head
  comment does not vouch for a name: the words are read from the files
  without their head comments); a test's full name (`Fixture.Name`) must be a test that a
  test program or CMake defines.
- Every setting that the build or the scripts read (CMake options and cache
  variables, the environment variables of the scripts, the wrapper and the
  test programs) must be named on the settings page, docs/settings.md.
- Every fact of FACTS that a text states must have the tree's value, and
  only its home (and the notes that ship alone) may state it; every list of
  the example setup's exit codes must give the codes the setup has.
- No script but scripts/lib.sh sets its parallel jobs from the cores alone:
  CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL decide.
- Every top-level folder must have its row in the README's layout table,
  every folder of tests/ its row in the table of docs/testing.md, and every
  fuzz target its row in the table of docs/fuzzing.md.

  check_doc_paths.py ROOT [--missing PATH ...] [--also-read FILE ...]
                          [--replace PATH TEXT ...]

--missing pretends PATH is not in the tree, --also-read that FILE is part
of it, and --replace that PATH holds TEXT, so the test suite can show that
a named path that goes away, a setting that nobody documents and a figure
that changes in the code are noticed.
"""
import fnmatch
import os
import re
import subprocess
import sys

PLACEHOLDERS = {"AREA", "NAME", "WHAT", "X", "N", "DIR"}
# Files the build or the package makes, which documents may name.
MADE_BY_BUILD = {"SHA256SUMS.txt", "INSTALLING.txt", "CHANGES.txt"}
BUILT_SUFFIXES = (".exe", ".dll", ".a", ".zip", ".obj", ".o")
PATH_SUFFIXES = (".cpp", ".h", ".c", ".py", ".sh", ".cmake", ".txt", ".md", ".in",
                 ".rc", ".reg", ".ico", ".nsi", ".nsh", ".json")
SKIP_DIRS = {".git"}
# The system's and the compiler's headers, which comments may name.
SYSTEM_FILES = {"windows.h", "tlhelp32.h", "winnt.h", "winuser.h", "crt2.o"}
SETTINGS_PAGE = "docs/settings.md"
# Texts read as plain text (no Markdown): every word may be a name.
PLAIN_TEXTS = ("release/INSTALLING.txt.in", "README.txt", "*/README.txt", "tests/kit/changes.txt")
SETUP_SCRIPTS = "examples/installer/*.nsi"
# Source files whose head comment is read, by their comment mark.
HEAD_COMMENTS = ((("*.cpp", "*.h", "*.c"), "//"),
                 (("*.py", "*.sh", "*.cmake", "*CMakeLists.txt", "*.in", ".ci/run"), "#"))
# What the tree's own words are read from (documents cannot vouch for
# themselves); the check's own fixtures are no part of the tree.
WORD_SUFFIXES = (".cpp", ".h", ".c", ".py", ".sh", ".cmake", ".txt", ".in", ".rc", ".reg",
                 ".nsi", ".nsh", ".json", ".yml")
FIXTURES = "tests/docs/fixtures/"
# Windows functions and NSIS commands that a text names as a way the code
# could go, though no code calls them.
NOT_CALLED = {"GetFileInformationByHandle", "SetRebootFlag"}


class Fact:
    """A fact with one home: `source` gives the tree's value (a file and a
    pattern whose group is the value), `stated` finds where a text states it
    (its group is the stated value). The home and the notes that ship alone
    may state it; every other text links to the home."""

    def __init__(self, name, home, source, pattern, stated, anywhere=False, unit=1, times=1):
        self.name, self.home, self.source, self.pattern = name, home, source, pattern
        self.stated = re.compile(stated.replace(" ", r"\s+"))  # a statement may wrap
        self.anywhere = anywhere  # a constant of a format or an example, which any text may give
        self.unit = unit  # the text states the value in units of this many (1024: KB)
        self.times = times  # the text states this many times the value


def number(text):
    return re.sub(r",\s*", " ", text) if ", " in text else text.replace(",", "")


FACTS = [
    Fact("the project's version", "docs/release.md", "CMakeLists.txt",
         r"project\(\w+ VERSION ([0-9.]+)", r"haldrun-suite-([0-9]+\.[0-9]+\.[0-9]+)-win32", anywhere=True),
    Fact("regmigrate.exe's file version", "docs/release.md", "translator/regmigrate.rc",
         r'VALUE "FileVersion", "([0-9.]+)"', r"(?<![\w.])([0-9]+\.[0-9]+\.[0-9]+\.[0-9]+)(?![\w.])"),
    Fact("the single-copy mutex's name", "docs/restarter.md", "restarter/instance_guard.h",
         r'kInstanceMutexName\[\] = "(\w+)"', r'mutex \(?"(\w+)"'),
    Fact("the subkey visit's window", "docs/regmigrate.md", "translator/subkey_visit.h",
         r"kWindow = (\d+)", r"([0-9][0-9,]*) loop indices|window of ([0-9][0-9,]*)|beyond ([0-9][0-9,]*) subkeys"),
    Fact("the listings of a key", "docs/regmigrate.md", "translator/subkey_visit.h",
         r"kListingAttempts = (\d+)", r"up to (\w+) listings in all"),
    Fact("atexit's static room", "docs/compatibility.md", "startup/at_exit.cpp",
         r"kStaticExitNodes = (\d+)", r"first (\d+) registrations"),
    Fact("the start-up test's static objects", "docs/compatibility.md", "tests/startup/destructor_marks.h",
         r"kStaticMarkers = (\d+)", r"with (\d+) static\s+objects"),
    Fact("the hostile registries' seeds", "docs/testing.md", "tests/hostile/regmigrate_hostile_test.cpp",
         r"s <= (\d+); \+\+s", r"on (\d+) seeded random"),
    Fact("the hostile update files' seeds", "docs/testing.md", "tests/hostile/update_info_hostile_test.cpp",
         r"s <= (\d+); \+\+s", r"(\d+) seeded hostile files"),
    Fact("the fuzzers' seconds per target", "docs/fuzzing.md", "scripts/fuzz.sh",
         r'seconds="\$\{1:-(\d+)\}"', r"\((\d+) s by default\)"),
    Fact("the benchmark's sizes", "bench/README.md", "scripts/bench.sh",
         r"sizes=\((\d+ \d+ \d+)\)", r"default (\d+, \d+, \d+)"),
    Fact("the benchmark's runs per size", "docs/settings.md", "scripts/bench.sh",
         r"BENCH_REPEATS:-(\d+)", r"`BENCH_REPEATS` \| (\d+)|BENCH_REPEATS`?[^.|]*default (\d+)"),
    Fact("the kit benchmark's runs", "docs/settings.md", "scripts/bench_kit.sh",
         r"BENCH_REPEATS:-(\d+)", r"(\d+) \(`scripts/bench_kit.sh`\)"),
    Fact("the kit benchmark's programs a run", "bench/README.md", "scripts/bench_kit.sh",
         r'"\$\{1:-(\d+)\}"', r"bench_kit.sh \[COUNT\]` \(default (\d+)"),
    Fact("the wrapper's wait for a prefix's start", "docs/settings.md", "scripts/wine-run.in",
         r"SUITE_WINE_READY_WAIT:-(\d+)",
         r"`SUITE_WINE_READY_WAIT` \| (\d+)|SUITE_WINE_READY_WAIT` seconds \(default (\d+)|not ready after (\d+) s"),
    Fact("the kit runner's time limit", "docs/testing.md", "kit/results.h",
         r"kDefaultLimitSeconds = (\d+)", r"\((\d+) s each at most|each at most (\d+) seconds|at most (\d+) seconds;"),
    Fact("the kit report's output kept at each end", "docs/testing.md", "kit/capture.h",
         r"kCaptureHalf = (\d+) \* 1024", r"(?:first|last) (\d+) KB"),
    Fact("the kit report's output kept", "docs/testing.md", "kit/capture.h",
         r"kCaptureHalf = (\d+) \* 1024", r"at most (\d+) KB of it", times=2),
    Fact("a test's time limit", "docs/troubleshooting.md", "tests/CMakeLists.txt",
         r"set\(props TIMEOUT (\d+)\)", r"`TIMEOUT`[^)]*?(\d+) s by default"),
] + [
    Fact(f"the size of {record}", "docs/compatibility.md", source,
         rf"sizeof\({record}\) == (\d+)", rf"`{record}` (\d+)")
    for record, source in [("OSVERSIONINFOA", "suitelib/private/suitelib/probes.h"),
                           ("PROCESSENTRY32", "restarter/shell_restart.cpp"),
                           ("INITCOMMONCONTROLSEX", "suitelib/src/window_helpers.cpp")]
] + [
    Fact("the task record's size", "docs/regmigrate.md", "translator/task_record.h",
         r"sizeof\(TaskRecord\) == (\d+)", r"(\d+)-byte task record", anywhere=True),
    Fact("the channel record's size", "docs/regmigrate.md", "translator/channel_plan.h",
         r"sizeof\(ChannelRecord\) == (\d+)", r"(\d+)-byte (?:channel )?record per|(\d+)-byte channel record",
         anywhere=True),
    Fact("the channel table's entries", "docs/regmigrate.md", "translator/channel_plan.h",
         r"kChannelTableSize = (\d+)", r"more than (\d+) distinct frequencies|stops at (\d+) frequencies|"
         r"most (\d+) records|up to (\d+) records", anywhere=True),
    Fact("the benchmark's distinct frequencies", "bench/README.md", "bench/plan.h",
         r"\(i % (\d+)\)", r"\((\d+) distinct frequencies"),
    Fact("an update record's text field", "docs/testing.md", "suitelib/include/suitelib/update_record.h",
         r"UPDATE_TEXT_SIZE = (\d+)",
         r"inside their (\d+)-byte fields|StoreUpdateText` into a (\d+)-byte field", anywhere=True),
    Fact("Windows 9x's largest value", "docs/testing.md", "tests/support/registry_refusal.h",
         r"kWin9xValueBytes = (\d+)", r"([0-9][0-9,]*) bytes per value", anywhere=True),
    Fact("Windows 95's values per key", "docs/testing.md", "tests/support/registry_refusal.h",
         r"kWin95KeyBytes = (\d+)", r"(\d+) KB of values per key", anywhere=True, unit=1024),
    Fact("the size of TOOLINFOA", "docs/compatibility.md", "suitelib/src/window_helpers.cpp",
         r"kToolInfoSize = (\d+)", r"`TOOLINFOA` (\d+)"),
    Fact("the size of the display-device record", "docs/compatibility.md", "suitelib/src/sysinfo.cpp",
         r"sizeof\(DisplayDeviceA\) == (\d+)", r"display-device (?:record|size) (\d+)"),
]
WORDS_AS_NUMBERS = {"one": "1", "two": "2", "three": "3", "four": "4", "five": "5"}


def tracked_files(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files"], check=True,
                             capture_output=True, text=True).stdout
        files = sorted({line for line in out.splitlines() if line})  # once, even while merging
        if files:
            return files
    except (OSError, subprocess.CalledProcessError):
        pass
    files = []
    for folder, dirs, names in os.walk(root):
        rel = os.path.relpath(folder, root)
        dirs[:] = [d for d in dirs if d not in SKIP_DIRS and not
                   (rel == "." and d.startswith("build"))]
        for name in names:
            files.append(os.path.normpath(os.path.join(rel, name)))
    return files


REPLACED = {}  # path -> the text --replace gives it


def is_plain_text(path):
    return any(fnmatch.fnmatch(path, pattern) for pattern in PLAIN_TEXTS)


def read(root, path):
    if path in REPLACED:
        return REPLACED[path]
    try:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def comment_mark(path):
    """The line comment mark of a source file whose head comment is read, or None."""
    if path.startswith(FIXTURES):
        return None
    for patterns, mark in HEAD_COMMENTS:
        if any(fnmatch.fnmatch(path, pattern) for pattern in patterns):
            return mark
    return None


def split_head(text, mark):
    """(the head comment, the rest): the comment lines a file opens with
    (after a #! line, a Python file's docstring too), their marks taken
    off, and what follows them."""
    lines = text.splitlines()
    at = 1 if lines and lines[0].startswith("#!") else 0
    head = []
    while at < len(lines) and lines[at].lstrip().startswith(mark):
        head.append(lines[at].lstrip()[len(mark):])
        at += 1
    if mark == "#" and at < len(lines) and lines[at].startswith('"""'):
        end = text.find('"""', text.find('"""', sum(len(l) + 1 for l in lines[:at])) + 3)
        doc_lines = text[sum(len(l) + 1 for l in lines[:at]):end + 3].splitlines()
        head += [l.strip('"') for l in doc_lines]
        at += len(doc_lines)
    return "\n".join(head), "\n".join(lines[at:])


def head_names(text, tree):
    """What a head comment names: paths below a top folder of the tree and
    bare file names, CamelCase and SUITE_ words, and names with an
    underscore and a small letter (targets, functions). Names in capitals
    alone are left to the code: a usage line's placeholders are written so.
    Quoted text (what a program prints) names nothing, and an indented line
    (a usage line, an example) names only paths."""
    for number_, line in enumerate(text.splitlines(), 1):
        example = line.startswith("  ")
        line = re.sub(r'"[^"]*"|=\S*', "", line)  # quoted output, a switch's value
        for token in re.findall(r"[\w.\\/-]+", line):
            token = token.strip(".-")
            as_path = token.replace("\\", "/")
            if "/" in as_path:
                if as_path.split("/", 1)[0] in tree.tops and as_path.endswith(PATH_SUFFIXES):
                    yield number_, as_path, "path"
            elif re.fullmatch(r"[A-Za-z]\w*\.(?:cpp|h|c|py|sh|cmake|md|in|rc|reg|nsi|ico)", token):
                if token not in SYSTEM_FILES:
                    yield number_, token, "path"
            elif example:
                continue
            elif re.fullmatch(r"SUITE_\w+|[A-Z]+[a-z]+[A-Z]\w*", token) or \
                    re.fullmatch(r"[A-Za-z][A-Za-z0-9]*(?:_[A-Za-z0-9]+)+", token) and re.search(r"[a-z]", token):
                yield number_, token, "name"


def as_glob(token):
    token = re.sub(r"<[^>]*>|\.\.\.", "*", token)
    if token.startswith("_"):
        token = "*" + token  # a name's ending, such as _rules.h
    parts = re.split(r"([A-Za-z]+)", token)
    return "".join("*" if p in PLACEHOLDERS else p for p in parts)


def is_path_token(token):
    if not token or any(c.isspace() for c in token):
        return False
    if token.startswith(("/", "~", "http", "-", "build/", "build-", "DIR/", "$", "%",
                         # the installed or unpacked package's folders
                         "bin/", "lib/", "include/")):
        return False
    if "\\" in token or ":" in token or "=" in token:
        return False
    if token.endswith(BUILT_SUFFIXES) or token in MADE_BY_BUILD:
        return False
    return "/" in token or token.endswith(PATH_SUFFIXES)


class Tree:
    def __init__(self, root, files):
        self.root = root
        self.files = set(files)
        self.dirs = set()
        for f in files:
            parts = f.split("/")
            for i in range(1, len(parts)):
                self.dirs.add("/".join(parts[:i]))
        self.entries = self.files | self.dirs
        self.tops = {f.split("/", 1)[0] for f in files if "/" in f}
        # Targets and programs are named after their files.
        self.words = {os.path.splitext(f.rsplit("/", 1)[-1])[0] for f in files} | NOT_CALLED
        self.tests = set()
        for f in files:
            if f.endswith(WORD_SUFFIXES) and not f.startswith(FIXTURES) and not is_plain_text(f) \
                    and not fnmatch.fnmatch(f, SETUP_SCRIPTS):
                text = read(root, f)
                mark = comment_mark(f)
                if mark:
                    text = split_head(text, mark)[1]
                self.words.update(re.findall(r"\w+", text))
                for fixture, name in re.findall(r"\bTEST(?:_F|_P)?\(\s*(\w+),\s*(\w+)", text):
                    self.tests.add(f"{fixture}.{name}")
                self.tests.update(re.findall(r"\bNAME\s+([\w.]+)", text))
            elif fnmatch.fnmatch(f, SETUP_SCRIPTS):
                # A setup's code (not its comments) is the tree's: its
                # functions and the NSIS commands it uses.
                code = [line for line in read(root, f).splitlines() if not is_setup_comment(line)]
                self.words.update(re.findall(r"\w+", "\n".join(code)))

    def holds(self, token):
        pattern = as_glob(token.rstrip("/"))
        want_dir = token.endswith("/")
        pool = self.dirs if want_dir else self.entries
        if "/" in pattern:
            # From the top, or as the end of a path (an include name).
            return any(fnmatch.fnmatchcase(e, pattern) or fnmatch.fnmatchcase(e, "*/" + pattern)
                       for e in pool) or (not want_dir and (pattern + ".in") in self.files)
        return any(fnmatch.fnmatchcase(e.rsplit("/", 1)[-1], pattern) for e in pool) or \
            any(fnmatch.fnmatchcase(e.rsplit("/", 1)[-1], pattern + ".in") for e in self.files)

    def name_fault(self, token):
        """Why a name of code, a test or a setting is not the tree's, or None."""
        if re.fullmatch(r"[A-Z]\w*\.[A-Z]\w*", token):
            if token in self.tests:
                return None
            return f"`{token}` is no test of the tree"
        if "amelCase" in token:
            return None  # the pattern of a kind of name, not a name
        core = re.sub(r"<.*>|\(.*\)$", "", token)
        if not re.fullmatch(r"[A-Za-z_][\w:]*", core):
            return None
        name = core.split("::")[-1]
        if not name or not (re.search(r"[a-z][A-Z]|[A-Z]{2}|_", name) or "::" in core):
            return None  # a plain word (a command, an English word)
        if (name.startswith("_") and not name.startswith("_WIN")) or name.endswith("_"):
            return None  # the ending or the beginning of a name
        if name in self.words:
            return None
        if any(part in PLACEHOLDERS for part in re.split(r"[^A-Za-z]+", name)):
            pattern = as_glob(name)
            if any(fnmatch.fnmatchcase(word, pattern) for word in self.words):
                return None
        return f"`{token}` names nothing in the tree"


def markdown_names(text):
    """Backticked tokens and link targets, with their line numbers."""
    for number_, line in enumerate(text.splitlines(), 1):
        for token in re.findall(r"`([^`\n]+)`", line):
            yield number_, token.strip(), "path" if is_path_token(token.strip()) else "name"
        for target in re.findall(r"\]\(([^)\s]+)\)", line):
            if not target.startswith(("http:", "https:", "mailto:", "#")):
                yield number_, target.split("#", 1)[0], "link"


def plain_names(text, tree):
    """Paths below a top folder of the tree, CamelCase and SUITE_ words."""
    for number_, line in enumerate(text.splitlines(), 1):
        for token in re.findall(r"[\w.\\/-]+", line):
            token = token.strip(".")
            as_path = token.replace("\\", "/")
            if "/" in as_path and as_path.split("/", 1)[0] in tree.tops and as_path.endswith(PATH_SUFFIXES):
                yield number_, as_path, "path"
            elif re.fullmatch(r"SUITE_\w+|[A-Z]+[a-z]+[A-Z]\w*|[A-Z]{2,}[a-z]\w*", token) and "/" not in as_path:
                yield number_, token, "name"


def is_setup_comment(line):
    return line.lstrip().startswith((";", "#"))


def setup_comments(text):
    """The comment lines of an NSIS script, blank where the line is code."""
    return "\n".join(line if is_setup_comment(line) else "" for line in text.splitlines())


def settings_read(root, files):
    """{setting: first file that reads it}: CMake options and cache variables
    (not CMake's own, not forced ones), what CMake, the scripts, Python and
    the test programs take from the environment."""
    found = {}
    patterns = [
        # The scripts and the wrapper (a test's own script hands variables to
        # its stand-ins: those are no settings).
        (lambda f: f.startswith(("scripts/", ".ci/", FIXTURES)), r"\$\{([A-Z][A-Z0-9_]*):?[-=]"),
        (lambda f: f.endswith((".cmake", "CMakeLists.txt")),
         r"\boption\((\w+)|\bset\((\w+)[^)\n]*\bCACHE\b(?![^)\n]*\bFORCE\b)|\$ENV\{(\w+)\}|"
         r"\bfind_program\((SUITE_\w+)"),
        (lambda f: f.endswith(".py"), r"os\.environ(?:\.get)?[\[(]\"(\w+)\"|os\.getenv\(\"(\w+)\""),
        (lambda f: f.endswith((".cpp", ".h", ".c")), r"\b(?:getenv|GetEnvironmentVariableA)\(\"(\w+)\""),
    ]
    for f in sorted(files):
        for applies, pattern in patterns:
            if not applies(f):
                continue
            for match in re.finditer(pattern, read(root, f)):
                name = next(g for g in match.groups() if g)
                if match.group(0).startswith(("option", "set", "find_program")) and name.startswith("CMAKE_"):
                    continue
                found.setdefault(name, f)
    return found


def table_names(text, column=1):
    """The backticked names in one column of a document's table rows."""
    named = set()
    for line in text.splitlines():
        if line.startswith("|"):
            cells = line.split("|")
            if len(cells) > column + 1:
                for token in re.findall(r"`([^`]+)`", cells[column]):
                    named.add(token.strip().rstrip("/"))
    return named


def fact_faults(tree, texts):
    faults = []
    for fact in FACTS:
        match = re.search(fact.pattern, read(tree.root, fact.source))
        if not match:
            faults.append(f"{fact.source}: no longer gives {fact.name} (tests/docs/check_doc_paths.py, FACTS)")
            continue
        value = match.group(1)
        if fact.unit != 1 or fact.times != 1:
            value = str(int(value) * fact.times // fact.unit)
        for doc, text in texts:
            for stated in fact.stated.finditer(text):
                said = next(g for g in stated.groups() if g)
                line = text.count("\n", 0, stated.start()) + 1
                if number(WORDS_AS_NUMBERS.get(said, said)) != value:
                    faults.append(f"{doc}:{line}: states {said} for {fact.name}; {fact.source} has {value}")
                elif doc != fact.home and not is_plain_text(doc) and not fact.anywhere:
                    faults.append(f"{doc}:{line}: states {fact.name}, whose home is {fact.home}: link to it")
    return faults


def setup_exit_code_faults(root, texts):
    """Each list of the example setup's exit codes (a line ending in "exit
    codes:", then one indented line per code) must give exactly the codes the setup
    ends with: NSIS's own 0 (done), 1 (cancelled) and 2 (stopped), and its
    EXIT_ defines; a list whose line names the uninstaller, the
    uninstaller's: 0, 1 and its UN_EXIT_ defines."""
    faults = []
    for script in sorted(f for f in REPLACED.keys() | set(tracked_files(root)) if fnmatch.fnmatch(f, SETUP_SCRIPTS)):
        code = read(root, script)
        codes = {0, 1, 2} | {int(v) for v in re.findall(r"^!define EXIT_\w+ (\d+)", code, re.M)}
        un_codes = {0, 1} | {int(v) for v in re.findall(r"^!define UN_EXIT_\w+ (\d+)", code, re.M)}
        for doc, text in texts:
            lines = text.splitlines()
            for number_, line in enumerate(lines, 1):
                if not line.rstrip().endswith("exit codes:"):
                    continue
                expected = un_codes if "uninstaller" in line.lower() else codes
                listed = set()
                for entry in lines[number_:]:
                    # The list ends at a blank line or at one that is not
                    # indented: the next paragraph, or the next list.
                    if not entry.strip(" ;") or not entry[1 if entry.startswith(";") else 0:].startswith((" ", "\t")):
                        break
                    match = re.match(r"^[;\s]*(\d+)\s{2,}\S", entry)
                    if match:
                        listed.add(int(match.group(1)))
                if listed != expected:
                    faults.append(f"{doc}:{number_}: lists the exit codes {sorted(listed)}; {script} ends with "
                                  f"{sorted(expected)}")
    return faults


def main(argv):
    root = os.path.abspath(argv[1])
    missing, extra = set(), []
    args = argv[2:]
    while args:
        if args[0] == "--missing" and len(args) > 1:
            missing.add(os.path.normpath(args[1]))
        elif args[0] == "--also-read" and len(args) > 1:
            extra.append(os.path.relpath(os.path.abspath(args[1]), root))
        elif args[0] == "--replace" and len(args) > 2:
            REPLACED[os.path.normpath(args[1])] = args[2]
            args = args[1:]
        else:
            sys.exit("usage: check_doc_paths.py ROOT [--missing PATH ...] [--also-read FILE ...] "
                     "[--replace PATH TEXT ...]")
        args = args[2:]
    files = [f for f in tracked_files(root)
             if not any(f == m or f.startswith(m + "/") for m in missing)]
    tree = Tree(root, files)

    texts = []  # (document, text as the check reads it, plain)
    for f in sorted(files):
        if f.endswith(".md"):
            texts.append((f, read(root, f), False))
        elif is_plain_text(f):
            texts.append((f, read(root, f), True))
        elif fnmatch.fnmatch(f, SETUP_SCRIPTS):
            texts.append((f, setup_comments(read(root, f)), True))
    heads = []  # (source file, its head comment)
    for f in sorted(files):
        mark = comment_mark(f)
        if mark:
            heads.append((f, split_head(read(root, f), mark)[0]))
    faults = []
    for doc, text, plain in texts + [(f, head, "head") for f, head in heads]:
        if plain == "head":
            names = head_names(text, tree)
        else:
            names = plain_names(text, tree) if plain else markdown_names(text)
        for number_, token, kind in names:
            if kind == "link":
                target = os.path.normpath(os.path.join(os.path.dirname(doc), token))
                if target not in tree.entries:
                    faults.append(f"{doc}:{number_}: link to {token}, which the tree does not hold")
            elif kind == "path":
                if not tree.holds(token):
                    faults.append(f"{doc}:{number_}: `{token}` names nothing in the tree")
            else:
                fault = tree.name_fault(token)
                if fault:
                    faults.append(f"{doc}:{number_}: {fault}")
    faults += fact_faults(tree, [(doc, text) for doc, text, _ in texts])
    faults += setup_exit_code_faults(root, [(doc, text) for doc, text, _ in texts])

    # The settings page names every setting read (that it names only what
    # the tree has is the names' check above).
    page = read(root, SETTINGS_PAGE)
    on_page = set(re.findall(r"`([A-Z][A-Z0-9_]+)`", page))
    read_settings = settings_read(root, [f for f in files if not f.startswith(FIXTURES)] + extra)
    for name, where in sorted(read_settings.items()):
        if name not in on_page:
            faults.append(f"{SETTINGS_PAGE}: names no `{name}`, which {where} reads")

    # Parallel jobs come from the settings (scripts/lib.sh), never from the
    # number of cores alone.
    for f in sorted(files):
        if f.startswith("scripts/") and f != "scripts/lib.sh":
            for number_, line in enumerate(read(root, f).splitlines(), 1):
                if re.search(r"(-j|--parallel|-j\s)\s*\"?\$\(nproc\)", line):
                    faults.append(f"{f}:{number_}: runs as many jobs as cores; take $jobs or "
                                  "CMAKE_BUILD_PARALLEL_LEVEL from scripts/lib.sh")

    # Tables that must have a row per folder or target.
    rows = table_names(read(root, "README.md"))
    for top in sorted(tree.tops):
        if top not in rows:
            faults.append(f"README.md: the layout table has no row for {top}/")
    rows = table_names(read(root, "docs/testing.md"))
    for folder in sorted({"/".join(f.split("/", 2)[:2]) for f in files
                          if f.startswith("tests/") and f.count("/") >= 2}):
        if folder not in rows:
            faults.append(f"docs/testing.md: the test folders' table has no row for {folder}/")
    rows = table_names(read(root, "docs/fuzzing.md"))
    for target in sorted(os.path.basename(f)[:-4] for f in files if fnmatch.fnmatch(f, "fuzz/*_fuzz.cpp")):
        if target not in rows:
            faults.append(f"docs/fuzzing.md: the targets' table has no row for {target}")

    for fault in faults:
        print(fault)
    print(f"{len(texts)} documents and {len(heads)} head comments checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
