from typing import Tuple

from _typeshed import ReadableBuffer

VERSION: str
ENDED_NOT_FOUND: int
ENDED_SAME_FILE: int
ENDED_NO_DESTINATION: int
ENDED_READ_FAILED: int
ENDED_WRITE_FAILED: int
ENDED_COMPLETE: int

def convert(data: ReadableBuffer) -> Tuple[bytes, bool]: ...
def convert_file(source: bytes, dest: bytes) -> Tuple[int, bool, bytes, int]: ...
def main(*names: bytes) -> int: ...
