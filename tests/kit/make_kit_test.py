#!/usr/bin/env python3
"""The kit maker's rules (release/make_kit.py), each with a table of cases:
which files are disassembled, which programs need CMOV, the digest, the
manifest's form and the files of one name."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "release"))
import make_kit  # noqa: E402

# (program path, releases, kind, [paths of the files it needs])
PROGRAMS = [
    ("/b/tests/a_test.exe", "win95,win98", "run", []),
    ("/b/tests/b_test.exe", "winxp", "run", ["/b/helpers/fakeproc.exe", "/b/helpers/zkupd_sys.DLL"]),
    ("/b/tests/c_test.exe", "nt40", "last", ["/s/examples/old_layout.reg"]),
]


class CodeFiles(unittest.TestCase):
    def test_programs_and_their_dlls_are_disassembled_data_files_not(self):
        self.assertEqual(["/b/helpers/fakeproc.exe", "/b/helpers/zkupd_sys.DLL", "/b/tests/a_test.exe",
                          "/b/tests/b_test.exe", "/b/tests/c_test.exe"], make_kit.code_files(PROGRAMS))


class NeedsCmov(unittest.TestCase):
    def test_the_program_or_any_file_it_needs(self):
        cases = [
            ({}, [False, False, False]),
            ({"/b/tests/a_test.exe": "cmovne"}, [True, False, False]),
            # Only a needed helper program, or only a needed DLL, holds one.
            ({"/b/helpers/fakeproc.exe": "cmove"}, [False, True, False]),
            ({"/b/helpers/zkupd_sys.DLL": "cmovl"}, [False, True, False]),
            ({"/b/tests/b_test.exe": None}, [False, False, False]),
        ]
        for beyond, want in cases:
            with self.subTest(beyond=beyond):
                self.assertEqual(want, [make_kit.needs_cmov(p, beyond) for p in PROGRAMS])


class Digest(unittest.TestCase):
    def test_over_names_and_contents(self):
        base = {"a.exe": b"MZ one", "b.txt": b"text"}
        cases = [
            ("same files", dict(base), True),
            ("a byte changed, same size", {"a.exe": b"MZ two", "b.txt": b"text"}, False),
            ("a file renamed", {"c.exe": b"MZ one", "b.txt": b"text"}, False),
            ("contents moved between files", {"a.exe": b"MZ on", "b.txt": b"etext"}, False),
        ]
        for name, files, same in cases:
            with self.subTest(name):
                self.assertEqual(same, make_kit.kit_digest(files) == make_kit.kit_digest(base))


class Manifest(unittest.TestCase):
    def test_crlf_lines_the_runner_reads(self):
        data = make_kit.manifest_bytes("kit-x", "1.0.0", "0123456789abcdef", PROGRAMS,
                                       {"/b/helpers/zkupd_sys.DLL": "cmovl"},
                                       {"/b/tests/c_test.exe": True, "/b/helpers/fakeproc.exe": True})
        self.assertNotIn(b"\n", data.replace(b"\r\n", b""), "every line ends with CR LF")
        self.assertTrue(data.endswith(b"\r\n"))
        lines = data.decode("ascii").split("\r\n")
        self.assertIn("kit kit-x 1.0.0, digest 0123456789abcdef", lines)
        # Either flag from the program itself or from a file it needs.
        self.assertEqual(["program a_test.exe win95,win98 run", "program b_test.exe winxp run cmov msvcrt",
                          "program c_test.exe nt40 last msvcrt"], [l for l in lines if l.startswith("program ")])


class FilesOfOneName(unittest.TestCase):
    def test_two_different_files_of_one_name_refused(self):
        with tempfile.TemporaryDirectory() as top:
            paths = {}
            for folder in ("one", "two"):
                os.makedirs(os.path.join(top, folder))
                paths[folder] = os.path.join(top, folder, "helper.dll")
                with open(paths[folder], "wb") as f:
                    f.write(folder.encode())
            files, sources = {}, {}
            make_kit.add_file(files, sources, paths["one"])
            # The same file needed by two programs is one file of the kit.
            make_kit.add_file(files, sources, paths["one"])
            self.assertEqual({"helper.dll": b"one"}, files)
            with self.assertRaises(SystemExit) as refused:
                make_kit.add_file(files, sources, paths["two"])
            self.assertIn("two files of the kit are named helper.dll", str(refused.exception))
            # A name given in place of the file's own is held to the same rule.
            with self.assertRaises(SystemExit):
                make_kit.add_file(files, sources, paths["two"], "helper.dll")


if __name__ == "__main__":
    unittest.main()
