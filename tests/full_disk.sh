#!/usr/bin/env bash
# A full disk: the tool writes into a 64 KiB tmpfs that the destination
# outgrows, once with no file there and once over an existing one. Either
# way the run must say "<destination> Write error!!", end with status 1
# and leave no partial destination behind: the file it made is removed,
# the existing one emptied and kept. A file beside it stays.
# Mounting needs root; elsewhere the test is skipped (status 77).
#
#   full_disk.sh <qel2mid> <work dir>
set -euo pipefail
tool=$1
work=$2
fail() {
    echo "FAIL: $*"
    exit 1
}
rm -rf "$work"
mkdir -p "$work/disk"
if ! mount -t tmpfs -o size=64k qel2mid-full-disk "$work/disk" 2>/dev/null; then
    echo "skipped: mounting a tmpfs needs root and a system that allows it"
    exit 77
fi
trap 'umount "$work/disk"' EXIT
# Four times the disk, so that the copy meets the end of the room in the
# middle of a block.
python3 - "$work/big.qel" <<'PY'
import struct, sys
track = bytes(range(0x42, 0x80)) * 4500
qel = b'ABhd' + struct.pack('>IHHH', 6, 0, 1, 96) + b'ABrk' + struct.pack('>I', len(track)) + track
open(sys.argv[1], 'wb').write(qel)
PY
printf 'kept' >"$work/disk/beside.txt"
for before in nothing 'an existing file'; do
    dest=$work/disk/song.mid
    rm -f "$dest"
    if [[ $before != nothing ]]; then
        printf 'an older song' >"$dest"
    fi
    status=0
    said=$("$tool" "$work/big.qel" "$dest") || status=$?
    [[ $status == 1 ]] || fail "over $before: status $status, not 1"
    [[ $said == $'\n'"$dest Write error!!" ]] || fail "over $before it said: $said"
    if [[ $before == nothing ]]; then
        [[ ! -e $dest ]] || fail "over $before a partial destination was left"
    else
        [[ -f $dest && ! -s $dest ]] || fail "over $before the file is not there and empty"
    fi
    [[ $(cat "$work/disk/beside.txt") == kept ]] || fail "the file beside it changed"
    echo "ok: a full disk over $before leaves no partial destination"
done
