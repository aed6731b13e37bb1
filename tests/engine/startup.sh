#!/usr/bin/env bash
# The engine as a process: start-up messages, the damaged-package restart, the work
# folder's end, and counting running engines. Observed through VYR_TRACE.
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi
vyrc=$(realpath "${VYRC:?}")
engine=$(realpath "${ENGINE:?}")
t=$(mktemp -d)
export TMPDIR="$t/tmp" VYR_MESSAGE_AUTOCLOSE_MS=150
mkdir -p "$TMPDIR"
pass=0 fail=0
check() { if eval "$2"; then pass=$((pass + 1)); else fail=$((fail + 1)); echo "FAIL: $1"; sed 's/^/    trace: /' "$t/trace" 2>/dev/null | head -20; fi; }
run() { rm -f "$t/trace"; VYR_TRACE="$t/trace" timeout 30 "$engine" "$@" >/dev/null 2>&1; }
wait_for() {  # wait_for FILE PATTERN COUNT
  for _ in $(seq 100); do
    [ "$(grep -c -- "$2" "$1" 2>/dev/null)" -ge "$3" ] && return 0
    sleep 0.1
  done
  return 1
}
main() {
  run
  check "no argument looks for the engine's name plus .vyr" \
    'grep -qx "message Cannot find $engine.vyr##Engine version 304" "$t/trace"'
  run notes.txt
  check "not a package" 'grep -qx "message Cannot read this file : notes.txt" "$t/trace"'
  run "$t/missing.vyr"
  check "missing package" 'grep -qx "message Cannot find $t/missing.vyr##Engine version 304" "$t/trace"'

  # A package whose file count is not a number restarts the engine exactly once.
  printf 'O%0304d' 0 | tr 0 x >"$t/damaged.vyr"
  run "$t/damaged.vyr"
  wait_for "$t/trace" "startup failed" 2
  sleep 0.5
  check "damaged package restarts once" '[ "$(grep -c "^restart" "$t/trace")" = 1 ] && [ "$(grep -c "startup failed" "$t/trace")" = 2 ]'

  mkdir -p "$t/app"
  cat >"$t/app/main.vys" <<'VYS'
event.load
  &keep = app.getparam(1)
  doevent.count(300)
  doevent.finish(1200)
event.end
event.count
  &n = app.countinstances()
  // an unhandled name shows in the trace when the queue is walked, which "after" makes happen
  doevent.seen_&n(0)
  doevent.after(0)
event.end
event.after
  &z = 1
event.end
event.finish
  app.close(&keep)
event.end
event.terminate
  &bye = 1
event.end
VYS
  "$vyrc" build "$t/app" -o "$t/app.vyr" >/dev/null
  run "$t/app.vyr" 0
  check "engine ends by itself" 'grep -q "^ended" "$t/trace"'
  check "the work folder is gone after the end" '[ -z "$(ls -A "$TMPDIR/dedazaziv" 2>/dev/null)" ]'
  check "a single engine counts itself" 'grep -q "^event seen_1 " "$t/trace"'
  run "$t/app.vyr" 1
  check "app.close(1) keeps the work folder" '[ -n "$(ls -A "$TMPDIR/dedazaziv" 2>/dev/null)" ] && [ -e "$(ls -d "$TMPDIR"/dedazaziv/*/ | head -1)identity.wexe" ]'
  rm -rf "$TMPDIR/dedazaziv"

  # Two engines of one package at once count each other.
  rm -f "$t/trace"
  VYR_TRACE="$t/trace" timeout 30 "$engine" "$t/app.vyr" 0 >/dev/null 2>&1 &
  a=$!
  VYR_TRACE="$t/trace" timeout 30 "$engine" "$t/app.vyr" 0 >/dev/null 2>&1 &
  b=$!
  wait $a $b
  check "two engines count two" 'grep -q "^event seen_2 " "$t/trace"'

  # A script that errors in every event neither crashes nor hangs the engine.
  cat >"$t/app/main.vys" <<'VYS'
event.load
  nosuch(1)
  doevent.tick(10)
  doevent.finish(500)
event.end
event.tick
  &x = &y[-5]
  doevent.tick(10)
event.end
event.finish
  app.close(0)
event.end
VYS
  "$vyrc" build "$t/app" -o "$t/bad.vyr" >/dev/null
  run "$t/bad.vyr"
  check "errors in every event: engine ends normally" '[ $? -eq 0 ] && grep -q "^ended" "$t/trace" && grep -q "^error " "$t/trace"'
}
main
echo "$pass passed, $fail failed"
rm -rf "$t"
[ "$fail" -eq 0 ]
