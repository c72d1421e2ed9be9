"""The installed qel2mid wheel against the native tool.

    QEL2MID_NATIVE_TOOL=<qel2mid> QEL2MID_WORK=<dir> python -m unittest test_qel2mid

Run by the interpreter under test, from a venv where the wheel is
installed. QEL2MID_BIG=1 adds the 200 MiB conversion.
"""
import os
import random
import shutil
import subprocess
import sys
import unittest

import qel2mid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests"))
import case_list  # noqa: E402  (the shared list's reader, in tests/)

NATIVE = os.environ["QEL2MID_NATIVE_TOOL"]
WORK = os.path.join(os.environ["QEL2MID_WORK"], f"py{sys.version_info[0]}{sys.version_info[1]}")


def hex_dump(data):
    return " ".join(f"{b:02x}" for b in data)


def native(args, cwd=WORK):
    """What the native tool prints and how it ends."""
    run = subprocess.run([NATIVE, *args], cwd=cwd, stdout=subprocess.PIPE)
    return run.stdout, run.returncode


class Base(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)

    def tearDown(self):
        shutil.rmtree(WORK, ignore_errors=True)

    def path(self, name):
        return os.path.join(WORK, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def assertBytes(self, actual, expected, what):
        self.assertTrue(actual == expected, f"{what}\n got:      {hex_dump(actual)}\n expected: {hex_dump(expected)}")


class Cases(Base):
    def test_copy_cases_in_memory_and_file_to_file(self):
        for line in case_list.entries("copy_cases.txt"):
            name, (source, converted), rest = line
            warns = rest.endswith(b" warns")
            with self.subTest(name):
                result = qel2mid.convert(source)
                self.assertIsInstance(result, qel2mid.Result)
                self.assertBytes(result.midi, converted, f"{name}: convert")
                self.assertEqual(result.warned, warns)
                # Any bytes-like object is taken as bytes are.
                self.assertBytes(qel2mid.convert(bytearray(source)).midi, converted, f"{name}: bytearray")
                src = self.write("case.qel", source)
                self.assertEqual(qel2mid.convert_file(src, self.path("case.mid")), qel2mid.FileResult(warns))
                self.assertBytes(self.read("case.mid"), converted, f"{name}: convert_file")

    def test_random_sources_match_the_native_tool(self):
        rng = random.Random(24)
        for n in range(40):
            length = rng.choice([0, 1, 3, 4, 5, 9, 300, 70000, 600000])
            head = b"ABhd" if rng.random() < 0.7 else b""
            source = head + bytes(rng.choice(b"ABrkhdMT\n\r\x00\xff") for _ in range(length))
            src = self.write("r.qel", source)
            said, status = native([src, self.path("native.mid")])
            self.assertEqual(status, 0)
            expected = self.read("native.mid")
            result = qel2mid.convert(source)
            self.assertBytes(result.midi, expected, f"random {n}: convert")
            self.assertEqual(result.warned, b"not QEL" in said)
            # Path-like names, and bytes names.
            from pathlib import Path

            self.assertEqual(qel2mid.convert_file(Path(src), os.fsencode(self.path("py.mid"))).warned, result.warned)
            self.assertBytes(self.read("py.mid"), expected, f"random {n}: convert_file")


class Failures(Base):
    """Each failure raises its error with exactly the command's message."""

    def test_each_failure_carries_the_commands_message(self):
        self.write("a.qel", b"ABhdABrk")
        self.write("w.qel", b"MThdMTrk")
        os.mkdir(self.path("folder"))
        cases = [
            ("missing source", ["none.qel", "out.mid"], FileNotFoundError, False),
            ("folder as source", ["folder", "out.mid"], FileNotFoundError, False),
            ("same path", ["a.qel", "a.qel"], qel2mid.SameFileError, False),
            ("same file, other spelling", ["./a.qel", "folder/../a.qel"], qel2mid.SameFileError, False),
            ("no destination folder", ["a.qel", "nowhere/out.mid"], OSError, False),
            ("unreadable source", ["/proc/self/mem", "out.mid"], qel2mid.ReadError, False),
            ("full disk", ["a.qel", "/dev/full"], qel2mid.WriteError, False),
            ("full disk after the warning", ["w.qel", "/dev/full"], qel2mid.WriteError, True),
        ]
        for name, args, error, warned in cases:
            with self.subTest(name):
                said, status = native(args)
                self.assertEqual(status, 1)
                cwd = os.getcwd()
                os.chdir(WORK)
                try:
                    with self.assertRaises(error) as caught:
                        qel2mid.convert_file(*args)
                finally:
                    os.chdir(cwd)
                # The exact class, not a subclass of it that means another
                # ending (guards against an OSError for a missing source).
                self.assertIs(type(caught.exception), error)
                self.assertEqual(caught.exception.warned, warned)
                # The error's text is the ending's message; the command
                # prints the warning in front of it.
                warning = b"\n This file is not QEL file." if warned else b""
                self.assertEqual(warning + os.fsencode(str(caught.exception)), said)

    def test_a_name_with_a_zero_byte_is_refused(self):
        with self.assertRaises(ValueError):
            qel2mid.convert_file("a\0b", "out.mid")


class Module(unittest.TestCase):
    def test_typed_and_needs_only_libc_at_glibc_2_17(self):
        folder = os.path.dirname(qel2mid.__file__)
        self.assertTrue(os.path.isfile(os.path.join(folder, "py.typed")))
        library = qel2mid._qel2mid.__file__
        self.assertTrue(library.endswith(".abi3.so"), library)
        dynamic = subprocess.run(["readelf", "-dW", library], stdout=subprocess.PIPE, check=True).stdout
        needed = [line.split(b"[")[1].split(b"]")[0] for line in dynamic.splitlines() if b"(NEEDED)" in line]
        self.assertEqual(needed, [b"libc.so.6"])
        symbols = subprocess.run(["objdump", "-T", library], stdout=subprocess.PIPE, check=True).stdout
        versions = {
            tuple(int(part) for part in word[len(b"GLIBC_"):].rstrip(b")").split(b"."))
            for line in symbols.splitlines()
            for word in line.replace(b"(", b" ").split()
            if word.startswith(b"GLIBC_")
        }
        self.assertLessEqual(max(versions), (2, 17), sorted(versions))


@unittest.skipUnless(os.environ.get("QEL2MID_BIG") == "1", "QEL2MID_BIG=1 runs the 200 MiB conversion")
class Big(Base):
    def test_200_mib_streams_in_constant_memory(self):
        # Tags across every 64 KiB, random bytes between them.
        rng = random.Random(200)
        piece = bytearray(rng.randbytes(65536) if hasattr(rng, "randbytes") else os.urandom(65536))
        piece[65533:65536] = b"ABr"
        with open(self.path("big.qel"), "wb") as f:
            f.write(b"ABhd")
            for _ in range(200 * 16):
                f.write(piece)
                f.write(b"k")
        native([self.path("big.qel"), self.path("native.mid")])
        # Measured in a process of its own, so that the peak is this
        # conversion's: the growth of the peak from just before the call.
        probe = (
            "import resource, sys, qel2mid\n"
            "before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss\n"
            "qel2mid.convert_file(sys.argv[1], sys.argv[2])\n"
            "print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before)\n"
        )
        grew = subprocess.run(
            [sys.executable, "-c", probe, self.path("big.qel"), self.path("py.mid")], stdout=subprocess.PIPE, check=True
        ).stdout
        growth_kib = int(grew)
        print(f"\n200 MiB convert_file: peak memory grew by {growth_kib} KiB", file=sys.stderr)
        self.assertLess(growth_kib, 32 * 1024)
        self.assertEqual(subprocess.run(["cmp", self.path("native.mid"), self.path("py.mid")]).returncode, 0)


if __name__ == "__main__":
    unittest.main()
