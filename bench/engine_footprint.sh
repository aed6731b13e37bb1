#!/usr/bin/env bash
# The engine's start-up time, idle CPU and memory with ten windows (under Xvfb when there
# is no display). Prints the three figures.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-noreset -screen 0 1280x1024x24" bash "$0" "$build"
fi
export QT_QPA_PLATFORM=xcb
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
mkdir "$t/app"
cat >"$t/app/main.vys" <<'VYS'
event.load
  for(&i, 0, 10)
    &w = window.create(1, idle, 1, 0, 0, 0, 0)
    window.&w.pos(&i * 60, 100, 50, 50)
  for.next
  doevent.finish(app.getparam(1))
event.end
event.finish
  app.close(0)
event.end
VYS
"$build/tools/vyrc/vyrc" build "$t/app" -o "$t/app.vyr" >/dev/null
engine="$build/engine/OrrelObjects"

# (a) process start to the first "load", median of 10 runs
times=()
for _ in $(seq 10); do
  rm -f "$t/trace"
  s=$(date +%s%N)
  VYR_TRACE="$t/trace" "$engine" "$t/app.vyr" 200 >/dev/null 2>&1 &
  pid=$!
  until grep -q "^event load" "$t/trace" 2>/dev/null; do sleep 0.002; done
  e=$(date +%s%N)
  wait $pid
  times+=($(( (e - s) / 1000000 )))
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 5p)
echo "start-up to first load: median ${median} ms (runs: ${times[*]})"

# (b) CPU of an idle engine with ten windows over 10 seconds, (c) its resident memory
"$engine" "$t/app.vyr" 14000 >/dev/null 2>&1 &
pid=$!
sleep 2
hz=$(getconf CLK_TCK)
read -r u1 s1 < <(awk '{print $14, $15}' /proc/$pid/stat)
sleep 10
read -r u2 s2 < <(awk '{print $14, $15}' /proc/$pid/stat)
rss=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
wait $pid
awk -v d=$(( (u2 + s2) - (u1 + s1) )) -v hz="$hz" \
  'BEGIN {printf "idle CPU with 10 windows: %.2f%% of one core over 10 s\n", 100 * d / hz / 10}'
echo "resident memory with 10 windows: $((rss / 1024)) MB"
