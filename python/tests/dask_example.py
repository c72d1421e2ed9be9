#!/usr/bin/python3
"""Holds examples/convert-with-dask.py to the native tool on a tree of a
few thousand small Qel files made here: on a local cluster, again over the
results (every one skipped), after some results were removed (those
alone converted), through a scheduler with two workers started here on
127.0.0.1, and on a tree whose files fail, reported with the tool's
messages. The names are held to a table, and the table to the page's own
naming code (web/src's names.js, run by Node.js).

    /usr/bin/python3 python/tests/dask_example.py <wheel> <native tool> <work folder>

Debian's python3 with python3-distributed; the wheel goes into a venv of
it that sees Debian's packages.
"""
import concurrent.futures
import glob
import json
import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import time
import venv

from distributed import Client

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests"))
import case_list  # noqa: E402  (the shared list's reader, in tests/)

SCRIPT = os.path.join(ROOT, "examples", "convert-with-dask.py")
# Every run of the program and every wait for a process here ends within
# this, so that a hung cluster fails the test instead of holding CI.
SECONDS = 300
WARNED = ": does not begin with ABhd; converted all the same"

# Where each source's result must go, as the page names the files of its
# zip; None for a file that is not taken. Each file's bytes are its own, so
# that a result under another file's name is caught by its bytes too.
NAMES = [
    # .qel in any letter case becomes .mid; other files are left alone.
    ("names/plain.qel", "names/plain.mid"),
    ("names/shout.QEL", "names/shout.mid"),
    ("names/two.dots.qel.Qel", "names/two.dots.qel.mid"),
    ("names/with space é.qel", "names/with space é.mid"),
    ("names/notes.txt", None),
    ("names/old.mid", None),
    # Names equal but for letter case: the first in the page's order
    # (lower case first) keeps the name, each next one gets the lowest
    # number that leaves its name free.
    ("names/Same.qel", "names/Same (3).mid"),
    ("names/same.QEL", "names/same (2).mid"),
    ("names/same.qel", "names/same.mid"),
    ("names/take (2).qel", "names/take (2).mid"),
    ("names/take.QEL", "names/take (3).mid"),
    ("names/take.qel", "names/take.mid"),
    # A folder that holds results keeps its name from a file; a folder
    # that holds none does not (it is not among the results).
    ("names/song.mid/inner.qel", "names/song.mid/inner.mid"),
    ("names/song.qel", "names/song (2).mid"),
    ("names/bare.mid/notes.txt", None),
    ("names/bare.qel", "names/bare.mid"),
    # Folders equal but for letter case are one folder for the names, and
    # each keeps its own name.
    ("names/Case/x.qel", "names/Case/x (2).mid"),
    ("names/case/x.qel", "names/case/x.mid"),
    ("names/Case/sub/y.qel", "names/Case/sub/y (2).mid"),
    ("names/case/Sub/y.qel", "names/case/Sub/y.mid"),
    # A folder whose name ends in .qel is a folder all the same.
    ("names/d.qel/e.qel", "names/d.qel/e.mid"),
]
# Names that the page changes for a browser's download (a leading dot, a
# character that Windows refuses), which a tree converted in place keeps
# as they are; and one that is not UTF-8, which the page never sees and
# which must neither stop the run nor be mangled.
KEPT = [
    ("names/.qel", "names/.mid"),
    ("names/a:b.qel", "names/a:b.mid"),
    (os.fsdecode(b"names/caf\xe9.qel"), os.fsdecode(b"names/caf\xe9.mid")),
]
# A link to the folder it is in: the walk must not follow it round.
LOOP = "names/loop"
# A link to a file is taken as the file.
LINKED = ("names/linked.qel", "names/linked.mid")


def random_qel(rng):
    """A small source: mostly Qel files, with track tags and pieces of
    tags anywhere, now and then one that does not begin with ABhd."""
    size = rng.randrange(0, 1500)
    data = bytearray(rng.getrandbits(8) for _ in range(size))
    for _ in range(rng.randrange(0, 8)):
        at = rng.randrange(0, size + 1)
        data[at:at] = rng.choice([b"ABrk", b"ABrk", b"ABr", b"AB", b"A", b"MTrk"])
    head = b"ABhd" if rng.random() < 0.97 else rng.choice([b"MThd", b"ABh", b""])
    return head + bytes(data)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_tree(source, count):
    """Writes the tree and returns {source path: result path} of every
    file the program must convert, relative to the roots."""
    rng = random.Random(33)
    expected = {}
    for k in range(count):
        folder = f"set-{k % 7}/part-{k % 5}" + ("/deep/er" if k % 11 == 0 else "")
        ending = (".qel", ".QEL", ".Qel")[k % 3]
        path = f"{folder}/take-{k:05d}{ending}"
        write(os.path.join(source, path), random_qel(rng))
        expected[path] = path[:-4] + ".mid"
    for label, strings, _ in case_list.entries("copy_cases.txt"):
        path = f"cases/{case_list.file_name(label)}.qel"
        write(os.path.join(source, path), strings[0])
        expected[path] = path[:-4] + ".mid"
    for path, result in NAMES + KEPT:
        write(os.path.join(source, path), b"ABhdABrk" + os.fsencode(path))
        if result is not None:
            expected[path] = result
    os.symlink(".", os.path.join(source, LOOP))
    os.symlink(os.path.basename(NAMES[0][0]), os.path.join(source, LINKED[0]))
    expected[LINKED[0]] = LINKED[1]
    return expected


def check_names_as_the_page():
    """The table's names are the page's: its own code names the same
    sources, in its own order (a chosen folder's files by path, with
    localeCompare)."""
    taken = [path for path, result in NAMES if result is not None]
    found = glob.glob(os.path.join(ROOT, "web", "src", "**", "names.js"), recursive=True)
    assert len(found) == 1, f"not one names.js in web/src: {found}"
    code = ("import {midiName, zipNames} from " + json.dumps(found[0])
            + "; const paths = JSON.parse(process.argv[1]).sort((a, b) => a.localeCompare(b, 'en'));"
            + " console.log(JSON.stringify([paths, zipNames(paths.map(midiName))]));")
    node = shutil.which("node")
    assert node, "Node.js is needed to run the page's naming code"
    said = subprocess.run([node, "--input-type=module", "-e", code, json.dumps(taken)],
                          check=True, capture_output=True, text=True, timeout=SECONDS)
    paths, names = json.loads(said.stdout)
    page = dict(zip(paths, names))
    table = dict((path, result) for path, result in NAMES if result is not None)
    assert page == table, f"the page names them otherwise: {page}"


def file_size_limit(limit):
    """What a child runs before it starts, to have the file-size limit
    given (none for None)."""
    if limit is None:
        return None
    return lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))


def native(tool, source, dest, limit=None):
    """The native tool's run: (its message, its status)."""
    ran = subprocess.run([tool, source, dest], capture_output=True, timeout=SECONDS,
                         preexec_fn=file_size_limit(limit))
    return os.fsdecode(ran.stdout + ran.stderr), ran.returncode


def make_references(tool, source, reference, expected):
    def one(pair):
        dest = os.path.join(reference, pair[1])
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        message, status = native(tool, os.path.join(source, pair[0]), dest)
        assert status == 0, f"the native tool failed on {pair[0]}: {message}"
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        list(pool.map(one, expected.items()))


def files_under(root):
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def hex_dump(data):
    return "\n".join(f"  {at:08x}  {data[at:at + 16].hex(' ')}" for at in range(0, len(data), 16))


def check_results(dest, reference, expected):
    """Every result there and no other file (no temporary one left), each
    byte for byte the native tool's."""
    found = files_under(dest)
    wanted = set(expected.values())
    assert found == wanted, (f"missing {sorted(wanted - found)[:10]}, "
                             f"unexpected {sorted(found - wanted)[:10]}")
    for path in sorted(wanted):
        with open(os.path.join(dest, path), "rb") as f:
            got = f.read()
        with open(os.path.join(reference, path), "rb") as f:
            want = f.read()
        assert got == want, f"{path} differs\ngot:\n{hex_dump(got)}\nnative:\n{hex_dump(want)}"


def convert(python, source, dest, *options, limit=None):
    """Runs the program: (its status, its standard output's lines, its
    standard error's lines)."""
    # A local cluster keeps its workers' files in the temporary folder:
    # the work folder's, so that nothing stays behind elsewhere.
    work = os.path.dirname(dest)
    ran = subprocess.run([python, SCRIPT, source, dest, *options], capture_output=True,
                         cwd=work, env=dict(os.environ, TMPDIR=work),
                         text=True, errors="surrogateescape", timeout=SECONDS,
                         preexec_fn=file_size_limit(limit))
    return ran.returncode, ran.stdout.splitlines(), ran.stderr.splitlines()


def check_run(said, summary, warned=()):
    """The run ended well, with the summary and the warnings expected."""
    status, out, err = said
    assert status == 0 and out[-1:] == [summary], f"status {status}: {out} {err}"
    listed = [line for line in err if line.endswith(WARNED)]
    assert sorted(listed) == sorted(f"{path}{WARNED}" for path in warned), err


def not_qel(source, paths):
    """The sources that do not begin with ABhd, which the program lists."""
    def head(path):
        with open(os.path.join(source, path), "rb") as f:
            return f.read(4)
    return [path for path in paths if head(path) != b"ABhd"]


def modification_times(root):
    return {path: os.stat(os.path.join(root, path)).st_mtime_ns for path in files_under(root)}


def local_runs(python, source, work, reference, expected):
    dest = os.path.join(work, "local")
    total = len(expected)
    warned = not_qel(source, expected)
    check_run(convert(python, source, dest, "--workers", "4"),
              f"{total:,} converted, 0 skipped, 0 failed", warned)
    check_results(dest, reference, expected)
    print(f"dask example: a local cluster converted {total:,} files exactly")

    # Guards against a second run that converts anew, or rewrites.
    before = modification_times(dest)
    check_run(convert(python, source, dest, "--workers", "4"),
              f"0 converted, {total:,} skipped, 0 failed")
    assert modification_times(dest) == before, "a second run rewrote results"

    # A run resumed: only the results missing are made.
    removed = sorted(expected)[::500]
    for path in removed:
        os.remove(os.path.join(dest, expected[path]))
    check_run(convert(python, source, dest, "--workers", "4"),
              f"{len(removed)} converted, {total - len(removed):,} skipped, 0 failed",
              not_qel(source, removed))
    check_results(dest, reference, expected)
    print("dask example: a second run skipped every result, a third made the missing ones")


def start(argv, log):
    # A session of its own, so that the process and all that it starts
    # (a nanny's worker) are ended together.
    return subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)


def stop(processes):
    for process in processes:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    for process in processes:
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            pass
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()


def wait_for_file(path, processes):
    deadline = time.monotonic() + SECONDS
    while not os.path.exists(path):
        assert all(p.poll() is None for p in processes), "the scheduler ended at start"
        assert time.monotonic() < deadline, f"no {path}"
        time.sleep(0.2)


def scheduler_run(python, source, work, reference, expected):
    dest = os.path.join(work, "through-scheduler")
    logs = os.path.join(work, "cluster-logs")
    os.makedirs(logs)
    processes = []
    try:
        with open(os.path.join(logs, "scheduler.log"), "wb") as log:
            file = os.path.join(work, "scheduler.json")
            processes.append(start([python, "-m", "dask", "scheduler", "--host", "127.0.0.1",
                                    "--port", "0", "--no-dashboard", "--scheduler-file", file],
                                   log))
            wait_for_file(file, processes)
            with open(file) as f:
                address = json.load(f)["address"]
        for k in (1, 2):
            with open(os.path.join(logs, f"worker-{k}.log"), "wb") as log:
                processes.append(start(
                    [python, "-m", "dask", "worker", address, "--host", "127.0.0.1",
                     "--nthreads", "1", "--no-dashboard", "--death-timeout", "60",
                     "--local-directory", os.path.join(work, f"worker-{k}")], log))
        with Client(address, timeout=60) as client:
            client.wait_for_workers(2, timeout=SECONDS)
            check_run(convert(python, source, dest, "--scheduler", address),
                      f"{len(expected):,} converted, 0 skipped, 0 failed",
                      not_qel(source, expected))
            # Guards against a run that never reached the workers started
            # here, or only one of them.
            done = client.run(lambda dask_worker: dask_worker.state.executed_count)
            assert len(done) == 2 and all(done.values()), f"tasks run by each worker: {done}"
        check_results(dest, reference, expected)
        print(f"dask example: a scheduler and two workers converted {len(expected):,} "
              f"files exactly, tasks run by each worker: {sorted(done.values())}")
    except BaseException:
        for name in sorted(os.listdir(logs)):
            with open(os.path.join(logs, name), errors="replace") as f:
                print(f"--- {name}\n{f.read()}", file=sys.stderr)
        raise
    finally:
        stop(processes)


def failure_run(python, tool, work):
    """Each failure is listed with the message the native tool gives for
    the same names, the others are converted, no temporary file stays and
    the status is 1."""
    source = os.path.join(work, "failing")
    dest = os.path.join(work, "failing-out")
    write(os.path.join(source, "good.qel"), b"ABhdABrk")
    write(os.path.join(source, "not qel.qel"), b"MThdABrk")
    # A file whose read fails: the process's own memory, at address 0.
    os.symlink("/proc/self/mem", os.path.join(source, "unreadable.qel"))
    # A file larger than the file-size limit that the run is given below.
    write(os.path.join(source, "big/large.qel"), b"ABhd" + bytes(64 * 1024))
    limit = 16 * 1024

    expected = []
    for path in ("unreadable.qel", "big/large.qel"):
        result = os.path.join(dest, path[:-4] + ".mid")
        os.makedirs(os.path.dirname(result), exist_ok=True)
        message, status = native(tool, os.path.join(source, path), result, limit=limit)
        assert status == 1 and not os.path.exists(result), message
        lines = [line.strip() for line in message.splitlines() if line.strip()]
        expected.append(f"{path}: {' '.join(lines)}")
    shutil.rmtree(dest)

    status, out, err = convert(python, source, dest, "--workers", "2", limit=limit)
    assert status == 1 and out[-1:] == ["2 converted, 0 skipped, 2 failed"], (status, out, err)
    listed = [line for line in err if line.endswith("!!")]
    assert sorted(listed) == sorted(expected), f"listed {listed}, the tool says {expected}"
    assert f"not qel.qel{WARNED}" in err, err
    assert files_under(dest) == {"good.mid", "not qel.mid"}, files_under(dest)
    print(f"dask example: failures listed with the tool's messages: {listed}")


def main():
    wheel, tool, work = sys.argv[1:4]
    tool = os.path.abspath(tool)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    work = os.path.realpath(work)
    venv.create(os.path.join(work, "venv"), system_site_packages=True, with_pip=True)
    python = os.path.join(work, "venv", "bin", "python")
    subprocess.run([python, "-m", "pip", "install", "-q", "--no-index",
                    "--disable-pip-version-check", wheel], check=True, timeout=SECONDS)

    check_names_as_the_page()
    source = os.path.join(work, "tree")
    expected = make_tree(source, 3000)
    reference = os.path.join(work, "native")
    make_references(tool, source, reference, expected)
    local_runs(python, source, work, reference, expected)
    scheduler_run(python, source, work, reference, expected)
    failure_run(python, tool, work)


if __name__ == "__main__":
    main()
