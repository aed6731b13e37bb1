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
runs=${RUNS:-9}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
timeit() {
  for _ in $(seq "$runs"); do
    local s e
    s=$(date +%s%N); "$@" >/dev/null 2>&1; e=$(date +%s%N)
    echo $(( (e - s) / 1000 ))
  done | median
}
# Each script against the Tcl most people would write (incr, if/else) and, where the
# first comparison was made, the older form with set and expr.
printf '%-14s %-22s %12s %12s %8s\n' script tcl "vyrc (us)" "tclsh (us)" ratio
compare() {
  local vys=$1 tcl=$2 ours theirs
  ours=$(timeit "$vyrc" run "$here/scripts/$vys.vys" --max-ms 600000)
  theirs=$(timeit tclsh "$here/scripts/$tcl.tcl")
  printf '%-14s %-22s %12s %12s %8s\n' "$vys" "$tcl" "$ours" "$theirs" \
    "$(awk -v a="$ours" -v b="$theirs" 'BEGIN {printf "%.2f", a / b}')"
}
compare for_loop for_loop_idiomatic
compare calls calls_idiomatic
compare while_if_else while_if_idiomatic
compare for_loop for_loop
compare calls calls
compare while_if while_if
