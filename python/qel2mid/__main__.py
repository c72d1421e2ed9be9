"""python -m qel2mid <Qel_Source> <Mid_Dest>: the qel2mid command itself."""
import os
import sys

from . import _qel2mid


def main() -> int:
    # The names go to the tool's run as the bytes that the command line
    # held, which os.fsencode gives back whatever their encoding.
    return _qel2mid.main(*(os.fsencode(name) for name in sys.argv[1:]))


if __name__ == "__main__":
    sys.exit(main())
