#!/usr/bin/env python3
"""Runs the tool under strace and fails unless every read and write of the
copy starts at a memory address congruent to its file offset modulo the
page size, as the kernel sees the calls. Blocks that drift from the file
offset make the kernel's copies several times slower.

    aligned_io.py <qel2mid> <work dir>

Exits 77, which CTest reports as skipped, when strace is missing.
"""
import os
import random
import re
import shutil
import subprocess
import sys

PAGE = 4096
BLOCK = 256 * 1024
CALL = re.compile(r"^(read|write)\((0x[0-9a-f]+|\d+), (0x[0-9a-f]+), "
                  r"(0x[0-9a-f]+|\d+)\) += (0x[0-9a-f]+|\d+)")
OPEN = re.compile(r'^open(?:at)?\((?:AT_FDCWD, )?"([^"]*)", .*\) += (\d+)')


def make_source(path):
    """Partial and whole tags just before many read boundaries, so that
    bytes are carried from block to block, and a tail of odd length."""
    rng = random.Random(4096)
    data = bytearray(b"ABhd")
    while len(data) < 5 * BLOCK:
        data += os.urandom(rng.randrange(1, 40000))
        data += rng.choice([b"ABrk", b"AB", b"A", b"ABr"])
    for end in range(BLOCK, len(data), BLOCK):
        at = end - rng.randrange(1, 4)
        data[at:at + 3] = b"ABr"
    with open(path, "wb") as out:
        out.write(data)


def check(tool, argv, work, stdin=None):
    """The calls on the two files named in argv, and only those: a
    sanitized build reads files of its own, and takes their descriptors
    again once it has closed them."""
    trace = os.path.join(work, "trace")
    # LeakSanitizer cannot run under strace; the sanitized tests look for
    # leaks themselves.
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    subprocess.run(["strace", "-o", trace, "-e",
                    "trace=open,openat,read,write",
                    "-e", "raw=read,write", tool] + argv, cwd=work,
                   stdin=stdin, stdout=subprocess.DEVNULL, check=True,
                   env=env)
    offsets = {}
    calls = 0
    failures = []
    with open(trace) as lines:
        for line in lines:
            opened = OPEN.match(line)
            if opened:
                name, fd = opened.groups()
                if name in argv:
                    offsets[int(fd)] = 0
                else:
                    offsets.pop(int(fd), None)
                continue
            m = CALL.match(line)
            if not m:
                continue
            call, fd, address, _, done = m.groups()
            fd, address, done = int(fd, 0), int(address, 16), int(done, 0)
            if fd not in offsets:
                continue
            at = offsets[fd]
            # The header step's four bytes come first; the copy starts
            # after them.
            if at >= 4 and address % PAGE != at % PAGE:
                failures.append(f"{call} at file offset {at}: address "
                                f"{address:#x} is {address % PAGE} into "
                                f"its page, the offset {at % PAGE}")
            offsets[fd] = at + max(done, 0)
            calls += 1
    if calls < 6:
        failures.append(f"only {calls} reads and writes were seen")
    return failures


def main():
    tool, work = os.path.realpath(sys.argv[1]), sys.argv[2]
    if shutil.which("strace") is None:
        print("strace is missing")
        return 77
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    make_source(os.path.join(work, "a.qel"))
    failures = check(tool, ["a.qel", "a.mid"], work)
    # Through a pipe, reads come back short at any length.
    with subprocess.Popen(["cat", os.path.join(work, "a.qel")],
                          stdout=subprocess.PIPE) as cat:
        failures += check(tool, ["/dev/stdin", "b.mid"], work,
                          stdin=cat.stdout)
    for failure in failures[:20]:
        print("FAIL:", failure)
    if failures:
        return 1
    print("ok: every read and write of the copy is aligned")
    return 0


if __name__ == "__main__":
    sys.exit(main())
