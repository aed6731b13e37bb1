#!/usr/bin/env bash
# Whole-process comparison of `vyrc run` against tclsh on equivalent scripts.
# Prints one ratio per script: our time divided by tclsh's (below 1.0: we are faster).
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
vyrc=$(realpath "$build/tools/vyrc/vyrc")
if ! command -v tclsh >/dev/null; then
  echo "tclsh not installed: comparison skipped"
  exit 0
fi
runs=${RUNS:-5}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
timeit() {
  for _ in $(seq "$runs"); do
    local s e
    s=$(date +%s%N); "$@" >/dev/null 2>&1; e=$(date +%s%N)
    echo $(( (e - s) / 1000 ))
  done | median
}
printf '%-10s %12s %12s %8s\n' script "vyrc (us)" "tclsh (us)" ratio
for name in for_loop calls while_if; do
  ours=$(timeit "$vyrc" run "$here/scripts/$name.vys" --max-ms 600000)
  tcl=$(timeit tclsh "$here/scripts/$name.tcl")
  ratio=$(awk -v a="$ours" -v b="$tcl" 'BEGIN {printf "%.2f", a / b}')
  printf '%-10s %12s %12s %8s\n' "$name" "$ours" "$tcl" "$ratio"
done
