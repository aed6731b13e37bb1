#!/usr/bin/env bash
# Saves a screenshot of each calculator into BUILD/screenshots/.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-noreset -screen 0 1280x1024x24" bash "$0" "$build"
fi
export QT_QPA_PLATFORM=xcb
out="$build/screenshots"
mkdir -p "$out"
for name in tallypad sumdesk twinsum numbox; do
  exe="$build/calculators/$name/$name"
  [ -x "$exe" ] || continue
  "$exe" --screenshot "$out/$name.png" && echo "$out/$name.png"
done
