#!/usr/bin/env bash
# Converts a sparse source just past 4 GiB, with tags before, across and
# after the 4 GiB mark, into a pipe, and compares the stream with what it
# must be. Run on a 32-bit build, it shows that no size or offset on the
# way is 32 bits wide.
#
#   past_4_gib.sh <qel2mid> <work dir>
set -euo pipefail
tool=$(realpath "$1") work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work"

four_gib=$((1 << 32))
size=$((four_gib + 65536))
mark() { # file offset bytes
    printf '%s' "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
for f in source expected; do
    truncate -s "$size" "$f"
done
mark source 0 ABhd
mark expected 0 MThd
for at in $((four_gib - 1000)) $((four_gib - 2)) $((four_gib + 5000)); do
    mark source "$at" ABrk
    mark expected "$at" MTrk
done
# An unfinished tag at the very end stays as it is.
mark source $((size - 2)) AB
mark expected $((size - 2)) AB

# Standard output is the destination here, so the message goes to
# standard error and the stream holds the conversion alone.
set +e
"$tool" source /dev/stdout 2>message | cmp - expected
statuses=("${PIPESTATUS[@]}")
set -e
rm -f source expected
if [[ ${statuses[0]} -ne 0 || ${statuses[1]} -ne 0 ]]; then
    echo "FAIL: qel2mid exited ${statuses[0]}, cmp ${statuses[1]}"
    exit 1
fi
if [[ $(cat message) != $'\n Complete!!!' ]]; then
    echo "FAIL: the message on standard error is not the completion:"
    od -c message
    exit 1
fi
echo "ok: $size bytes converted"
