#!/usr/bin/env bash
# Runs the README's cmd loop for a folder under Wine, over the song titles
# of song_titles.txt, and checks that every file was converted.
#
#   cmd_loop.sh <runner> <qel2mid.exe> <work dir>
set -euo pipefail
runner=$(realpath "$1") tool=$(realpath "$2") work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"
cp "$tool" qel2mid.exe
mapfile -d '' titles < <(python3 "$(dirname "$(realpath "$0")")/case_list.py" titles)
for title in "${titles[@]}"; do
    printf 'ABhd\0\0\0\6\0\0\0\1\0\140ABrk\0\0\0\0' >"$title.qel"
done
# The README's loop, as a batch file doubles its percent signs.
printf '@echo off\r\nfor %%%%f in (*.qel) do qel2mid "%%%%f" "%%%%~nf.mid"\r\n' \
    >loop.cmd
"$runner" cmd /c loop.cmd >out.txt
printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\0' >expected
failures=0
for title in "${titles[@]}"; do
    if ! cmp -s expected "$title.mid"; then
        echo "FAIL: $title.qel was not converted"
        failures=$((failures + 1))
    fi
done
if [[ $(tr -d '\r' <out.txt) != $(printf '\n Complete!!!%.0s' "${titles[@]}") ]]; then
    echo "FAIL: the messages differ:"
    od -c out.txt
    failures=$((failures + 1))
fi
echo "${#titles[@]} files, $failures failing"
((failures == 0))
