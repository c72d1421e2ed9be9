#!/usr/bin/env python3
"""Measures qel2mid builds against cat: throughput, start-up and memory.

Usage: python3 bench/bench.py [qel2mid ...] [--size-mib N] [--pairs N]
                              [--starts N] [--disk-dir DIR]

Each tool given (by default build/qel2mid, and build-musl/qel2mid when it
exists) is measured in the same run, so that the builds can be compared:

- a large conversion against `cat SRC > DST` on tmpfs (/dev/shm), on the
  project's disk (a folder beside the build, the source in the page cache,
  each destination removed before its run), and into /dev/null, in
  alternating runs, reporting medians and ranges of the ratios;
- 200 conversions of a 10 KB file against 200 cats, on tmpfs, where
  start-up is nearly all of the time, each started by a small C launcher;
- the peak resident size of a large and a tiny conversion.

It makes its own data and removes it afterwards. Nothing here is part of
the test run.
"""
import argparse
import os
import shutil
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


def run(argv, stdout):
    """Runs argv and returns (seconds, peak resident KiB)."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=stdout)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    assert code == 0, f"{argv[0]} exited {code}"
    return elapsed, usage.ru_maxrss


def remove(path):
    if path != os.devnull and os.path.exists(path):
        os.unlink(path)


def time_cat(src, dst):
    remove(dst)
    with open(dst, "wb") as out:
        t, _ = run(["cat", src], stdout=out)
    remove(dst)
    return t


def time_tool(tool, src, dst):
    remove(dst)
    with open(os.devnull, "wb") as null:
        t, _ = run([tool, src, dst], stdout=null)
    remove(dst)
    return t


def peak_rss(launcher, tool, src, dst):
    """Peak resident KiB of one conversion, through the small launcher,
    since a child's maximum is all that the kernel reports."""
    with open(os.devnull, "wb") as null:
        done = subprocess.run([launcher, tool, src, dst], stdout=null,
                              stderr=subprocess.PIPE, check=True)
    remove(dst)
    return int(done.stderr)


def ratios_against_cat(tools, src, dst, pairs):
    """Alternating runs of cat and of each tool, the order turned round
    every round so that none always meets the memory another has just
    freed. Returns cat's times and each tool's ratios, round by round."""
    cat_times = []
    ratios = {tool: [] for tool in tools}
    for round_ in range(pairs):
        order = ["cat"] + list(tools)
        if round_ % 2 == 1:
            order.reverse()
        times = {}
        for who in order:
            times[who] = (time_cat(src, dst) if who == "cat"
                          else time_tool(who, src, dst))
        cat_times.append(times["cat"])
        for tool in tools:
            ratios[tool].append(times[tool] / times["cat"])
    return cat_times, ratios


def spread(values):
    """Range around the median, as a share of it."""
    m = statistics.median(values)
    return (max(values) - min(values)) / m


def describe(values):
    return (f"median {statistics.median(values):.3f}"
            f"  range {min(values):.3f}-{max(values):.3f}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    parser = argparse.ArgumentParser()
    parser.add_argument("tools", nargs="*")
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--pairs", type=int, default=11)
    parser.add_argument("--starts", type=int, default=200)
    parser.add_argument("--start-rounds", type=int, default=7)
    parser.add_argument("--disk-dir", default=os.path.join(root, "build",
                                                           "bench-disk"))
    args = parser.parse_args()
    tools = args.tools or [os.path.join(root, "build", "qel2mid")] + [
        t for t in [os.path.join(root, "build-musl", "qel2mid")]
        if os.path.exists(t)]
    tools = [os.path.abspath(t) for t in tools]
    names = {t: os.path.relpath(t, root) for t in tools}

    results = []
    with tempfile.TemporaryDirectory(dir="/dev/shm") as work:
        big = os.path.join(work, "big.qel")
        small = os.path.join(work, "small.qel")
        tiny = os.path.join(work, "tiny.qel")
        make_qel(big, args.size_mib << 20)
        make_qel(small, 10_000)
        make_qel(tiny, 16)

        os.makedirs(args.disk_dir, exist_ok=True)
        disk_big = os.path.join(args.disk_dir, "big.qel")
        shutil.copyfile(big, disk_big)
        with open(disk_big, "rb") as warm:  # into the page cache
            while warm.read(1 << 24):
                pass
        try:
            places = [
                ("tmpfs", big, os.path.join(work, "out.mid"), 1.15),
                ("disk", disk_big, os.path.join(args.disk_dir, "out.mid"),
                 1.10),
                ("/dev/null", big, os.devnull, 1.25),
            ]
            for place, src, dst, aim in places:
                cat_times, ratios = ratios_against_cat(tools, src, dst,
                                                       args.pairs)
                results.append((place, aim, cat_times, ratios))
        finally:
            shutil.rmtree(args.disk_dir, ignore_errors=True)

        # Start-up: many conversions of a small file against as many
        # cats, each run started by a small C launcher rather than by
        # Python, whose own cost of starting a process would blur both.
        spawner = os.path.join(work, "spawn_many")
        subprocess.run(["cc", "-O2", "-o", spawner,
                        os.path.join(here, "spawn_many.c")], check=True)
        start_ratios = {tool: [] for tool in tools}
        dst = os.path.join(work, "small.mid")

        def spawn_many(stdout, *argv):
            done = subprocess.run([spawner, str(args.starts), stdout,
                                   *argv], check=True,
                                  stdout=subprocess.PIPE, text=True)
            return float(done.stdout)

        for _ in range(args.start_rounds):
            c = spawn_many(dst, "/bin/cat", small)
            for tool in tools:
                t = spawn_many(os.devnull, tool, small, dst)
                start_ratios[tool].append(t / c)

        # The kernel counts what the launcher held before exec as the
        # child's peak, so the launcher is as small as it can be made:
        # static, and on musl where it is installed.
        launcher = os.path.join(work, "peak_rss")
        cc = shutil.which("musl-gcc") or "cc"
        subprocess.run([cc, "-O2", "-static", "-o", launcher,
                        os.path.join(here, "peak_rss.c")], check=True)
        rss = {tool: (peak_rss(launcher, tool, big, dst),
                      peak_rss(launcher, tool, tiny, dst)) for tool in tools}

    mib = args.size_mib
    print(f"{mib} MiB against cat, {args.pairs} alternating rounds"
          " (ratio: tool time / cat time of the same round)")
    for place, aim, cat_times, ratios in results:
        print(f"  {place}: cat {describe(cat_times)} s"
              f" (spread {spread(cat_times):.2f})")
        for tool in tools:
            r = ratios[tool]
            # Each ratio's spread holds cat's own; the tool's times alone
            # show its own.
            tool_times = [x * c for x, c in zip(r, cat_times)]
            # The fastest runs of each show the cost least disturbed by
            # the machine; the median ratio is the aim's measure.
            print(f"    {names[tool]}: ratio {describe(r)}"
                  f" (aim at most {aim:.2f}); fastest runs"
                  f" {min(tool_times) / min(cat_times):.3f}; time spread"
                  f" {spread(tool_times):.2f}")
    print(f"start-up, {args.starts} conversions of 10 KB against"
          f" {args.starts} cats, {args.start_rounds} rounds (aim for the"
          " musl build: at most 0.40):")
    for tool in tools:
        print(f"  {names[tool]}: ratio {describe(start_ratios[tool])}")
    print("peak resident size:")
    for tool in tools:
        big_rss, tiny_rss = rss[tool]
        print(f"  {names[tool]}: {mib} MiB conversion {big_rss} KiB,"
              f" tiny {tiny_rss} KiB (difference {big_rss - tiny_rss} KiB)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
