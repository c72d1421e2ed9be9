"""Turns a Qel file into a Standard MIDI File, with the qel2mid tool's own core.

A Qel file is a Standard MIDI File whose chunk tags carry other letters:
its header chunk is tagged ``ABhd`` instead of ``MThd``, and each track
chunk ``ABrk`` instead of ``MTrk``.
"""
import os
from typing import NamedTuple, Union

from . import _qel2mid

__all__ = [
    "FileResult",
    "ReadError",
    "Result",
    "SameFileError",
    "WriteError",
    "convert",
    "convert_file",
]

#: A file name: a str, bytes, or any path-like object.
Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


class Result(NamedTuple):
    """A conversion in memory."""

    #: The Standard MIDI File.
    midi: bytes
    #: True when the source did not begin with ABhd; the tool then warns
    #: " This file is not QEL file." and converts all the same.
    warned: bool


class FileResult(NamedTuple):
    """A conversion from file to file."""

    #: True when the source did not begin with ABhd.
    warned: bool


class SameFileError(OSError):
    """The source and the destination are one file, pipe or FIFO."""


class ReadError(OSError):
    """Reading the source failed; the destination may be partly written."""


class WriteError(OSError):
    """Writing, flushing or closing the destination failed."""


_ERRORS = {
    _qel2mid.ENDED_NOT_FOUND: FileNotFoundError,
    _qel2mid.ENDED_SAME_FILE: SameFileError,
    _qel2mid.ENDED_NO_DESTINATION: OSError,
    _qel2mid.ENDED_READ_FAILED: ReadError,
    _qel2mid.ENDED_WRITE_FAILED: WriteError,
}


def convert(data: bytes) -> Result:
    """Converts a whole Qel file held in memory (any bytes-like object)."""
    # The limited API reads only buffers that cannot change under it; a
    # bytearray or a writable view is copied once.
    midi, warned = _qel2mid.convert(data if isinstance(data, bytes) else bytes(data))
    return Result(midi, warned)


def convert_file(source: Path, dest: Path) -> FileResult:
    """Converts the file source into dest, exactly as the qel2mid command does.

    The source is read once, front to back, in constant memory, so it may
    be of any size, or a pipe. The destination is created, or emptied and
    overwritten. Each failure raises with the command's own message as its
    text (leading line feed included): FileNotFoundError for a source that
    cannot be opened or is a folder, SameFileError, OSError for a
    destination that cannot be created, ReadError and WriteError. The
    error's ``warned`` says whether the header check had failed before.
    """
    names = (os.fsencode(source), os.fsencode(dest))
    ending, warned, message = _qel2mid.convert_file(*names)
    if ending != _qel2mid.ENDED_COMPLETE:
        error = _ERRORS[ending](os.fsdecode(message))
        error.warned = warned
        raise error
    return FileResult(warned)
