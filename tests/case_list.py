#!/usr/bin/env python3
"""Reads the lists of cases under tests/ for the scripts and the build.

    case_list.py sources <dir>   writes each copy case's source to
                                 <dir>/<name>.qel
    case_list.py seeds <dir>     writes each copy case as a seed for the
                                 fuzzer: a byte that picks the copy's block
                                 size, then the source
    case_list.py titles          prints the song titles, each ended by a
                                 zero byte

The lists' format is described at the top of each list.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
QUOTED = re.compile(rb'"((?:[^"\\]|\\.)*)"')
ESCAPES = {b"n": b"\n", b"r": b"\r", b"\\": b"\\", b'"': b'"'}


def unquote(text):
    out = bytearray()
    k = 0
    while k < len(text):
        if text[k : k + 1] != b"\\":
            out += text[k : k + 1]
            k += 1
        elif text[k + 1 : k + 2] == b"x":
            out.append(int(text[k + 2 : k + 4], 16))
            k += 4
        else:
            out += ESCAPES[text[k + 1 : k + 2]]
            k += 2
    return bytes(out)


def entries(name):
    """Yields (name, [strings], rest) for each line that is not a comment."""
    with open(os.path.join(HERE, name), "rb") as f:
        for line in f.read().splitlines():
            if not line or line.startswith(b"#"):
                continue
            label, _, rest = line.partition(b": ")
            strings = [unquote(m.group(1)) for m in QUOTED.finditer(rest)]
            if not strings:
                sys.exit(f"{name}: cannot read the line: {line!r}")
            yield label.decode(), strings, rest


def file_name(label):
    return re.sub(r"[^A-Za-z0-9]+", "-", label).strip("-").lower()


def main():
    what = sys.argv[1]
    if what in ("sources", "seeds"):
        out = sys.argv[2]
        os.makedirs(out, exist_ok=True)
        for k, (label, strings, _) in enumerate(entries("copy_cases.txt")):
            if what == "sources":
                path, data = f"{file_name(label)}.qel", strings[0]
            else:
                # Block sizes from the smallest up, so that the seeds put
                # block ends at several offsets.
                path, data = file_name(label), bytes([k % 8]) + strings[0]
            with open(os.path.join(out, path), "wb") as f:
                f.write(data)
    elif what == "titles":
        for _, strings, _ in entries("song_titles.txt"):
            sys.stdout.buffer.write(strings[0] + b"\0")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
