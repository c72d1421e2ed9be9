"""The installed qel2mid wheel against the native tool.

    QEL2MID_NATIVE_TOOL=<qel2mid> QEL2MID_WORK=<dir> python -m unittest test_qel2mid

Run by the interpreter under test, from a venv where the wheel is
installed. QEL2MID_BIG=1 adds the 200 MiB conversion, and QEL2MID_MYPY
names a mypy to hold the README's examples to with --strict.
"""
import array
import errno
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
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
                # Any object of the buffer protocol is taken as bytes are,
                # a view of a part of one or one with strides too.
                for kind, data in [
                    ("bytearray", bytearray(source)),
                    ("memoryview", memoryview(b"x" + source)[1:]),
                    ("strided memoryview", memoryview(bytes(b for pair in zip(source, source) for b in pair))[::2]),
                    ("array", array.array("B", source)),
                ]:
                    self.assertBytes(qel2mid.convert(data).midi, converted, f"{name}: {kind}")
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


class Buffers(unittest.TestCase):
    def test_only_the_buffer_protocol_is_data(self):
        # A number was once taken for a size: convert(5) gave five bytes of
        # MIDI, and convert(10**10) tried to allocate 10 GB.
        for data in [5, 10**10, 0, "ABhd", None, [65, 66, 104, 100]]:
            with self.subTest(repr(data)[:20]):
                with self.assertRaises(TypeError):
                    qel2mid.convert(data)

    def test_other_threads_run_during_a_large_convert(self):
        # The lock was held for the copy: a 1 ms ticker ticked 34 times in
        # 0.56 s. It is now let go for all but the result's allocation, so
        # the ticker keeps most of its pace.
        source = bytearray(b"ABhd" + bytes(256 * 1024 * 1024))
        ticks, done = [0], threading.Event()

        def ticker():
            while not done.is_set():
                ticks[0] += 1
                time.sleep(0.001)

        thread = threading.Thread(target=ticker)
        thread.start()
        try:
            time.sleep(0.05)
            before, start = ticks[0], time.monotonic()
            result = qel2mid.convert(source)
            ticked, took_ms = ticks[0] - before, (time.monotonic() - start) * 1000
        finally:
            done.set()
            thread.join()
        self.assertEqual(len(result.midi), len(source))
        print(f"\n256 MiB convert: {took_ms:.0f} ms, the 1 ms ticker ticked {ticked} times", file=sys.stderr)
        self.assertGreater(ticked, took_ms / 4)


class Failures(Base):
    """Each failure raises its error with exactly the command's message."""

    def test_each_failure_carries_the_commands_message(self):
        self.write("a.qel", b"ABhdABrk")
        self.write("w.qel", b"MThdMTrk")
        os.mkdir(self.path("folder"))
        cases = [
            ("missing source", ["none.qel", "out.mid"], qel2mid.SourceNotFoundError, errno.ENOENT, False),
            ("folder as source", ["folder", "out.mid"], qel2mid.SourceNotFoundError, errno.EISDIR, False),
            ("same path", ["a.qel", "a.qel"], qel2mid.SameFileError, None, False),
            ("same file, other spelling", ["./a.qel", "folder/../a.qel"], qel2mid.SameFileError, None, False),
            ("no destination folder", ["a.qel", "nowhere/out.mid"], qel2mid.DestinationError, errno.ENOENT, False),
            ("unreadable source", ["/proc/self/mem", "out.mid"], qel2mid.ReadError, errno.EIO, False),
            ("full disk", ["a.qel", "/dev/full"], qel2mid.WriteError, errno.ENOSPC, False),
            ("full disk after the warning", ["w.qel", "/dev/full"], qel2mid.WriteError, errno.ENOSPC, True),
        ]
        for name, args, error, number, warned in cases:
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
                self.assertIsInstance(caught.exception, qel2mid.ConversionError)
                self.assertEqual(caught.exception.warned, warned)
                self.assertEqual(caught.exception.errno, number)
                # The error's text is the ending's message; the command
                # prints the warning in front of it.
                warning = b"\n This file is not QEL file." if warned else b""
                self.assertEqual(warning + os.fsencode(str(caught.exception)), said)

    def test_a_name_with_a_zero_byte_is_refused(self):
        with self.assertRaises(ValueError):
            qel2mid.convert_file("a\0b", "out.mid")

    def test_a_missing_source_is_also_a_file_not_found_error(self):
        with self.assertRaises(FileNotFoundError):
            qel2mid.convert_file(self.path("none.qel"), self.path("out.mid"))


class Signals(Base):
    """Python's signal handlers run while a run waits, and may stop it."""

    def shell(self, script):
        run = subprocess.Popen(["sh", "-c", script])
        self.addCleanup(run.wait)
        self.addCleanup(run.kill)
        return run

    def fifo_fed(self, script):
        """A FIFO as the source, fed by a shell script from the start."""
        fifo = self.path("fifo.qel")
        os.mkfifo(fifo)
        self.shell(f"exec > {fifo}; {script}")
        return fifo

    def alarms(self, handler):
        previous = signal.signal(signal.SIGALRM, handler)
        signal.setitimer(signal.ITIMER_REAL, 0.05, 0.05)
        self.addCleanup(signal.signal, signal.SIGALRM, previous)
        self.addCleanup(signal.setitimer, signal.ITIMER_REAL, 0)

    def test_a_handler_during_a_blocking_read_lets_the_run_go_on(self):
        # An interrupted read was taken for a read error (ReadError).
        fifo = self.fifo_fed("sleep 0.3; printf ABhd; sleep 0.3; printf ABrkAB; sleep 0.3; printf rk")
        ran = []
        self.alarms(lambda number, frame: ran.append(number))
        self.assertEqual(qel2mid.convert_file(fifo, self.path("out.mid")), qel2mid.FileResult(False))
        self.assertBytes(self.read("out.mid"), b"MThdMTrkMTrk", "through the FIFO")
        self.assertGreater(len(ran), 3)

    def test_a_handler_while_a_fifo_waits_for_its_other_end(self):
        # Opening a FIFO waits for its other end; an interrupted opening
        # was taken for a missing source or for a destination that cannot
        # be created.
        source, dest = self.path("source.qel"), self.path("dest.mid")
        os.mkfifo(source)
        os.mkfifo(dest)
        writer = self.shell(f"sleep 0.3; printf ABhdABrk > {source}")
        reader = self.shell(f"sleep 0.6; cat {dest} > {self.path('out.mid')}")
        ran = []
        self.alarms(lambda number, frame: ran.append(number))
        self.assertEqual(qel2mid.convert_file(source, dest), qel2mid.FileResult(False))
        self.assertEqual((writer.wait(), reader.wait()), (0, 0))
        self.assertBytes(self.read("out.mid"), b"MThdMTrk", "through both FIFOs")
        self.assertGreater(len(ran), 5)

    def test_an_exception_from_a_handler_stops_the_run_and_removes_its_file(self):
        fifo = self.fifo_fed("printf ABhdABrk; sleep 30")

        def interrupt(number, frame):
            raise KeyboardInterrupt

        self.alarms(interrupt)
        with self.assertRaises(KeyboardInterrupt):
            qel2mid.convert_file(fifo, self.path("out.mid"))
        self.assertFalse(os.path.exists(self.path("out.mid")))

    def test_ctrl_c_stops_an_endless_convert_at_once(self):
        # /dev/zero never ends and never waits, so only the check between
        # blocks can stop it; without it the run goes on for ever.
        probe = (
            "import sys, qel2mid\n"
            "print('started', flush=True)\n"
            "try:\n"
            "    qel2mid.convert_file('/dev/zero', '/dev/null')\n"
            "except KeyboardInterrupt:\n"
            "    print('stopped')\n"
        )
        run = subprocess.Popen([sys.executable, "-c", probe], stdout=subprocess.PIPE)
        self.assertEqual(run.stdout.readline(), b"started\n")
        time.sleep(0.2)
        run.send_signal(signal.SIGINT)
        try:
            said, _ = run.communicate(timeout=60)
        finally:
            run.kill()
        self.assertEqual((said, run.returncode), (b"stopped\n", 0))


class Module(unittest.TestCase):
    def test_namespace_and_version(self):
        public = {name for name in vars(qel2mid) if not name.startswith("_")}
        self.assertEqual(public, set(qel2mid.__all__))
        with open(os.path.join(HERE, "..", "..", "CMakeLists.txt"), encoding="utf-8") as f:
            self.assertIn(f"project(qel2mid VERSION {qel2mid.__version__} ", f.read())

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


@unittest.skipUnless(os.environ.get("QEL2MID_MYPY"), "QEL2MID_MYPY names the mypy for the README's examples")
class Readme(Base):
    def test_examples_pass_mypy_strict_and_run(self):
        root = os.path.join(HERE, "..", "..")
        examples = []
        for readme in ["python/README.md", "README.md"]:
            with open(os.path.join(root, readme), encoding="utf-8") as f:
                examples += re.findall(r"```python\n(.*?)```", f.read(), re.S)
        self.assertGreaterEqual(len(examples), 2)
        names = [self.write(f"example{n}.py", example.encode()) for n, example in enumerate(examples)]
        # The errors' warned, a bytearray and a memoryview were each
        # rejected before.
        checked = subprocess.run(
            [os.environ["QEL2MID_MYPY"], "--strict", "--python-executable", sys.executable,
             "--cache-dir", self.path("mypy-cache"), *names],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
        )
        self.assertEqual(checked.returncode, 0, checked.stdout.decode())
        self.write("song.qel", b"ABhd\0\0\0\6\0\0\0\1\0\x60ABrk\0\0\0\4\0\xff\x2f\0")
        self.write("big.qel", b"ABhdABrk" * 100000)
        for name in names:
            ran = subprocess.run([sys.executable, name], cwd=WORK, stdout=subprocess.PIPE)
            self.assertEqual(ran.returncode, 0, name)
        self.assertBytes(self.read("song.mid"), b"MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\4\0\xff\x2f\0", "song.mid")
        self.assertEqual(self.read("big.mid"), b"MThdMTrk" + b"ABhdMTrk" * 99999)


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
