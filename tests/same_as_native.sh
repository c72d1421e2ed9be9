#!/usr/bin/env bash
# Runs a cross-built qel2mid and a native one side by side on the same
# inputs and faults, and fails unless both print the same messages (line
# ends aside), end with the same status and write the same bytes. The
# inputs are the copy's edge cases and the song titles from the lists in
# this folder, random bytes, and the files given.
#
#   same_as_native.sh <native qel2mid> <work dir> <runner> <qel2mid.exe>
#                     <input file>...
#
# With /usr/bin/env as the runner it compares two Linux builds, such as
# the glibc and the musl one, or the native tool and a package's command
# (the npm package's bin, python -m qel2mid).
set -euo pipefail
native=$(realpath "$1") work=$2 runner=$(realpath "$3") cross=$(realpath "$4")
shift 4
lists=$(dirname "$(realpath "$0")")
inputs=()
for f in "$@"; do
    inputs+=("$(realpath "$f")")
done

rm -rf "$work"
mkdir -p "$work/inputs"
cd "$work"

# Random inputs made mostly of the letters of the tags, so that tags,
# partial tags and broken runs fall everywhere, at lengths around the
# header's four bytes and far beyond.
python3 - inputs <<'PY'
import random, sys
rng = random.Random(20261230)
for n in range(60):
    length = rng.choice([0, 1, 3, 4, 5, 8, 100, 5000, 300000])
    head = b"ABhd" if rng.random() < 0.7 else b""
    body = bytes(rng.choice(b"ABrkhdMT\n\r\x1a\x00\xff") for _ in range(length))
    open(f"{sys.argv[1]}/random_{n}.qel", "wb").write(head + body)
PY
python3 "$lists/case_list.py" sources inputs
for f in "${inputs[@]}"; do
    cp "$f" inputs/
done

failures=0
# Runs one argument list in a fresh folder for each tool and compares.
# With stdin set to a file, each tool gets that file afresh as its standard
# input: the tool reads the descriptor itself, whose offset it moves.
check() {
    local name=$1
    shift
    local side out status
    for side in native cross; do
        rm -rf "$side"
        mkdir -p "$side/dir"
        cp -r inputs/* "$side/"
        if [[ -n ${stdin:-} ]]; then
            exec 4<"$stdin"
        else
            exec 4<&0
        fi
        set +e
        if [[ $side == native ]]; then
            out=$(cd "$side" && "$native" "$@" <&4)
        else
            out=$(cd "$side" && "$runner" "$cross" "$@" <&4 | tr -d '\r'; exit "${PIPESTATUS[0]}")
        fi
        status=$?
        exec 4<&-
        set -e
        printf '%s' "$out" >"$side.out"
        echo "$status" >"$side.status"
    done
    if ! cmp -s native.out cross.out || ! cmp -s native.status cross.status ||
        ! diff -r native cross >/dev/null; then
        echo "FAIL: $name: the two tools differ"
        diff <(cat native.out native.status) <(cat cross.out cross.status) || true
        diff -r native cross || true
        failures=$((failures + 1))
    fi
}

for f in inputs/*; do
    name=$(basename "$f")
    check "$name" "$name" out.mid
done
# The cases below run on the first file given, or on the last input.
if ((${#inputs[@]})); then
    name=$(basename "${inputs[0]}")
fi
check "no arguments"
check "one argument" "$name"
check "three arguments" "$name" out.mid extra
check "missing source" none.qel out.mid
check "directory as source" dir out.mid
check "destination folder missing" "$name" nowhere/out.mid
check "same path" "$name" "$name"
check "same file, other spelling" "./$name" "dir/../$name"
listed=(inputs/*)
cases=$((${#listed[@]} + 8))
# Song titles in many scripts, and a path past 260 characters: the same
# conversion, message and refusal from both tools.
deep=""
for part in a b c d e; do
    deep+=$(printf "$part%.0s" {1..60})/
done
mkdir -p "inputs/$deep"
mapfile -d '' titles < <(python3 "$lists/case_list.py" titles)
for title in "${titles[@]}"; do
    cp "inputs/$name" "inputs/$title.qel"
    check "converts $title" "$title.qel" "$title.mid"
    check "misses $title" "$title missing.qel" "$title.mid"
    check "refuses $title" "./$title.qel" "dir/../$title.qel"
    cases=$((cases + 3))
done
cp "inputs/$name" "inputs/${deep}long.qel"
check "path past 260 characters" "${deep}long.qel" "${deep}long.mid"
cases=$((cases + 1))
# Two Linux builds (the runner is env) also meet Linux's faults: each C
# library reports a full disk and a failed read in its own way.
if [[ $(basename "$runner") == env ]]; then
    check "full device" "$name" /dev/full
    check "unreadable source" /proc/self/mem out.mid
    check "null device twice" /dev/null /dev/null
    stdin=inputs/$name check "source named /dev/stdin" /dev/stdin out.mid
    cases=$((cases + 4))
fi

echo "$cases cases, $failures failing"
((failures == 0))
