#!/usr/bin/env python3
"""Runs a command with one end of a socketpair as its standard input or
output, as Node.js's child_process.spawn and Python's socketpairs hand a
child its streams, and carries the bytes between that socket and this
script's own standard stream.

    socket_stdio.py in|out command [argument...]

Ends with the command's status, or 128 plus the signal that ended it.
"""
import socket
import subprocess
import sys


def main():
    which, command = sys.argv[1], sys.argv[2:]
    ours, theirs = socket.socketpair()
    stream = {'stdin': theirs} if which == 'in' else {'stdout': theirs}
    child = subprocess.Popen(command, **stream)
    theirs.close()
    if which == 'in':
        ours.sendall(sys.stdin.buffer.read())
        ours.shutdown(socket.SHUT_WR)
    else:
        while True:
            chunk = ours.recv(65536)
            if not chunk:
                break
            sys.stdout.buffer.write(chunk)
        sys.stdout.flush()
    status = child.wait()
    ours.close()
    return status if status >= 0 else 128 - status


if __name__ == '__main__':
    sys.exit(main())
