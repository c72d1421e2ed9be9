"""Turns a Qel file into a Standard MIDI File, with the qel2mid tool's own core.

A Qel file is a Standard MIDI File whose chunk tags carry other letters:
its header chunk is tagged ``ABhd`` instead of ``MThd``, and each track
chunk ``ABrk`` instead of ``MTrk``.
"""
# The modules this one uses are held under private names, so that the
# package's namespace shows its own names alone.
import os as _os
import typing as _typing

from . import _qel2mid

if _typing.TYPE_CHECKING:
    from _typeshed import ReadableBuffer, StrOrBytesPath

__all__ = [
    "ConversionError",
    "DestinationError",
    "FileResult",
    "ReadError",
    "Result",
    "SameFileError",
    "SourceNotFoundError",
    "WriteError",
    "convert",
    "convert_file",
]

#: The version of qel2mid whose core this is.
__version__: str = _qel2mid.VERSION


class Result(_typing.NamedTuple):
    """A conversion in memory."""

    #: The Standard MIDI File.
    midi: bytes
    #: True when the source did not begin with ABhd; the tool then warns
    #: " This file is not QEL file." and converts all the same.
    warned: bool


class FileResult(_typing.NamedTuple):
    """A conversion from file to file."""

    #: True when the source did not begin with ABhd.
    warned: bool


class ConversionError(OSError):
    """A conversion from file to file that failed.

    Its text is the command's own message for the failure, leading line
    feed included, and ``errno`` the system's number for the call that
    failed (None when the tool's own check refused the run).
    """

    #: True when the header check had failed before, as when the command
    #: prints " This file is not QEL file." in front of its message.
    warned: bool = False


class SourceNotFoundError(ConversionError, FileNotFoundError):
    """The source cannot be opened, or is a folder."""


class SameFileError(ConversionError):
    """The source and the destination are one file, pipe or FIFO."""


class DestinationError(ConversionError):
    """The destination cannot be created."""


class ReadError(ConversionError):
    """Reading the source failed."""


class WriteError(ConversionError):
    """Writing, flushing or closing the destination failed."""


_ERRORS = {
    _qel2mid.ENDED_NOT_FOUND: SourceNotFoundError,
    _qel2mid.ENDED_SAME_FILE: SameFileError,
    _qel2mid.ENDED_NO_DESTINATION: DestinationError,
    _qel2mid.ENDED_READ_FAILED: ReadError,
    _qel2mid.ENDED_WRITE_FAILED: WriteError,
}


def convert(data: "ReadableBuffer") -> Result:
    """Converts a whole Qel file held in memory: bytes, a bytearray, a
    memoryview or any other object of the buffer protocol (anything else
    is a TypeError). Other threads run while it converts.
    """
    midi, warned = _qel2mid.convert(data)
    return Result(midi, warned)


def convert_file(source: "StrOrBytesPath", dest: "StrOrBytesPath") -> FileResult:
    """Converts the file source into dest, exactly as the qel2mid command does.

    The source is read once, front to back, in constant memory, so it may
    be of any size, or a pipe. The destination is created, or emptied and
    overwritten. Each failure raises a ConversionError whose text is the
    command's own message (leading line feed included): SourceNotFoundError
    (also a FileNotFoundError) for a source that cannot be opened or is a
    folder, SameFileError, DestinationError, ReadError and WriteError. The
    error's ``warned`` says whether the header check had failed before.
    A failed run leaves no partial song, as the command's does. Python's
    signal handlers run while it waits, and an exception that one raises,
    such as KeyboardInterrupt, stops the run at once in the same way.
    """
    names = (_os.fsencode(source), _os.fsencode(dest))
    ending, warned, message, number = _qel2mid.convert_file(*names)
    if ending != _qel2mid.ENDED_COMPLETE:
        error = _ERRORS[ending](_os.fsdecode(message))
        error.warned = warned
        # Set alone, errno leaves the text as the message: OSError prints
        # "[Errno N]" only when it has a strerror too.
        error.errno = number or None
        raise error
    return FileResult(warned)
