#!/usr/bin/env bash
# Every benchmark: the Google Benchmark binaries, then the whole-process comparisons.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
# Benchmarks with windows need an X server: a private Xvfb when there is no display.
xrun=()
[ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null && xrun=(xvfb-run -a -s "-noreset -screen 0 1280x1024x24")
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] && QT_QPA_PLATFORM=xcb "${xrun[@]}" "$b" --benchmark_min_time=0.2
done
bash "$here/vs_tcl.sh" "$build"
for s in "$here"/*_vs_*.sh; do
  [ "$s" = "$here/vs_tcl.sh" ] || bash "$s" "$build"
done
bash "$here/engine_footprint.sh" "$build"
bash "$here/motion_cpu.sh" "$build"
bash "$here/engine_messages.sh" "$build"
bash "$here/sound_footprint.sh" "$build"
