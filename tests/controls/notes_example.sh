#!/usr/bin/env bash
# The notes example end to end: packaged with vyrc and run by the engine, a note typed into
# its field with the real keyboard (XTest) and Enter, then the tree it saves on the way out
# must hold the file's notes and the new one, with no script error on the way.
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-noreset -screen 0 1024x768x24" bash "$0" "$@"
fi
vyrc=$(realpath "${VYRC:?}")
engine=$(realpath "${ENGINE:?}")
examples=$(realpath "${EXAMPLES:?}")
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
export TMPDIR="$t/tmp"
mkdir -p "$TMPDIR"
fail=0
"$vyrc" build "$examples/notes" -o "$t/notes.vyr" >/dev/null || { echo "FAIL: notes does not build"; exit 1; }
VYR_TRACE="$t/trace" timeout 30 "$engine" "$t/notes.vyr" 4000 "$t/saved.txt" >/dev/null 2>&1 &
pid=$!
# The field sits at (4, 4) of the window at (40, 40).
sleep 1.5
xdotool mousemove 60 55 click 1 sleep 0.3 type --delay 40 "Call Ada"
xdotool key Return
wait "$pid"
rc=$?
[ "$rc" -eq 0 ] || { echo "FAIL: the engine ended with $rc"; fail=1; }
if grep -q '^error ' "$t/trace"; then echo "FAIL: script errors:"; grep '^error ' "$t/trace" | head; fail=1; fi
# event, why it must have fired
while read -r event why; do
  grep -q "^event $event " "$t/trace" || { echo "FAIL: $event never fired ($why)"; fail=1; }
done <<'ROWS'
treeview:onchange:notes the script selects its welcome note
inputbox:change:notes typing into the field
keyboard:down:notes the field's keys are the window's
finish the demo's life ends
ROWS
saved=$(tr -d '\r' <"$t/saved.txt" 2>/dev/null)
expected=$(printf 'Groceries\n\tBread\n\tCoffee\nIdeas\n\tA tree of notes\n\t\tLoaded from a file\nReading\nWelcome\nCall Ada')
if [ "$saved" != "$expected" ]; then
  echo "FAIL: the saved tree is"; printf '%s\n' "$saved" | cat -A | head -20; fail=1
fi
exit "$fail"
