#!/usr/bin/env bash
# The demo: the language tour headless, then the engine on a packaged example with
# windows. Without a display it runs under Xvfb and leaves a screenshot.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
vyrc="$build/tools/vyrc/vyrc"
engine="$build/engine/OrrelObjects"

echo "== vyrc run examples/language/main.vys"
"$vyrc" run "$root/examples/language/main.vys" --dump-vars >"$build/demo-language.txt"
sed -n 's/^report=//p' "$build/demo-language.txt" | sed 's/\^\^/\n/g' | sed 's/^/  /'

echo "== vyrc build examples/toy -o $build/demo.vyr"
"$vyrc" build "$root/examples/toy" -o "$build/demo.vyr" --title "Orrel toy"
export QT_QPA_PLATFORM=xcb
# A bare shell (a container, CI) has no runtime folder; Qt wants a private one.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "== OrrelObjects demo.vyr (no display: under Xvfb, screenshot after 3 s)"
  rm -f "$build/demo.png"
  VYR_SCREENSHOT="$build/demo.png" VYR_SCREENSHOT_DELAY_MS=3000 \
    xvfb-run -a -s "-noreset -screen 0 1024x768x24" "$engine" "$build/demo.vyr" 5000
  if [ -s "$build/demo.png" ]; then
    echo "screenshot: $build/demo.png"
  else
    echo "no screenshot was written" >&2
    exit 1
  fi
else
  echo "== OrrelObjects demo.vyr (drag and throw the creature; a key or a double click ends it)"
  "$engine" "$build/demo.vyr"
fi
