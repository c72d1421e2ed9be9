#!/usr/bin/env bash
# The drop helper under Wine, started as Explorer starts it: the program
# with the dropped files' bare Windows paths as its arguments, in a working
# folder that is not theirs.
#
#   drop_helper.sh <emulator> <qel2mid-drop.exe> <work dir>
#
# Names hold what a batch file cannot carry (space, &, ^, %, ; , =) and
# scripts outside any code page (Hangul, upper-case Cyrillic, an emoji).
# Each must become <name>.mid beside it with the right bytes; the tool's
# messages and the summary must follow; the status is 1 when any failed.
# Dropped over names that are taken, it must overwrite nothing.
set -euo pipefail
emulator=$1
helper=$2
work=$3
rm -rf "$work"
mkdir -p "$work/songs" "$work/elsewhere"
fail() {
    echo "FAIL: $*"
    exit 1
}
windows_path() {
    printf 'Z:%s' "${1//\//\\}"
}

# A Standard MIDI File with no A among its event bytes, so that its only
# tags are the chunks' own, and the same file tagged the Qel way.
python3 - "$work/song.mid" "$work/song.qel" <<'EOF'
import struct, sys
events = b''.join(bytes([0x10, 0x90, n, 0x50, 0x30, 0x80, n, 0]) for n in range(0x30, 0x40))
events += b'\x00\xff\x2f\x00'
midi = b'MThd' + struct.pack('>IHHH', 6, 0, 1, 96) + b'MTrk' + struct.pack('>I', len(events)) + events
open(sys.argv[1], 'wb').write(midi)
open(sys.argv[2], 'wb').write(b'ABhd' + midi[4:].replace(b'MTrk', b'ABrk'))
EOF

names=('a b' 'R&B' 'up^down' '100%' 'a;b,c=d' '노래' 'ПЕСНЯ' '🎵 song')
args=()
for name in "${names[@]}"; do
    cp "$work/song.qel" "$work/songs/$name.qel"
    args+=("$(windows_path "$work/songs/$name.qel")")
done
# An upper-case extension gives way as a lower-case one does.
cp "$work/song.qel" "$work/songs/ПЕСНЯ2.QEL"
args+=("$(windows_path "$work/songs/ПЕСНЯ2.QEL")")
# A name with no extension gets .mid added, though its folder's name holds
# a dot.
mkdir "$work/songs/take 1.5"
cp "$work/song.qel" "$work/songs/take 1.5/raw"
args+=("$(windows_path "$work/songs/take 1.5/raw")")
# A file that is no Qel file converts with the warning; a missing one fails.
printf 'RIFFsome bytes' >"$work/songs/not qel.qel"
args+=("$(windows_path "$work/songs/not qel.qel")" "$(windows_path "$work/songs/gone.qel")")

# As from a script: no console of its own, so it must not wait.
status=0
(cd "$work/elsewhere" && timeout 300 "$emulator" "$helper" "${args[@]}" \
    </dev/null >"$work/said.txt") || status=$?
said=$(tr -d '\r' <"$work/said.txt")
[[ $status == 1 ]] || fail "status $status with one file missing, not 1; it said: $said"
for name in "${names[@]}" ПЕСНЯ2 'take 1.5/raw'; do
    cmp "$work/song.mid" "$work/songs/$name.mid" ||
        fail "'$name.mid' is missing or wrong beside '$name'"
    grep -qF "$(windows_path "$work/songs/$name")" <<<"$said" ||
        fail "the messages do not name '$name'"
done
printf 'MThdsome bytes' | cmp - "$work/songs/not qel.mid" ||
    fail "'not qel.mid' is not the warned conversion"
[[ ! -e $work/songs/gone.mid ]] || fail "a missing source left gone.mid"
[[ -z $(ls -A "$work/elsewhere") ]] || fail "files were written in the working folder"
grep -qF ' This file is not QEL file.' <<<"$said" || fail "no header warning: $said"
grep -qF "$(windows_path "$work/songs/gone.qel") File not found!!" <<<"$said" ||
    fail "no not-found message: $said"
[[ $(grep -cF ' Complete!!!' <<<"$said") == 11 ]] || fail "not eleven completions: $said"
[[ $said == *$'\n\n11 converted, 1 with warnings, 1 failed' ]] ||
    fail "the summary is not the last line: $said"
[[ $said != *'Press Enter'* ]] || fail "it asked for Enter with no console of its own"
echo "ok: ${#names[@]} names, an upper-case extension, no extension, a warning and a failure"

# Never over a file: one naming rule (.qel, in any case, gives way to .mid;
# any other name gets .mid added), and a taken name, whether by a file that
# was there or by an earlier result of the same drop, gets the first free
# number, as browsers number their downloads.
taken=$work/taken
mkdir "$taken"
before=(song.mid song.txt x.qel x.txt old.qel old.mid y.QEL plain.mid)
for name in "${before[@]}"; do
    if [[ ${name,,} == *.qel ]]; then
        cp "$work/song.qel" "$taken/$name"
    else
        printf 'the user'"'"'s own %s' "$name" >"$taken/$name"
    fi
done
(cd "$taken" && sha256sum "${before[@]}") >"$work/before.sums"
dropped=(song.txt x.qel x.txt old.qel y.QEL plain.mid x.qel)
args=()
for name in "${dropped[@]}"; do
    args+=("$(windows_path "$taken/$name")")
done
status=0
(cd "$work/elsewhere" && timeout 300 "$emulator" "$helper" "${args[@]}" \
    </dev/null >"$work/said.txt") || status=$?
said=$(tr -d '\r' <"$work/said.txt")
[[ $status == 0 ]] || fail "status $status with every file converted; it said: $said"
(cd "$taken" && sha256sum --quiet -c "$work/before.sums") ||
    fail "a file that was there changed"
results=('song.txt.mid' 'x.mid' 'x.txt.mid' 'old (2).mid' 'y.mid' 'plain.mid.mid' 'x (2).mid')
there=("$taken"/*)
[[ ${#there[@]} == $((${#before[@]} + ${#results[@]})) ]] ||
    fail "not seven new files: $(ls "$taken")"
for k in "${!dropped[@]}"; do
    source=$taken/${dropped[k]}
    result=$taken/${results[k]}
    { printf 'MThd'; tail -c +5 "$source" | sed 's/ABrk/MTrk/g'; } | cmp - "$result" ||
        fail "'${results[k]}' is missing or is not '${dropped[k]}' converted"
    grep -qxF "$(windows_path "$source") -> $(windows_path "$result")" <<<"$said" ||
        fail "no line says that '${dropped[k]}' became '${results[k]}': $said"
done
[[ $said == *$'\n\n7 converted, 3 with warnings, 0 failed' ]] ||
    fail "the summary does not count seven files written: $said"
echo "ok: a drop over taken names overwrites nothing and numbers its results"

# Every file converted: status 0.
rm -f "$work/songs/a b.mid"
(cd "$work/elsewhere" && timeout 300 "$emulator" "$helper" \
    "$(windows_path "$work/songs/a b.qel")" </dev/null >/dev/null) ||
    fail "status $? when every file converted"
cmp "$work/song.mid" "$work/songs/a b.mid" || fail "'a b.mid' is wrong"
echo "ok: status 0 when every file converts"

# Started with no files, it says what it is for.
status=0
said=$(timeout 300 "$emulator" "$helper" </dev/null) || status=$?
[[ $status == 1 && $said == *'Drop Qel files on qel2mid-drop.exe'* ]] ||
    fail "with no files: status $status, said: $said"
echo "ok: no files"

# Alone on a console of its own, as in Explorer's window, it asks for Enter
# and ends once Enter comes; under Wine a terminal gives a program started
# directly a console of its own. Enter is pressed once a second until the
# helper ends, since Wine drops what was typed before its console was set
# up; the presses stop when the terminal closes.
if command -v script >/dev/null; then
    rm -f "$work/songs/a b.mid"
    status=0
    presses() {
        trap '' PIPE
        while sleep 1; do
            printf '\r' 2>/dev/null || break
        done
    }
    said=$(presses | timeout 300 script -qec \
        "$(printf '%q ' "$emulator" "$helper" "$(windows_path "$work/songs/a b.qel")")" \
        /dev/null) || status=$?
    [[ $status == 0 ]] || fail "on its own console: status $status, said: $said"
    [[ $said == *'Press Enter to close this window.'* ]] ||
        fail "on its own console it did not ask for Enter: $said"
    cmp "$work/song.mid" "$work/songs/a b.mid" || fail "'a b.mid' is wrong"
    echo "ok: asks for Enter on a console of its own"
else
    echo "the console check needs script (Debian package bsdutils)"
fi
