#!/usr/bin/env python3
"""Measures qel2mid against cat: throughput, start-up and peak memory.

Usage: python3 bench/bench.py [path/to/qel2mid] [--size-mib N] [--pairs N]

It makes its own data under /dev/shm (tmpfs, so that the disk does not
set the pace), runs alternating pairs of `cat SRC > DST` and
`qel2mid SRC DST`, each writing a new file, and prints the median ratios
and the peak resident sizes. Nothing here is part of the test run.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def make_qel(path, size, tag_every=1000):
    """Random bytes behind an ABhd header, with ABrk about every
    tag_every bytes."""
    block = 1 << 20
    with open(path, "wb") as out:
        out.write(b"ABhd")
        written = 4
        while written < size:
            n = min(block, size - written)
            data = bytearray(os.urandom(n))
            for at in range(tag_every // 2, n - 4, tag_every):
                data[at:at + 4] = b"ABrk"
            out.write(data)
            written += n


def run(argv, stdout=None):
    """Runs argv and returns (seconds, peak resident KiB, status)."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=stdout)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    return elapsed, usage.ru_maxrss, proc.returncode


def time_cat(src, dst):
    with open(dst, "wb") as out:
        t, _, rc = run(["cat", src], stdout=out)
    os.unlink(dst)
    assert rc == 0
    return t


def time_tool(tool, src, dst):
    with open(os.devnull, "wb") as null:
        t, _, rc = run([tool, src, dst], stdout=null)
    os.unlink(dst)
    assert rc == 0, f"qel2mid exited {rc}"
    return t


def peak_rss(launcher, tool, src, dst):
    """Peak resident KiB of one conversion, through the small launcher."""
    with open(os.devnull, "wb") as null:
        done = subprocess.run([launcher, tool, src, dst], stdout=null,
                              stderr=subprocess.PIPE, check=True)
    os.unlink(dst)
    return int(done.stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool", nargs="?", default="build/qel2mid")
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--pairs", type=int, default=9)
    parser.add_argument("--starts", type=int, default=200)
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)

    with tempfile.TemporaryDirectory(dir="/dev/shm") as work:
        big = os.path.join(work, "big.qel")
        small = os.path.join(work, "small.qel")
        tiny = os.path.join(work, "tiny.qel")
        dst = os.path.join(work, "out.mid")
        make_qel(big, args.size_mib << 20)
        make_qel(small, 10_000)
        make_qel(tiny, 16)

        # Throughput: alternating pairs, so that both see the same machine.
        ratios, cat_times, tool_times = [], [], []
        for pair in range(args.pairs):
            # Alternate which runs first, so that neither always meets
            # the memory the other has just freed.
            if pair % 2 == 0:
                c = time_cat(big, dst)
                t = time_tool(tool, big, dst)
            else:
                t = time_tool(tool, big, dst)
                c = time_cat(big, dst)
            cat_times.append(c)
            tool_times.append(t)
            ratios.append(t / c)

        # Start-up: many conversions of a small file, both started alike.
        start_ratios = []
        for _ in range(3):
            c = sum(time_cat(small, dst) for _ in range(args.starts))
            t = sum(time_tool(tool, small, dst) for _ in range(args.starts))
            start_ratios.append(t / c)

        launcher = os.path.join(work, "peak_rss")
        here = os.path.dirname(os.path.abspath(__file__))
        subprocess.run(["cc", "-O2", "-static", "-o", launcher,
                        os.path.join(here, "peak_rss.c")], check=True)
        big_rss = peak_rss(launcher, tool, big, dst)
        tiny_rss = peak_rss(launcher, tool, tiny, dst)

    mib = args.size_mib
    print(f"throughput, {mib} MiB, {args.pairs} pairs:")
    print(f"  cat     median {statistics.median(cat_times):.3f} s")
    print(f"  qel2mid median {statistics.median(tool_times):.3f} s")
    print(f"  ratio   median {statistics.median(ratios):.3f}"
          f" (target at most 1.25);"
          f" of the fastest runs {min(tool_times) / min(cat_times):.3f}")
    print(f"start-up, {args.starts} runs on 10 KB, 3 rounds:")
    print(f"  ratio   median {statistics.median(start_ratios):.3f}"
          f" (target at most 0.8)")
    print("peak resident size:")
    print(f"  {mib} MiB conversion {big_rss} KiB (target at most 4096)")
    print(f"  tiny conversion     {tiny_rss} KiB"
          f" (difference {big_rss - tiny_rss} KiB, target at most 512)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
