from typing import Tuple

ENDED_NOT_FOUND: int
ENDED_SAME_FILE: int
ENDED_NO_DESTINATION: int
ENDED_READ_FAILED: int
ENDED_WRITE_FAILED: int
ENDED_COMPLETE: int

def convert(data: bytes) -> Tuple[bytes, bool]: ...
def convert_file(source: bytes, dest: bytes) -> Tuple[int, bool, bytes]: ...
def main(*names: bytes) -> int: ...
