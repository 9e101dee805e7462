#!/usr/bin/env python3
"""Checks that README.md and docs/*.md name only what the tree holds.

Every repository path they name, in backticks or as a link, must exist:
a path with a folder is read from the top of the repository (or, for an
include name such as `suitelib/owners.h`, as the end of some path), a bare
file or folder name must be the name of some file or folder, and AREA, NAME,
WHAT, X, N and DIR, <...> and ... stand for any name, and a name that
starts with _ is the ending of one. Names of what the build makes (build/...,
*.exe, the package's files) are not repository paths. And every top-level
folder must have its row in the README's layout table, and every folder of
tests/ its row in the table of docs/testing.md.

  check_doc_paths.py ROOT [--missing PATH ...]

--missing pretends PATH is not in the tree, so the test suite can show that
a named path that goes away is noticed.
"""
import fnmatch
import os
import re
import subprocess
import sys

PLACEHOLDERS = {"AREA", "NAME", "WHAT", "X", "N", "DIR"}
# Files the build or the package makes, which documents may name.
MADE_BY_BUILD = {"SHA256SUMS.txt"}
BUILT_SUFFIXES = (".exe", ".dll", ".a", ".zip", ".obj", ".o")
PATH_SUFFIXES = (".cpp", ".h", ".c", ".py", ".sh", ".cmake", ".txt", ".md", ".in",
                 ".rc", ".reg", ".ico", ".nsi", ".nsh", ".json")
SKIP_DIRS = {".git"}


def tracked_files(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files"], check=True,
                             capture_output=True, text=True).stdout
        files = [line for line in out.splitlines() if line]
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
    def __init__(self, files):
        self.files = set(files)
        self.dirs = set()
        for f in files:
            parts = f.split("/")
            for i in range(1, len(parts)):
                self.dirs.add("/".join(parts[:i]))
        self.entries = self.files | self.dirs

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


def named_paths(text):
    """Backticked tokens and link targets, with their line numbers."""
    for number, line in enumerate(text.splitlines(), 1):
        for token in re.findall(r"`([^`\n]+)`", line):
            if is_path_token(token):
                yield number, token, None
        for target in re.findall(r"\]\(([^)\s]+)\)", line):
            if not target.startswith(("http:", "https:", "mailto:", "#")):
                yield number, target.split("#", 1)[0], "link"


def layout_folders(readme):
    """The folders named in the first cell of a document's table rows."""
    named = set()
    for line in readme.splitlines():
        if line.startswith("|"):
            cells = line.split("|")
            if len(cells) > 2:
                for token in re.findall(r"`([^`]+)`", cells[1]):
                    named.add(token.strip().rstrip("/"))
    return named


def main(argv):
    root = os.path.abspath(argv[1])
    missing = set()
    args = argv[2:]
    while args:
        if args[0] == "--missing" and len(args) > 1:
            missing.add(os.path.normpath(args[1]))
            args = args[2:]
        else:
            sys.exit("usage: check_doc_paths.py ROOT [--missing PATH ...]")
    files = [f for f in tracked_files(root)
             if not any(f == m or f.startswith(m + "/") for m in missing)]
    tree = Tree(files)
    documents = ["README.md"] + sorted("docs/" + n for n in os.listdir(os.path.join(root, "docs"))
                                       if n.endswith(".md"))
    faults = []
    for doc in documents:
        with open(os.path.join(root, doc), encoding="utf-8") as f:
            text = f.read()
        for number, token, kind in named_paths(text):
            if kind == "link":
                target = os.path.normpath(os.path.join(os.path.dirname(doc), token))
                if target not in tree.entries:
                    faults.append(f"{doc}:{number}: link to {token}, which the tree does not hold")
            elif not tree.holds(token):
                faults.append(f"{doc}:{number}: `{token}` names nothing in the tree")
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        rows = layout_folders(f.read())
    for top in sorted({f.split("/", 1)[0] for f in files if "/" in f}):
        if top not in rows:
            faults.append(f"README.md: the layout table has no row for {top}/")
    with open(os.path.join(root, "docs", "testing.md"), encoding="utf-8") as f:
        rows = layout_folders(f.read())
    for folder in sorted({"/".join(f.split("/", 2)[:2]) for f in files
                          if f.startswith("tests/") and f.count("/") >= 2}):
        if folder not in rows:
            faults.append(f"docs/testing.md: the test folders' table has no row for {folder}/")
    for fault in faults:
        print(fault)
    print(f"{len(documents)} documents checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
