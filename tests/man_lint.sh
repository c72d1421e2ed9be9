#!/usr/bin/env bash
# Renders the manual page and fails on any warning groff gives, or when a
# section that readers look for is missing.
#
#   man_lint.sh <page.1>
#
# Exits 77, which CTest reports as skipped, when groff is missing.
set -euo pipefail
page=$1
if ! command -v groff >/dev/null; then
    echo "skipped: groff is not installed (Debian package groff-base)"
    exit 77
fi
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
if [[ -n $warnings ]]; then
    echo "groff warns:"
    echo "$warnings"
    exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' EXAMPLES 'SEE ALSO'; do
    grep -q "^\.SH \"\?$section\"\?\$" "$page" || {
        echo "section $section is missing"
        exit 1
    }
done
echo "ok"
