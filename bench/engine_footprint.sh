#!/usr/bin/env bash
# The engine's start-up time beside a bare Qt Widgets program's, and its idle CPU and
# memory with ten windows (under Xvfb when there is no display). Goals: start-up within
# 1.1 x of the bare program, under 30 MB resident.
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

# (a) process start to the first "load", beside the floor: a bare Qt Widgets program from
# its start to its one frameless window shown. The two take turns, 20 runs each; medians.
bare="$build/bench/bare_qt"
# Milliseconds from starting the command to a line starting with `pattern` in `fifo`, to a
# tenth. The program writes its lines into a FIFO that is read as they come, and the clock
# is bash's own: polling a file with a grep every 2 ms measured in steps of about 3 ms.
time_to() {
  local fifo=$1 pattern=$2 s e="" line pid
  shift 2
  rm -f "$fifo"
  mkfifo "$fifo"
  s=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 &
  pid=$!
  # Read to the end, so that the program never waits on a full FIFO.
  while IFS= read -r line; do
    [[ -z $e && $line == "$pattern"* ]] && e=$EPOCHREALTIME
  done <"$fifo"
  wait $pid
  [ -n "$e" ] || { echo "no '$pattern' line from $1" >&2; return 1; }
  awk -v s="$s" -v e="$e" 'BEGIN {printf "%.1f\n", (e - s) * 1000}'
}
times=()
bare_times=()
# Both programs are started straight from here (an `env` in between would cost the engine
# a process start of its own); the bare one does not read VYR_TRACE.
export VYR_TRACE="$t/trace"
for _ in $(seq 20); do
  times+=($(time_to "$t/trace" "event load" "$engine" "$t/app.vyr" 200))
  bare_times+=($(time_to "$t/shown" "shown" "$bare" "$t/shown"))
done
unset VYR_TRACE
median=$(printf '%s\n' "${times[@]}" | sort -g | sed -n 10p)
bare_median=$(printf '%s\n' "${bare_times[@]}" | sort -g | sed -n 10p)
echo "start-up to first load: median ${median} ms (runs: ${times[*]})"
echo "bare Qt Widgets program to its window shown: median ${bare_median} ms (runs: ${bare_times[*]})"
awk -v e="$median" -v b="$bare_median" \
  'BEGIN {printf "start-up against the bare program: %.2f x (goal: at most 1.10 x)\n", (b > 0 ? e / b : 0)}'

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
