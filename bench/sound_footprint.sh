#!/usr/bin/env bash
# The sound family in whole engine processes (under Xvfb when there is no display, with
# whatever audio output the machine has; the silent one without a sound card):
#  (a) start-up to the end of "load" and resident memory of a script whose "load" makes a
#      first sound statement, beside the same script without it (the media engine is
#      loaded on first use, so only the first pays);
#  (b) CPU of 8 channels playing at once (goal: under 3% of a core);
#  (c) resident memory per loaded channel (goal: under 2 MB), from 0 and 32 channels.
# The latencies (play to first sample, end to stop) are bench_sound's.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-noreset -screen 0 1280x1024x24" bash "$0" "$build"
fi
export QT_QPA_PLATFORM=xcb
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
vyrc="$build/tools/vyrc/vyrc"
engine="$build/engine/OrrelObjects"
sox -n -r 44100 -c 1 -b 16 "$t/tone.wav" synth 10 sine 440 vol 0.5

# $1 folder, $2 the statements of "load"; the engine stays for app.getparam(1) ms.
make_app() {
  mkdir -p "$t/$1"
  cat >"$t/$1/main.vys" <<VYS
event.load
$2
  doevent.ready(0)
  doevent.finish(app.getparam(1))
event.end
event.finish
  app.close(0)
event.end
VYS
  "$vyrc" build "$t/$1" -o "$t/$1.vyr" >/dev/null
}
make_app plain '  &x = 1'
make_app first '  &x = sound.channel.isavailable()'
make_app eight "  for(&i, 0, 8)
    &c = sound.channel.create(\"$t/tone.wav\")
    sound.&c.repeat()
    sound.&c.play()
  for.next"
make_app none "  &x = sound.channel.isavailable()"
make_app many "  for(&i, 0, 32)
    &c = sound.channel.create(\"$t/tone.wav\")
  for.next"

# Median ms from process start to "ready" (after load's statements), and the RSS then.
startup() {
  local times=() rss=0
  for _ in $(seq 9); do
    rm -f "$t/trace"
    s=$(date +%s%N)
    VYR_TRACE="$t/trace" "$engine" "$t/$1.vyr" 1500 >/dev/null 2>&1 &
    pid=$!
    until grep -q "^event ready" "$t/trace" 2>/dev/null; do sleep 0.002; done
    e=$(date +%s%N)
    sleep 1
    rss=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
    wait $pid
    times+=($(( (e - s) / 1000000 )))
  done
  echo "$(printf '%s\n' "${times[@]}" | sort -n | sed -n 5p) ms, resident $((rss / 1024)) MB"
}
echo "start-up to the end of load, no sound statement: $(startup plain)"
echo "start-up to the end of load, first sound statement: $(startup first)"

rss_after() {  # $1 app, $2 seconds to settle
  "$engine" "$t/$1.vyr" $(( ($2 + 2) * 1000 )) >/dev/null 2>&1 &
  local pid=$!
  sleep "$2"
  awk '/VmRSS/ {print $2}' /proc/$pid/status
  wait $pid
}
"$engine" "$t/eight.vyr" 14000 >/dev/null 2>&1 &
pid=$!
sleep 2
hz=$(getconf CLK_TCK)
read -r u1 s1 < <(awk '{print $14, $15}' /proc/$pid/stat)
sleep 10
read -r u2 s2 < <(awk '{print $14, $15}' /proc/$pid/stat)
wait $pid
awk -v d=$(( (u2 + s2) - (u1 + s1) )) -v hz="$hz" \
  'BEGIN {printf "CPU of 8 channels playing: %.2f%% of one core over 10 s\n", 100 * d / hz / 10}'

base=$(rss_after none 3)
many=$(rss_after many 4)
awk -v a="$base" -v b="$many" 'BEGIN {printf "memory per loaded channel: %.2f MB (32 channels: %d MB over %d MB)\n", (b - a) / 32 / 1024, b / 1024, a / 1024}'
