#!/usr/bin/env python3
"""Converts a source of a few MiB in which a track tag right after a
broken partial match (A, AB or ABr, then ABrk) straddles every 64 KiB
boundary at every split, once from a file and once through a pipe, and
compares each result with every ABrk after the header rewritten.

The copy reads in blocks of 256 KiB and a pipe hands over what it holds,
so the carry between blocks and the vector scans meet these tags at every
split. Guards against a carry that loses the byte before a tag, and
against a scan that spends the byte that broke a match.

    straddle.py <qel2mid> <work dir> [runner...]
"""
import os
import random
import shutil
import subprocess
import sys

STEP = 64 * 1024
SIZE = 6 * 1024 * 1024
PREFIXES = [b"A", b"AB", b"ABr"]


def placements():
    """Every (prefix, split) pair: the boundary falls split bytes into the
    prefix followed by the tag."""
    return [(p, s) for p in PREFIXES for s in range(1, len(p) + 4)]


def make_source():
    rng = random.Random(6 * 1024)
    # The filler holds no A, so that only the placed runs hold tags.
    filler = bytes(b if b != 0x41 else 0x40 for b in rng.randbytes(SIZE))
    data = bytearray(b"ABhd" + filler[4:])
    each = placements()
    # 256 KiB is every fourth boundary; 4 and len(each) share no factor,
    # so the copy's own block ends meet every placement too.
    for k, boundary in enumerate(range(STEP, SIZE - STEP, STEP)):
        prefix, split = each[k % len(each)]
        run = prefix + b"ABrk"
        at = boundary - split
        data[at:at + len(run)] = run
    return bytes(data)


def expected(source):
    return b"MThd" + source[4:].replace(b"ABrk", b"MTrk")


def run_tool(command, work, stdin=None):
    done = subprocess.run(command, cwd=work, stdin=stdin,
                          stdout=subprocess.PIPE, check=False)
    out = done.stdout.replace(b"\r", b"")
    if done.returncode != 0 or out != b"\n Complete!!!":
        return f"exited {done.returncode}, printed {out!r}"
    return None


def first_difference(want, got):
    for i, (a, b) in enumerate(zip(want, got)):
        if a != b:
            return i
    return min(len(want), len(got))


def main():
    tool, work = os.path.realpath(sys.argv[1]), sys.argv[2]
    runner = sys.argv[3:]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    source = make_source()
    with open(os.path.join(work, "a.qel"), "wb") as f:
        f.write(source)
    want = expected(source)
    failures = []
    said = run_tool(runner + [tool, "a.qel", "from_file.mid"], work)
    if said:
        failures.append(f"from a file: {said}")
    with subprocess.Popen(["cat", "a.qel"], cwd=work,
                          stdout=subprocess.PIPE) as cat:
        said = run_tool(runner + [tool, "/dev/stdin", "from_pipe.mid"], work,
                        stdin=cat.stdout)
    if said:
        failures.append(f"through a pipe: {said}")
    for name in ["from_file.mid", "from_pipe.mid"]:
        path = os.path.join(work, name)
        got = open(path, "rb").read() if os.path.exists(path) else b""
        if got != want:
            at = first_difference(want, got)
            failures.append(f"{name} differs at offset {at}: want "
                            f"{want[at - 8:at + 8].hex(' ')}, got "
                            f"{got[at - 8:at + 8].hex(' ')}")
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print(f"ok: {want.count(b'MTrk')} tags rewritten across "
          f"{len(placements())} splits, from a file and through a pipe")
    return 0


if __name__ == "__main__":
    sys.exit(main())
