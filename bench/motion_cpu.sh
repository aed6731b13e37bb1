#!/usr/bin/env bash
# CPU share of an engine whose 50 windows glide and bounce off the screen borders without
# end, over 10 s, on a private Xvfb: once alone, once under openbox. Goal: at most 2 % of
# a core both times.
#   motion_cpu.sh [BUILD [BASELINE_BUILD]] [--runs N]
# With a baseline build the two engines take turns, run after run, and both medians print.
# When the build has the reply counter, a last run also counts the X11 replies the engine
# waits for per 20 ms frame.
set -euo pipefail
builds=()
runs=3
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    *) builds+=("$(cd "$1" && pwd)"); shift ;;
  esac
done
[ ${#builds[@]} -eq 0 ] && builds=("$(cd build && pwd)")
if [ -z "${MOTION_CPU_DISPLAY:-}" ]; then
  args=("${builds[@]}" --runs "$runs")
  MOTION_CPU_DISPLAY=1 exec xvfb-run -a -s "-noreset -screen 0 1280x1024x24" bash "$0" "${args[@]}"
fi
export QT_QPA_PLATFORM=xcb
# shellcheck source=../scripts/openbox.sh
source "$(dirname "$0")/../scripts/openbox.sh"
t=$(mktemp -d)
wm=""
trap '[ -n "$wm" ] && kill "$wm" 2>/dev/null; rm -rf "$t"' EXIT
mkdir "$t/app"
cat >"$t/app/main.vys" <<'VYS'
event.load
  window.main.pos(0, 0, 20, 20)
  for(&r, 0, 5)
    for(&c, 0, 10)
      &w = window.create(1, "", 1, 0, 0, 0, 0)
      window.&w.pos(40 + &c * 110, 40 + &r * 180, 40, 40)
      anim.&w.sensibility(1)
      anim.&w.friction(0)
      anim.&w.direction(&r * 71 + &c * 37 + 5)
      anim.&w.speed(3)
    for.next
  for.next
  doevent.finish(app.getparam(1))
event.end
event.hit:screenborder
  &bounces = &bounces + 1
event.end
event.finish
  disk.file.save(app.getparam(2), &bounces)
  app.close(0)
event.end
VYS
"${builds[0]}/tools/vyrc/vyrc" build "$t/app" -o "$t/app.vyr" >/dev/null
hz=$(getconf CLK_TCK)

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# One engine's CPU share (in hundredths of a per cent of a core) over 10 s, after 3 s of
# settling; fails when the windows did not bounce.
measure() {
  local engine=$1 preload=${2:-} pid a b
  rm -f "$t/bounces"
  if [ -n "$preload" ]; then
    LD_PRELOAD="$preload" XCB_REPLY_COUNT_OUT="$t/replies" "$engine" "$t/app.vyr" 15000 "$t/bounces" >/dev/null 2>&1 &
  else
    "$engine" "$t/app.vyr" 15000 "$t/bounces" >/dev/null 2>&1 &
  fi
  pid=$!
  sleep 3
  [ -n "$preload" ] && kill -USR2 "$pid"
  a=$(ticks "$pid")
  sleep 10
  b=$(ticks "$pid")
  [ -n "$preload" ] && kill -USR2 "$pid"
  wait "$pid" || true
  if [ "$(cat "$t/bounces" 2>/dev/null || echo 0)" -lt 50 ]; then
    echo "the windows did not glide (bounces: $(cat "$t/bounces" 2>/dev/null || echo none))" >&2
    return 1
  fi
  echo $(( (b - a) * 10000 / hz / 10 ))
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
percent() { awk -v v="$1" 'BEGIN {printf "%.2f", v / 100}'; }

# The X11 replies waited for per frame (500 frames in 10 s), from the counter's snapshots.
replies_per_frame() {
  local counter=$1/bench/libxcb_reply_count.so
  [ -f "$counter" ] || return 0
  rm -f "$t/replies"
  measure "$1/engine/OrrelObjects" "$counter" >/dev/null
  awk 'NR == 1 {a = $2} NR == 2 {b = $2} END {printf "%.1f", (b - a) / 500}' "$t/replies"
}

report() {
  local label=$1
  for k in "${!builds[@]}"; do : >"$t/cpu$k"; done
  for _ in $(seq "$runs"); do
    for k in "${!builds[@]}"; do measure "${builds[$k]}/engine/OrrelObjects" >>"$t/cpu$k"; done
  done
  for k in "${!builds[@]}"; do
    local name=engine
    [ "${#builds[@]}" -gt 1 ] && { [ "$k" -eq 0 ] && name="engine (this build)" || name="engine (baseline)"; }
    local m all r
    m=$(median <"$t/cpu$k")
    all=$(while read -r v; do percent "$v"; echo -n " "; done <"$t/cpu$k")
    r=$(replies_per_frame "${builds[$k]}")
    echo "50 gliding windows, $label: $name $(percent "$m")% of one core (runs: ${all% })${r:+, $r replies waited per frame}"
  done
}

report "no window manager"
start_openbox "$t"
report "openbox"
