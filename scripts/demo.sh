#!/usr/bin/env bash
# The demo: runs the language tour headless and prints what it collected.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
vyrc="$build/tools/vyrc/vyrc"
echo "== vyrc run examples/language/main.vys"
"$vyrc" run "$root/examples/language/main.vys" --dump-vars >"$build/demo-language.txt"
sed -n 's/^report=//p' "$build/demo-language.txt" | sed 's/\^\^/\n/g' | sed 's/^/  /'
