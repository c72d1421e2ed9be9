#!/usr/bin/env bash
# The package as its users' tools see it: publint finds nothing, and
# @arethetypeswrong/cli finds no problem for Node.js's ESM resolution and
# for bundlers (the package is ESM only, so CommonJS's require is left
# aside).
#
#   lint.sh <staged package>
set -euo pipefail
package=$1
npx --no-install publint --strict "$package"
npx --no-install attw --pack "$package" --profile esm-only
