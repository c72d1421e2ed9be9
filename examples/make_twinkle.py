#!/usr/bin/env python3
"""Writes twinkle.qel, the opening phrase of "Twinkle, Twinkle, Little Star".

The tune is laid out as a format 1 Standard MIDI File with two tracks (a
tempo track and a piano melody), and its chunk tags are then written the
Qel way: "ABhd" for the header and "ABrk" for each track.

Run it from this folder: python3 make_twinkle.py
"""
import struct

TICKS = 480  # per quarter note


def var_len(n):
    """A MIDI variable-length quantity."""
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


def chunk(tag, data):
    return tag + struct.pack(">I", len(data)) + data


def meta(delta, kind, data):
    return var_len(delta) + bytes([0xFF, kind]) + var_len(len(data)) + data


tempo = (
    meta(0, 0x03, b"Twinkle")
    + meta(0, 0x51, (500000).to_bytes(3, "big"))  # 120 beats a minute
    + meta(0, 0x58, bytes([4, 2, 24, 8]))  # 4/4
    + meta(0, 0x2F, b"")
)

# C C G G A A G(half), F F E E D D C(half)
phrase = [60, 60, 67, 67, 69, 69, 67, 65, 65, 64, 64, 62, 62, 60]
lengths = [1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 2]
# Each note sounds for its length less 20 ticks; the note-on that follows
# carries the 20 ticks of rest in its delta.
events = bytearray()
events += meta(0, 0x03, b"Piano") + bytes([0x00, 0xC0, 0x00])
first = True
for note, beats in zip(phrase, lengths):
    events += var_len(0 if first else 20) + bytes([0x90, note, 0x50])
    events += var_len(beats * TICKS - 20) + bytes([0x80, note, 0x40])
    first = False
events += meta(0, 0x2F, b"")

header = struct.pack(">HHH", 1, 2, TICKS)
qel = chunk(b"ABhd", header) + chunk(b"ABrk", tempo) + chunk(b"ABrk", bytes(events))

with open("twinkle.qel", "wb") as out:
    out.write(qel)
