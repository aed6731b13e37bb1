#!/usr/bin/env bash
# The example applications shipped in examples/, packaged with vyrc and run by the engine
# for a little while: they must run their events without a single script error.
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
# example, how long it lives (ms), an event its run must have fired
for row in "toy 5000 hit:screenborder" "windows 1500 window:timer"; do
  read -r name life event <<<"$row"
  "$vyrc" build "$examples/$name" -o "$t/$name.vyr" >/dev/null || { echo "FAIL: $name does not build"; fail=1; continue; }
  rm -f "$t/trace"
  VYR_TRACE="$t/trace" timeout 30 "$engine" "$t/$name.vyr" "$life" >/dev/null 2>&1
  rc=$?
  if [ "$rc" -ne 0 ]; then echo "FAIL: $name ended with $rc"; fail=1; fi
  if grep -q '^error ' "$t/trace"; then echo "FAIL: $name reported script errors:"; grep '^error ' "$t/trace" | head; fail=1; fi
  if ! grep -q "^event $event" "$t/trace"; then echo "FAIL: $name never fired $event"; fail=1; fi
done
exit "$fail"
