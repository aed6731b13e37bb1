#!/usr/bin/env bash
# Engines as separate processes on a display of their own, without and then with a window
# manager: texts and numbers between two engines, a burst of a million characters, end
# task, and another program's window (xmessage) found, read, activated and closed.
set -uo pipefail
if [ -z "${EXTERN_DISPLAY_READY:-}" ]; then
  EXTERN_DISPLAY_READY=1 exec xvfb-run -a -s "-noreset -screen 0 1024x768x24" bash "$0" "$@"
fi
vyrc=$(realpath "${VYRC:?}")
engine=$(realpath "${ENGINE:?}")
t=$(mktemp -d)
export TMPDIR="$t/tmp" XDG_RUNTIME_DIR="$t/run" XDG_CONFIG_HOME="$t/config"
mkdir -p "$TMPDIR" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
pass=0 fail=0
check() { if eval "$2"; then pass=$((pass + 1)); else fail=$((fail + 1)); echo "FAIL [$mode]: $1"; sed 's/^/    /' "$t/out.txt" "$t/recv.trace" 2>/dev/null | head -30; fi; }
wait_for() {  # wait_for FILE PATTERN: up to 20 s
  for _ in $(seq 200); do grep -q -- "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
gone() { for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done; return 1; }

mkdir -p "$t/recv" "$t/send"
cat >"$t/recv/main.vys" <<'VYS'
event.load
  window.main.title("Pets receiver")
  window.main.pos(20, 20, 80, 60)
  doevent.ready(0)
event.end
event.extern:received
  &t = extern.received()
  &n = str.len(&t)
  doevent.got-&n-&t(0)
event.end
event.extern:received:num
  &a = extern.receivednum(0) "x" extern.receivednum(1) "x" extern.receivednum(3)
  doevent.num-&a(0)
event.end
event.terminate
  doevent.closing(0)
event.end
VYS
cat >"$t/send/main.vys" <<'VYS'
event.load
  window.main.pos(300, 300, 40, 40)
  &out = app.getparam(1)
  &nl = str.char(10)
  &h = extern.get.handle("Pets receiver")
  &x = extern.get.handle("Other program")
  &res[0] = "receiver=" &h
  &res[1] = "other=" &x
  &res[2] = "class=" extern.exists("Other program", "xmessage")
  &res[3] = "wrongclass=" extern.exists("Other program", "xterm")
  &res[4] = "module=" extern.get.windowmodulefilename(&x)
  &res[5] = "pos=" extern.get.pos(&x)
  doevent.look(300)
event.end
event.look
  // after this engine's own window has been shown and given the focus
  &res[6] = "activated=" extern.activate("Other program")
  doevent.talk(300)
event.end
event.talk
  &res[7] = "foreground=" extern.get.foregroundwindow()
  &res[8] = "visible=" extern.isvisible(&x)
  &res[9] = "title=" extern.get.titlefromhandle(&x)
  &res[10] = "enginemodule=" extern.get.windowmodulefilename(&h)
  extern.sendstart(&h)
  extern.send(&h, 104)
  extern.send(&h, 105)
  extern.sendfinish(&h)
  extern.sendnum(&h, 70000, 1, 2, 3)
  time.chrono.start()
  extern.sendstart(&h)
  for(&i, 0, 1000000)
    extern.send(&h, 120)
  for.next
  extern.sendfinish(&h)
  extern.sendstart(&h)
  extern.send(&h, 111)
  extern.send(&h, 107)
  extern.sendfinish(&h)
  &res[11] = "burst_ms=" time.chrono.stop()
  &res[12] = "closed=" extern.close("Other program")
  disk.file.save.array(&out, res, &nl)
  doevent.finish(200)
event.end
event.finish
  extern.endtask(&h)
  app.close(0)
event.end
VYS
"$vyrc" build "$t/recv" -o "$t/recv.vyr" >/dev/null
"$vyrc" build "$t/send" -o "$t/send.vyr" >/dev/null

scenario() {
  rm -f "$t/out.txt" "$t/recv.trace"
  VYR_TRACE="$t/recv.trace" timeout 60 "$engine" "$t/recv.vyr" >/dev/null 2>&1 &
  local recv=$!
  xmessage -title "Other program" "another program" >/dev/null 2>&1 &
  local other=$!
  wait_for "$t/recv.trace" "^event ready"
  sleep 0.5
  timeout 60 "$engine" "$t/send.vyr" "$t/out.txt" >/dev/null 2>&1
  wait_for "$t/recv.trace" "^ended"
  local h x
  h=$(sed -n 's/^receiver=//p' "$t/out.txt")
  x=$(sed -n 's/^other=//p' "$t/out.txt")
  check "the receiving engine is found by its title" '[ -n "$h" ] && [ "$h" != 0 ]'
  check "another program's window is found by its title" '[ -n "$x" ] && [ "$x" != 0 ]'
  check "its class is read" 'grep -qx "class=1" "$t/out.txt" && grep -qx "wrongclass=0" "$t/out.txt"'
  check "its module file name is read" 'grep -qx "module=$(readlink -f "$(command -v xmessage)")" "$t/out.txt"'
  check "its outer position is read" 'grep -Eq "^pos=-?[0-9]+\^\^-?[0-9]+\^\^[1-9][0-9]*\^\^[1-9][0-9]*$" "$t/out.txt"'
  check "it is activated" 'grep -qx "activated=1" "$t/out.txt" && grep -qx "foreground=$x" "$t/out.txt"'
  check "its title and visibility are read" 'grep -qx "title=Other program" "$t/out.txt" && grep -qx "visible=1" "$t/out.txt"'
  check "the engine's module is the engine" 'grep -qx "enginemodule=$engine" "$t/out.txt"'
  check "a text arrives" 'grep -q "^event got-2-hi " "$t/recv.trace"'
  check "numbers arrive as 16-bit values" 'grep -q "^event num-4464x1x3 " "$t/recv.trace"'
  check "a burst of a million characters is cut at the limit without an event" '! grep -q "^event got-65000" "$t/recv.trace" && ! grep -q "^event got-1000000" "$t/recv.trace"'
  check "the text after the burst arrives" 'grep -q "^event got-2-ok " "$t/recv.trace"'
  check "end task ends the receiver" 'grep -q "^ended" "$t/recv.trace" && gone $recv'
  check "end task skips the closing events" '! grep -q "^event closing" "$t/recv.trace" && ! grep -q "^event terminate" "$t/recv.trace"'
  check "the other program closes through its close protocol" 'grep -qx "closed=1" "$t/out.txt" && gone $other'
  sed -n 's/^burst_ms=/    burst of 1,000,000 characters posted in ms: /p' "$t/out.txt"
  kill $recv $other 2>/dev/null
  wait $recv $other 2>/dev/null
}

mode="no window manager"
scenario
mode="openbox"
# shellcheck source=../../scripts/openbox.sh
source "$(dirname "$0")/../../scripts/openbox.sh"
start_openbox "$t" || { echo "FAIL: openbox"; exit 1; }
scenario
kill $wm 2>/dev/null
wait $wm 2>/dev/null
echo "$pass passed, $fail failed"
rm -rf "$t"
[ "$fail" -eq 0 ]
