#!/usr/bin/env bash
# Saves a screenshot of each calculator into BUILD/screenshots/.
set -euo pipefail
build=${1:-build}
out="$build/screenshots"
mkdir -p "$out"
export QT_QPA_PLATFORM=xcb
shoot() {
  for name in tallypad sumdesk twinsum numbox; do
    exe="$build/calculators/$name/$name"
    [ -x "$exe" ] || continue
    "$exe" --screenshot "$out/$name.png" && echo "$out/$name.png"
  done
}
if [ -z "${DISPLAY:-}" ]; then
  export -f shoot
  export build out
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c shoot
else
  shoot
fi
