#!/usr/bin/env python3
"""Converts every .qel file of a folder tree on a Dask cluster.

    convert-with-dask.py SOURCE DEST [--workers N | --scheduler ADDRESS]

Each .qel file under SOURCE (any letter case) becomes a Standard MIDI File
at the same place under DEST, named as qel2mid's page names the files
that it saves into a folder or a zip: .mid in place of .qel, and, where
two results would share a name (letter case aside) or a result would take
the name of a folder that holds results, a number before the extension:
"song (2).mid", the first file in the page's order keeping the name. The page also
rewrites what a browser or Windows would refuse in a name; here names are
otherwise kept as they are, since the tree is converted for the system
that holds it. Results already in DEST are skipped, so an interrupted run
is resumed by running it again on the same tree.

The conversions run qel2mid's wheel (its convert_file), a batch of files
to each task, on a local cluster of N worker processes (all the cores by
default) or on the cluster whose scheduler is at ADDRESS; there, every
worker needs the wheel, and SOURCE and DEST must be the same folders for
the workers as for this program (a shared file system). The tree is read
a folder at a time, as the workers take batches, so that a tree of any
size never sits in memory whole.

The program prints each failure with the tool's message, and each file
converted that did not begin with ABhd, on the standard error, then "N
converted, M skipped, K failed"; it ends with status 1 when any file
failed, and 130 when stopped with Ctrl+C.
"""
import argparse
import os
import sys
import threading
import time

from distributed import Client, LocalCluster, as_completed

import qel2mid

# A batch should keep a worker busy for about this long: long enough that
# the scheduler's cost for each task (and this program's, which hands them
# out one at a time) is small beside it, short enough that the workers end
# together. The first batches are small, so that even a small tree spreads
# over every worker; each next one is sized by the time the workers took
# for a file so far, at most four times the last, between these bounds.
BATCH_SECONDS = 0.25
FIRST_BATCH_FILES = 16
MOST_BATCH_FILES = 5000

# Batches handed out and not yet done, for each worker thread: enough to
# keep every worker busy while the next batch travels, and no more, since
# every batch waiting holds its names in memory here and on the scheduler.
BATCHES_PER_THREAD = 2

# How often the program asks the scheduler how many worker threads there
# are (a cluster may grow or shrink during a run).
THREADS_SECONDS = 2.0


def is_qel_name(name):
    return name[-4:].lower() == ".qel"


def read_namespace(source, folders, skipped_folder):
    """Lists the folders given, which are one folder in a view that ignores
    letter case ("Songs" and "songs"), as the page's zip names are told
    apart: (their .qel files, their subfolders by lower-cased name)."""
    files = []
    subfolders = {}
    for folder in folders:
        with os.scandir(os.path.join(source, folder)) as entries:
            for entry in entries:
                path = os.path.join(folder, entry.name)
                if entry.is_dir(follow_symlinks=False):
                    if path != skipped_folder:
                        subfolders.setdefault(entry.name.lower(), []).append(path)
                elif is_qel_name(entry.name) and entry.is_file():
                    files.append(path)
    return files, subfolders


def holds_qel(source, folders, skipped_folder):
    """Whether any .qel file lies anywhere under the folders given: a
    folder that holds none gets no folder among the page's results, so
    its name stays free for a file."""
    stack = list(folders)
    while stack:
        folder = stack.pop()
        try:
            with os.scandir(os.path.join(source, folder)) as entries:
                for entry in entries:
                    path = os.path.join(folder, entry.name)
                    if entry.is_dir(follow_symlinks=False):
                        if path != skipped_folder:
                            stack.append(path)
                    elif is_qel_name(entry.name) and entry.is_file():
                        return True
        except OSError:
            continue
    return False


def page_order(path):
    """The page takes a folder's files in the order of localeCompare,
    which sets letter case aside first and then puts lower case before
    upper case ("song", "Song", "SONG"); this is that order for names
    that differ in letter case only, which is where the order decides
    which file keeps a name."""
    return path.lower(), path.swapcase()


def result_names(source, files, subfolders, skipped_folder):
    """The result's name for each file of one namespace, in the page's
    order. The first file of a name keeps it; each next one gets the
    lowest number from 2 up that leaves its name free."""
    taken = set()
    looked_at = set()

    def is_taken(lowered):
        if lowered in subfolders and lowered not in looked_at:
            looked_at.add(lowered)
            if holds_qel(source, subfolders[lowered], skipped_folder):
                taken.add(lowered)
        return lowered in taken

    files.sort(key=page_order)
    for path in files:
        folder, name = os.path.split(path)
        stem = name[:-4]
        result = stem + ".mid"
        n = 2
        while is_taken(result.lower()):
            result = f"{stem} ({n}).mid"
            n += 1
        taken.add(result.lower())
        yield path, os.path.join(folder, result)


def conversions(source, skipped_folder, failed_folder):
    """Yields (source path, result path) for every .qel file, relative to
    the roots, a namespace at a time. A folder that cannot be listed is
    handed to failed_folder(path, error) and the walk goes on."""
    stack = [[""]]
    while stack:
        folders = stack.pop()
        try:
            files, subfolders = read_namespace(source, folders, skipped_folder)
        except OSError as error:
            failed_folder(folders[0] or ".", error)
            continue
        yield from result_names(source, files, subfolders, skipped_folder)
        for lowered in sorted(subfolders, reverse=True):
            stack.append(sorted(subfolders[lowered]))


def one_line(message):
    """The tool's message on one line: its leading line feed gone, its
    lines joined."""
    return " ".join(line.strip() for line in message.splitlines() if line.strip())


def remove_if_there(path):
    try:
        os.remove(path)
    except FileNotFoundError:
        pass


def convert_one(source, dest, temporary):
    """Converts into a temporary name beside the result and renames it on
    success, so that a result that is there is always whole, even after a
    worker was killed mid-file. Returns whether the tool warned."""
    try:
        warned = qel2mid.convert_file(source, temporary).warned
        os.replace(temporary, dest)
        return warned
    except qel2mid.WriteError as error:
        remove_if_there(temporary)
        # The tool's message names the file that it wrote.
        raise qel2mid.WriteError(str(error).replace(temporary, dest, 1)) from None
    except BaseException:
        remove_if_there(temporary)
        raise


def convert_batch(source_root, dest_root, pairs):
    """Runs on a worker: converts each (source, result) pair that has no
    result yet. Returns (converted, skipped, [(source, message)] for each
    failure, [source] for each file that did not begin with ABhd, the
    seconds that it took)."""
    start = time.perf_counter()
    converted = skipped = 0
    failures, warnings = [], []
    made = set()
    # A name of the worker's own, short enough to stand beside any result.
    tag = f".qel2mid-{os.getpid()}-{threading.get_ident()}"
    for k, (source_path, dest_path) in enumerate(pairs):
        source = os.path.join(source_root, source_path)
        dest = os.path.join(dest_root, dest_path)
        if os.path.isfile(dest):
            skipped += 1
            continue
        folder = os.path.dirname(dest)
        try:
            if folder not in made:
                os.makedirs(folder, exist_ok=True)
                made.add(folder)
            if convert_one(source, dest, os.path.join(folder, f"{tag}-{k}.part")):
                warnings.append(source_path)
            converted += 1
        except OSError as error:
            failures.append((source_path, one_line(str(error))))
    return converted, skipped, failures, warnings, time.perf_counter() - start


class Tally:
    """The run's counts, and its report of each file as its batch ends."""

    def __init__(self):
        self.converted = self.skipped = self.failed = 0

    def fail(self, path, message):
        self.failed += 1
        print(f"{path}: {message}", file=sys.stderr, flush=True)

    def add(self, outcome):
        converted, skipped, failures, warnings = outcome
        self.converted += converted
        self.skipped += skipped
        for path in warnings:
            print(f"{path}: does not begin with ABhd; converted all the same",
                  file=sys.stderr, flush=True)
        for path, message in failures:
            self.fail(path, message)

    def summary(self):
        return f"{self.converted:,} converted, {self.skipped:,} skipped, {self.failed:,} failed"


class Batches:
    """Cuts the walk's pairs into batches, each sized to take a worker
    about BATCH_SECONDS by the time that the batches done so far took."""

    def __init__(self, pairs):
        self.pairs = iter(pairs)
        self.size = FIRST_BATCH_FILES
        self.files = 0
        self.seconds = 0.0

    def next(self):
        batch = []
        for pair in self.pairs:
            batch.append(pair)
            if len(batch) == self.size:
                break
        return batch

    def learn(self, files, seconds):
        self.files += files
        self.seconds += seconds
        wanted = BATCH_SECONDS * self.files / max(self.seconds, 1e-6)
        self.size = int(max(FIRST_BATCH_FILES, min(wanted, 4 * self.size, MOST_BATCH_FILES)))


class Threads:
    """The cluster's worker threads, asked of the scheduler now and then."""

    def __init__(self, client):
        self.client = client
        self.asked = None
        self.count = 1

    def __call__(self):
        now = time.monotonic()
        if self.asked is None or now - self.asked > THREADS_SECONDS:
            self.count = max(1, sum(self.client.nthreads().values()))
            self.asked = now
        return self.count


def run(client, source, dest, tally):
    """Hands out the batches as the workers free up."""
    skipped_folder = os.path.relpath(dest, source)
    if skipped_folder.startswith(os.pardir):
        skipped_folder = None
    pairs = conversions(source, skipped_folder,
                        lambda path, error: tally.fail(path + os.sep, str(error)))
    batches = Batches(pairs)
    threads = Threads(client)
    # The results come back as the tasks end, not each fetched on its own.
    running = as_completed(with_results=True, raise_errors=False)
    given = {}

    def collect():
        future, outcome = next(running)
        batch = given.pop(future)
        if isinstance(outcome, BaseException):
            # The task itself failed (a worker without the wheel, or one
            # that died on every try): none of its files is known done.
            for path, _ in batch:
                tally.fail(path, f"the task failed: {outcome!r}")
            return
        tally.add(outcome[:4])
        batches.learn(len(batch), outcome[4])

    while batch := batches.next():
        future = client.submit(convert_batch, source, dest, batch, pure=False)
        given[future] = batch
        running.add(future)
        while running.count() >= BATCHES_PER_THREAD * threads():
            collect()
    while given:
        collect()


def arguments():
    parser = argparse.ArgumentParser(
        description="Converts every .qel file under SOURCE into a .mid file at the "
        "same place under DEST, on a Dask cluster.")
    parser.add_argument("source", metavar="SOURCE", help="the folder tree to convert")
    parser.add_argument("dest", metavar="DEST", help="the folder for the results")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--workers", type=int, metavar="N",
                       help="worker processes of a local cluster (default: one a core)")
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="the address of a running cluster's scheduler")
    args = parser.parse_args()
    if not os.path.isdir(args.source):
        parser.error(f"{args.source} is not a folder")
    if args.workers is not None and args.workers < 1:
        parser.error("--workers takes 1 or more")
    return args


def cores():
    """The cores this program may run on, where the system says."""
    if hasattr(os, "sched_getaffinity"):
        return len(os.sched_getaffinity(0))
    return os.cpu_count() or 1


def convert_tree(args, source, dest, tally):
    """Runs the conversions on the cluster asked for; a status when the
    scheduler cannot be reached, None otherwise."""
    if args.scheduler:
        try:
            client = Client(args.scheduler)
        except OSError as error:
            print(f"cannot reach the scheduler at {args.scheduler}: {error}", file=sys.stderr)
            return 1
        with client:
            run(client, source, dest, tally)
    else:
        # One thread a worker: convert_file holds the interpreter's lock.
        workers = args.workers or cores()
        with LocalCluster(n_workers=workers, threads_per_worker=1,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            run(client, source, dest, tally)
    return None


def main():
    args = arguments()
    # The workers may run elsewhere, in other folders: they get full paths.
    source, dest = os.path.abspath(args.source), os.path.abspath(args.dest)
    os.makedirs(dest, exist_ok=True)
    tally = Tally()
    try:
        status = convert_tree(args, source, dest, tally)
    except KeyboardInterrupt:
        # What the batches that ended did; the rest is done by the next
        # run, which skips these results.
        print("interrupted; run again to go on", file=sys.stderr)
        print(tally.summary())
        return 130
    if status is not None:
        return status
    print(tally.summary())
    return 1 if tally.failed else 0


if __name__ == "__main__":
    sys.exit(main())
