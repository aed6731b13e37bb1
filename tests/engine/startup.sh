#!/usr/bin/env bash
# The engine as a process: start-up messages, the damaged-package restart, the work
# folder's end, counting running engines (also after one was killed), the registry across
# runs and engines, and the paths scripts are given. Observed through VYR_TRACE and files
# the scripts write.
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-noreset -screen 0 1024x768x24" bash "$0" "$@"
fi
vyrc=$(realpath "${VYRC:?}")
engine=$(realpath "${ENGINE:?}")
t=$(mktemp -d)
export TMPDIR="$t/tmp" VYR_MESSAGE_AUTOCLOSE_MS=150
mkdir -p "$TMPDIR"
# The engines' settings and counters stay out of the real user's folders.
export XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}"
export HOME="$t/home" XDG_CONFIG_HOME="$t/config" XDG_RUNTIME_DIR="$t/run"
mkdir -p -m 700 "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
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

  # An engine killed with -9 is no longer counted by the one that keeps running.
  cat >"$t/app/main.vys" <<'VYS'
event.load
  doevent.count(50)
event.end
event.count
  &n = app.countinstances()
  doevent.seen_&n(0)
  &all = system.vyrengine.countinstances()
  doevent.all_&all(0)
  doevent.after(0)
  if(&n == 2)
    &two = 1
  if.end
  if(&n == 1 && &two == 1)
    doevent.finish(100)
  if.end
  doevent.count(50)
event.end
event.after
  &z = 1
event.end
event.finish
  app.close(0)
event.end
VYS
  "$vyrc" build "$t/app" -o "$t/counter.vyr" >/dev/null
  # Started without "timeout": the kill must reach the engine itself.
  VYR_TRACE="$t/trace_a" "$engine" "$t/counter.vyr" >/dev/null 2>&1 &
  a=$!
  wait_for "$t/trace_a" "^event all_1 " 1
  alone_all=$(grep "^event all_" "$t/trace_a" | cut -d" " -f2 | sort -u | tr "\n" " ")
  VYR_TRACE="$t/trace_b" timeout 60 "$engine" "$t/counter.vyr" >/dev/null 2>&1 &
  b=$!
  wait_for "$t/trace_b" "^event seen_2 " 1
  ones_before_kill=$(grep -c "^event seen_1 " "$t/trace_b")
  kill -9 $a
  wait $b
  check "two engines of one package count two" 'grep -q "^event seen_2 " "$t/trace_b"'
  check "a package without a family id counts its engine once among all engines" \
    '[ "$alone_all" = "all_1 " ]'
  check "all engines: two, and one after the kill" \
    'grep -q "^event all_2 " "$t/trace_b" && grep -q "^event all_1 " "$t/trace_b"'
  check "after kill -9 of one, the other counts 1" \
    '[ "$ones_before_kill" = 0 ] && grep -q "^event seen_1 " "$t/trace_b" && grep -q "^ended" "$t/trace_b"'

  # Registry values survive the engine, and paths keep the case they have on disk.
  mkdir -p "$t/Mixed Case"
  cat >"$t/app/main.vys" <<'VYS'
event.load
  &what = app.getparam(1)
  &out = app.getparam(2)
  if(&what == "save")
    reg.save(opts, "Colour", "Sea Green = #2E8B57")
    reg.write.local_machine("Software\Vendor", "Path", "/opt/Tool")
  if.end
  &c = reg.load(opts, colour, none)
  &p = reg.read.local_machine(software\vendor, path, none)
  &f = app.filename()
  &a = path.app("Other.VYR")
  &r = path.rsc()
  &exists = disk.folder.exists(&r)
  &temp = path.temp()
  &line = &c "|" &p "|" &f "|" &a "|" &exists "|" &temp "|" &r
  disk.file.save(&out, &line)
  app.close(0)
event.end
VYS
  "$vyrc" build "$t/app" -o "$t/Mixed Case/Settings.VYR" >/dev/null
  run "$t/Mixed Case/Settings.VYR" save "$t/first.txt"
  run "$t/Mixed Case/Settings.VYR" load "$t/second.txt"
  IFS='|' read -r colour vendor given app_folder rsc_exists temp_folder rsc <"$t/first.txt"
  check "a value written is read back at once" '[ "$colour" = "Sea Green = #2E8B57" ] && [ "$vendor" = /opt/Tool ]'
  check "values survive a restart" '[ "$(cut -d"|" -f1-2 "$t/second.txt")" = "Sea Green = #2E8B57|/opt/Tool" ]'
  check "app.filename keeps its case" '[ "$given" = "$t/Mixed Case/Settings.VYR" ]'
  check "path.app keeps its case" '[ "$app_folder" = "$t/Mixed Case/Other.VYR" ]'
  check "path.rsc is the work folder under path.temp" \
    '[ "$temp_folder" = "$TMPDIR/dedazaziv/" ] && [ "${rsc#"$temp_folder"}" != "$rsc" ] && [ "${rsc: -1}" = / ] && [ "$rsc_exists" = 1 ]'
  check "the registry is in the configuration folder" '[ -f "$XDG_CONFIG_HOME/OrrelObjects/registry/current_user.ini" ] && [ -f "$XDG_CONFIG_HOME/OrrelObjects/registry/local_machine.ini" ]'

  # Two engines writing the same registry file at once lose nothing.
  cat >"$t/app/main.vys" <<'VYS'
event.load
  &who = app.getparam(1)
  &out = app.getparam(2)
  if(&who == "check")
    &found = 0
    for(&i, 0, 40)
      &va = reg.load.shared(race, a&i, x)
      &vb = reg.load.shared(race, b&i, x)
      if(&va == &i)
        var.inc(found)
      if.end
      if(&vb == &i)
        var.inc(found)
      if.end
    for.next
    disk.file.save(&out, &found)
  if.else
    for(&i, 0, 40)
      reg.save.shared(race, &who&i, &i)
    for.next
  if.end
  app.close(0)
event.end
VYS
  "$vyrc" build "$t/app" -o "$t/race.vyr" >/dev/null
  timeout 60 "$engine" "$t/race.vyr" a >/dev/null 2>&1 &
  a=$!
  timeout 60 "$engine" "$t/race.vyr" b >/dev/null 2>&1 &
  b=$!
  wait $a $b
  run "$t/race.vyr" check "$t/race.txt"
  check "two engines writing at once lose nothing" '[ "$(cat "$t/race.txt")" = 80 ]'
}
main
echo "$pass passed, $fail failed"
rm -rf "$t"
[ "$fail" -eq 0 ]
