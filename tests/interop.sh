#!/usr/bin/env bash
# Round trip through real MIDI software:
#   csvmidi writes a MIDI file from a CSV fixture, midi_to_qel makes a Qel
#   file of it, qel2mid converts it back, and the result must equal the
#   original (with any ABrk in event data rewritten too) and read back in
#   midicsv as the same events.
#
#   interop.sh <qel2mid> <midi_to_qel> <fixture.csv | example.qel> <work dir>
#              [runner...]
#
# A runner such as wine64, with its arguments, runs both programs of a
# cross build.
#
# Exits 77, which CTest reports as skipped, when the midicsv tools are
# missing.
set -euo pipefail
tool=$1 to_qel=$2 input=$3 work=$4
runner=("${@:5}")
run() {
    # The console's line ends may be CR LF on Windows.
    "${runner[@]}" "$@" | tr -d '\r'
    return "${PIPESTATUS[0]}"
}

for t in csvmidi midicsv; do
    if ! command -v "$t" >/dev/null; then
        echo "skipped: $t is not installed (Debian package midicsv)"
        exit 77
    fi
done

rm -rf "$work"
mkdir -p "$work"
cd "$work"

fail() {
    echo "FAIL: $*"
    exit 1
}

case $input in
*.csv)
    csvmidi "$input" original.mid
    run "$to_qel" original.mid source.qel
    ;;
*.qel)
    # A shipped Qel file: convert it, and check that walking the result's
    # chunks gives the very same Qel file back.
    cp "$input" source.qel
    ;;
esac

set +e
out=$(run "$tool" source.qel converted.mid)
status=$?
set -e
[[ $status -eq 0 ]] || fail "qel2mid exited $status: $out"
[[ $out == $'\n Complete!!!' ]] || fail "qel2mid printed: $out"

case $input in
*.csv)
    # Event data may hold ABrk too; the tool rewrites it wherever it falls.
    perl -0777 -pe 's/ABrk/MTrk/g' original.mid >expected.mid
    cmp expected.mid converted.mid || fail "converted file differs"
    midicsv expected.mid expected.csv
    ;;
*.qel)
    run "$to_qel" converted.mid back.qel
    cmp source.qel back.qel || fail "chunks of the result differ"
    ;;
esac

midicsv converted.mid converted.csv || fail "midicsv cannot read the result"
grep -q 'End_of_file' converted.csv || fail "midicsv read no whole file"
if [[ -f expected.csv ]]; then
    cmp expected.csv converted.csv || fail "midicsv reads other events"
fi
grep -q 'Note_on_c' converted.csv || fail "no notes in the result"
echo "ok: $(grep -c Note_on_c converted.csv) notes in $(basename "$input")"
