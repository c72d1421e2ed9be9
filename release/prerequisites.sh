# shellcheck shell=bash
# Reads prerequisites.txt, the one list of the Debian packages that the
# builds need; sourced by release/build and .ci/run.

# prerequisites <file> [part...]: the "package check" pairs of the parts
# named (every part when none is), one a line, each package once.
prerequisites() {
    local file=$1
    shift
    awk -v wanted="$*" '
        BEGIN { n = split(wanted, w, " "); for (i = 1; i <= n; i++) want[w[i]] = 1 }
        /^[ \t]*(#|$)/ { next }
        {
            split($2, parts, ",")
            for (i in parts) {
                if ((n == 0 || parts[i] in want) && !seen[$1]++) { print $1, $3; break }
            }
        }' "$file"
}

# prerequisite_there <check>: whether the command, or the file (a * in it
# matching anything), is there.
prerequisite_there() {
    if [[ $1 == /* ]]; then
        compgen -G "$1" >/dev/null
    else
        command -v "$1" >/dev/null 2>&1
    fi
}
