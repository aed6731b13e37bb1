#!/usr/bin/env bash
# Every benchmark: the Google Benchmark binaries, then the whole-process comparisons.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] && "$b" --benchmark_min_time=0.2
done
bash "$here/vs_tcl.sh" "$build"
for s in "$here"/*_vs_*.sh; do
  [ "$s" = "$here/vs_tcl.sh" ] || bash "$s" "$build"
done
