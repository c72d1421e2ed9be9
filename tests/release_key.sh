#!/usr/bin/env bash
# The project's release key, as users are told to check a download with:
#
#   release_key.sh readme           README prints release/minisign.pub's key
#   release_key.sh check <work>     release/check verifies with that key
#
# A signature by the release key is verified with release/minisign.pub
# whatever other key release/check is given, so one that names the
# release key but was made by another key is refused; a signature by any
# other key needs its public key given, and is refused without it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
key=$(sed -n 2p "$root/release/minisign.pub")

if [[ $1 == readme ]]; then
    printed=$(sed -n 's/^minisign -Vm SHA256SUMS -P \(.*\)$/\1/p' "$root/README.md")
    [[ $printed == "$key" ]] ||
        { echo "README prints the key '$printed', release/minisign.pub holds '$key'"; exit 1; }
    echo "README prints release/minisign.pub's key"
    exit 0
fi

rm -rf "$2"
mkdir -p "$2/dist"
work=$(cd "$2" && pwd)
dist=$work/dist
echo "a release file" >"$dist/qel2mid.txt"
(cd "$dist" && sha256sum -- *) >"$work/SHA256SUMS"
mv "$work/SHA256SUMS" "$dist/SHA256SUMS"
command -v minisign >/dev/null || { echo "minisign is missing: skipped"; exit 77; }
minisign -G -W -p "$work/other.pub" -s "$work/other.key" >/dev/null
minisign -S -s "$work/other.key" -m "$dist/SHA256SUMS" >/dev/null

# check_sums <expected status> <expected words> [variable=value...]
check_sums() {
    local status=0 said
    said=$(env "${@:3}" bash "$root/release/check" "$dist" "$work/check" sums 2>&1) || status=$?
    if [[ $said == *" is missing (Debian package "* ]]; then
        echo "release/check lacks a tool: skipped ($said)"
        exit 77
    fi
    [[ $status == "$1" && $said == *"$2"* ]] ||
        { echo "release/check ${*:3} gave status $status, not $1 with '$2': $said"; exit 1; }
}
check_sums 0 "verifies SHA256SUMS with the key given" \
    QEL2MID_MINISIGN_PUBLIC_KEY="$work/other.pub"
check_sums 1 "not the release key" -u QEL2MID_MINISIGN_PUBLIC_KEY
echo "a signature by another key is verified with the key given, refused without one"

# The other key's signature, with the release key's ID in place of its own.
python3 - "$dist/SHA256SUMS.minisig" "$key" <<'PY'
import base64, sys
lines = open(sys.argv[1]).read().split('\n')
signature = bytearray(base64.b64decode(lines[1]))
signature[2:10] = base64.b64decode(sys.argv[2])[2:10]
lines[1] = base64.b64encode(bytes(signature)).decode()
open(sys.argv[1], 'w').write('\n'.join(lines))
PY
check_sums 1 "does not verify SHA256SUMS with the release key" \
    QEL2MID_MINISIGN_PUBLIC_KEY="$work/other.pub"
echo "a signature that names the release key is verified with release/minisign.pub alone"
