#!/usr/bin/env bash
# Ctrl+C on Windows, under Wine, which turns a SIGINT into the console's
# CTRL_C_EVENT: the tool, waiting on a slow source (a FIFO that this script
# holds open) once it has written the header, must undo that partial
# destination (remove the file it made, empty an older file that was
# there) and end with STATUS_CONTROL_C_EXIT, which Wine hands on as its
# low byte, 58. Wine has no console event for SIGTERM or SIGHUP, nor a
# console window to close, so only Ctrl+C is tried here.
#
#   ctrl_c.sh <emulator> <qel2mid.exe> <work dir>
set -euo pipefail
emulator=$1
tool=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"
printf 'ABhd\0\0\0\6\0\0\0\1\0\140ABrk\0\0\0\4\0\377\57\0' >a.qel
for before in nothing 'an older file'; do
    rm -f fifo out.mid said.txt
    mkfifo fifo
    if [[ $before != nothing ]]; then
        printf 'an older song' >out.mid
    fi
    # A job of a script starts with SIGINT ignored; env gives it the
    # default action, as a terminal's job has it, so that Wine passes it on.
    env --default-signal=INT "$emulator" "$tool" fifo out.mid >said.txt &
    tool_pid=$!
    exec 3>fifo
    cat a.qel >&3
    for _ in $(seq 600); do
        [[ $(head -c 4 out.mid 2>/dev/null) == MThd ]] && break
        sleep 0.1
    done
    [[ $(head -c 4 out.mid 2>/dev/null) == MThd ]] || { echo "FAIL: the tool never started writing"; exit 1; }
    kill -INT "$tool_pid"
    status=0
    wait "$tool_pid" || status=$?
    exec 3>&-
    [[ $status == 58 ]] || { echo "FAIL: over $before, status $status after Ctrl+C, not 58"; exit 1; }
    if [[ $before == nothing ]]; then
        [[ ! -e out.mid ]] || { echo "FAIL: Ctrl+C left the partial destination"; exit 1; }
    else
        [[ -f out.mid && ! -s out.mid ]] || { echo "FAIL: Ctrl+C did not leave the older file there, empty"; exit 1; }
    fi
    [[ ! -s said.txt ]] || { echo "FAIL: it said: $(cat said.txt)"; exit 1; }
    echo "ok: Ctrl+C over $before undoes the partial destination and ends the run as interrupted"
done
