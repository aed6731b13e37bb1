#!/usr/bin/env bash
# The web form example end to end: packaged with vyrc and run by the engine, which fills
# the page, has the page's own link call the script, and reads the page back. The run must
# reach "answered" (the answer the script wrote was read back from the page) without a
# single script error, and end by itself.
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-noreset -screen 0 1024x768x24" bash "$0" "$@"
fi
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
export TMPDIR="$t/tmp"
mkdir -p "$TMPDIR"
"${VYRC:?}" build "${EXAMPLES:?}/webform" -o "$t/webform.vyr" >/dev/null || { echo "FAIL: does not build"; exit 1; }
fail=0
# arguments, an event the run must fire, one it must not
for row in "4000 click|answered|browser:command:error" "1500 -|browser:documentcomplete|answered"; do
  IFS='|' read -r args must mustnot <<<"$row"
  rm -f "$t/trace"
  # shellcheck disable=SC2086
  VYR_TRACE="$t/trace" timeout 60 "${ENGINE:?}" "$t/webform.vyr" $args >/dev/null 2>&1
  rc=$?
  [ "$rc" -eq 0 ] || { echo "FAIL ($args): ended with $rc"; fail=1; }
  if grep -q '^error ' "$t/trace"; then echo "FAIL ($args): script errors:"; grep '^error ' "$t/trace" | head; fail=1; fi
  grep -q "^event $must " "$t/trace" || { echo "FAIL ($args): never fired $must"; fail=1; }
  if grep -q "^event $mustnot " "$t/trace"; then echo "FAIL ($args): fired $mustnot"; fail=1; fi
done
[ "$fail" -eq 0 ] && echo "webform: 2 passed, 0 failed"
exit "$fail"
