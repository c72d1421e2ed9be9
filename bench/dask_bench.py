#!/usr/bin/env python3
"""Measures examples/convert-with-dask.py against one process.

Usage: <python> bench/dask_bench.py [--files N] [--size-kib N]
                                    [--workers N,N,...] [--rounds N] [--dir DIR]

<python> must import both qel2mid (the wheel) and distributed: Debian's
python3 with python3-distributed, in a venv made with
--system-site-packages that holds the wheel.

On a tree of N files of about the size given (in folders of 1,000, on
tmpfs by default, so that the figures are the conversions' and not the
disk's), it times, each round in turn:

- one process calling qel2mid.convert_file on each file in a loop;
- one process running the example's own batch function over the whole
  tree (the same work for each file as a worker does: the check for a
  result, the temporary name, the rename), without Dask;
- as many processes as each number of workers, without Dask, each
  converting its share of the folders in a loop: what the machine gives
  that many processes at all;
- the example on a local cluster of each number of workers given, from
  its start to its end, cluster start-up included;
- the example over a tree whose results are all there (every file
  skipped), and over an empty tree (the cluster's start and stop alone).

It prints the median of the rounds, in files a second. It makes its own
data and removes it afterwards. Nothing here is part of the test run.
"""
import argparse
import importlib.util
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import qel2mid

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "examples", "convert-with-dask.py")


def example():
    """The example as a module, for its batch function and its walk."""
    found = importlib.util.spec_from_file_location("convert_with_dask", SCRIPT)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def make_tree(root, files, size):
    """Qel files of random bytes, with a track tag about every 1,000."""
    data = bytearray(os.urandom(size))
    data[:4] = b"ABhd"
    for at in range(500, size - 4, 1000):
        data[at:at + 4] = b"ABrk"
    for k in range(files):
        folder = os.path.join(root, f"folder-{k // 1000:04d}")
        if k % 1000 == 0:
            os.makedirs(folder)
        with open(os.path.join(folder, f"song-{k:07d}.qel"), "wb") as f:
            f.write(data)


def timed(job):
    start = time.perf_counter()
    job()
    return time.perf_counter() - start


def loop(source, dest):
    for folder, _, names in os.walk(source):
        out = os.path.join(dest, os.path.relpath(folder, source))
        os.makedirs(out, exist_ok=True)
        for name in names:
            qel2mid.convert_file(os.path.join(folder, name), os.path.join(out, name[:-4] + ".mid"))


def processes(source, dest, n):
    """n processes without Dask, each converting every nth folder: what
    the machine gives n processes at all."""
    code = ("import os, sys, qel2mid\n"
            "source, dest, k, n = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])\n"
            "for folder in sorted(os.listdir(source))[k::n]:\n"
            "    os.makedirs(os.path.join(dest, folder))\n"
            "    for name in os.listdir(os.path.join(source, folder)):\n"
            "        qel2mid.convert_file(os.path.join(source, folder, name),\n"
            "                             os.path.join(dest, folder, name[:-4] + '.mid'))\n")
    started = [subprocess.Popen([sys.executable, "-c", code, source, dest, str(k), str(n)])
               for k in range(n)]
    assert all(p.wait() == 0 for p in started)


def batch_function(module, source, dest):
    pairs = list(module.conversions(source, None, None))
    converted, skipped, failures, _, _ = module.convert_batch(source, dest, pairs)
    assert converted == len(pairs) and not failures, failures


def run_example(source, dest, *options):
    ran = subprocess.run([sys.executable, SCRIPT, source, dest, *options],
                         capture_output=True, text=True, cwd=os.path.dirname(dest))
    assert ran.returncode == 0, ran.stdout + ran.stderr
    return ran.stdout.splitlines()[-1]


def main():
    parser = argparse.ArgumentParser(description="examples/convert-with-dask.py against one process")
    parser.add_argument("--files", type=int, default=100_000)
    parser.add_argument("--size-kib", type=int, default=10)
    parser.add_argument("--workers", default="1,2,4,8")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--dir", default="/dev/shm" if os.path.isdir("/dev/shm") else None)
    args = parser.parse_args()
    workers = [int(n) for n in args.workers.split(",")]
    module = example()

    work = tempfile.mkdtemp(prefix="qel2mid-dask-bench-", dir=args.dir)
    try:
        source = os.path.join(work, "tree")
        empty = os.path.join(work, "empty")
        os.makedirs(empty)
        make_tree(source, args.files, args.size_kib * 1024)
        dest = os.path.join(work, "out")

        def fresh(job):
            def round_():
                shutil.rmtree(dest, ignore_errors=True)
                return timed(job)
            return round_

        jobs = [("one process, convert_file in a loop", fresh(lambda: loop(source, dest))),
                # The same work for each file as the workers', without Dask.
                ("one process, the example's batch function",
                 fresh(lambda: batch_function(module, source, dest)))]
        for n in workers:
            jobs.append((f"{n} processes without Dask, a share of the folders each",
                         fresh(lambda n=n: processes(source, dest, n))))
        for n in workers:
            jobs.append((f"the example, {n} workers",
                         fresh(lambda n=n: run_example(source, dest, "--workers", str(n)))))
        top = str(max(workers))
        jobs.append((f"the example, {top} workers, every result there",
                     lambda: timed(lambda: run_example(source, dest, "--workers", top))))
        jobs.append((f"the example, {top} workers, an empty tree",
                     lambda: timed(lambda: run_example(empty, dest, "--workers", top))))

        times = {name: [] for name, _ in jobs}
        for _ in range(args.rounds):
            for name, job in jobs:
                times[name].append(job())
        print(f"{args.files:,} files of {args.size_kib} KiB, {args.rounds} rounds, in {work}")
        base = statistics.median(times[jobs[0][0]])
        for name, _ in jobs:
            t = statistics.median(times[name])
            line = f"  {name}: {t:.2f} s (range {min(times[name]):.2f}-{max(times[name]):.2f})"
            if "empty" not in name:
                line += f", {args.files / t:,.0f} files/s, {base / t:.2f} times the loop's speed"
            print(line)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
