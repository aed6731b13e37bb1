#!/usr/bin/env bash
# Messages between two engine processes on one display (Xvfb when there is none):
# throughput of a text transfer of 1,000,000 characters (goal: under 2 s) and the latency
# of a numbers message to the receiver's event (goal: under 5 ms), measured as half the
# round trip of 500 pings answered from the receiver's event.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-noreset -screen 0 1280x1024x24" bash "$0" "$build"
fi
export QT_QPA_PLATFORM=xcb
t=$(mktemp -d)
trap 'rm -rf "$t"; kill $(jobs -p) 2>/dev/null || true' EXIT
mkdir "$t/recv" "$t/send"
cat >"$t/recv/main.vys" <<'VYS'
event.load
  window.main.title("Bench receiver")
  window.main.pos(0, 0, 20, 20)
event.end
event.extern:received:num
  &k = extern.receivednum(0)
  if(&k == 1)
    time.chrono.start()
  if.end
  if(&k == 2)
    if(&s == "")
      &s = extern.get.handle("Bench sender")
    if.end
    extern.sendnum(&s, 3, 0, 0, 0)
  if.end
event.end
event.extern:received
  &ms = time.chrono.stop()
  doevent.received-&ms(0)
  doevent.bye(100)
event.end
event.bye
  app.close(0)
event.end
VYS
cat >"$t/send/main.vys" <<'VYS'
event.load
  window.main.title("Bench sender")
  window.main.pos(40, 0, 20, 20)
  doevent.go(500)
event.end
event.go
  &h = extern.get.handle("Bench receiver")
  &pings = 0
  time.chrono.start()
  extern.sendnum(&h, 2, 0, 0, 0)
event.end
event.extern:received:num
  var.inc(pings)
  if(&pings < 500)
    extern.sendnum(&h, 2, 0, 0, 0)
  if.else
    &ms = time.chrono.stop()
    doevent.pings-&ms(0)
    doevent.burst(0)
  if.end
event.end
event.burst
  extern.sendnum(&h, 1, 0, 0, 0)
  time.chrono.start()
  extern.sendstart(&h)
  for(&i, 0, 1000000)
    extern.send(&h, 120)
  for.next
  extern.sendfinish(&h)
  extern.sendstart(&h)
  extern.send(&h, 101)
  extern.sendfinish(&h)
  &ms = time.chrono.stop()
  doevent.posted-&ms(0)
  doevent.bye(3000)
event.end
event.bye
  app.close(0)
event.end
VYS
"$build/tools/vyrc/vyrc" build "$t/recv" -o "$t/recv.vyr" >/dev/null
"$build/tools/vyrc/vyrc" build "$t/send" -o "$t/send.vyr" >/dev/null
engine="$build/engine/OrrelObjects"
VYR_TRACE="$t/recv.trace" timeout 60 "$engine" "$t/recv.vyr" >/dev/null 2>&1 &
until grep -q "^event load" "$t/recv.trace" 2>/dev/null; do sleep 0.01; done
VYR_TRACE="$t/send.trace" timeout 60 "$engine" "$t/send.vyr" >/dev/null 2>&1
wait
pings=$(sed -n 's/^event pings-\([0-9]*\) .*/\1/p' "$t/send.trace" | head -1)
posted=$(sed -n 's/^event posted-\([0-9]*\) .*/\1/p' "$t/send.trace" | head -1)
received=$(sed -n 's/^event received-\([0-9]*\) .*/\1/p' "$t/recv.trace" | head -1)
awk -v ms="$pings" 'BEGIN {printf "numbers message to the receiver'\''s event: %.3f ms (half of %d round trips in %d ms)\n", ms / 500 / 2, 500, ms}'
echo "1,000,000 characters: posted by the sender in ${posted} ms, handled by the receiver in ${received} ms"
awk -v ms="$received" 'BEGIN {if (ms > 0) printf "transfer throughput: %.0f characters a second\n", 1000000 / ms * 1000}'
