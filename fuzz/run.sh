#!/usr/bin/env bash
# Runs every fuzz target for RUNS inputs. Each starts from its committed seeds (fuzz/seeds/<target>)
# and, for the binary formats, from seeds the build's seedgen writes with the engine's own
# package writer and codec; the script targets get the dictionary fuzz/script.dict.
# Prints per target: inputs run, edges covered at the start and at the end, artifacts written.
# Exits non-zero when a target failed (its artifact is kept in <build>/fuzz-artifacts/).
#
#   fuzz/run.sh [BUILD] [RUNS] [TARGET...]
#
# FUZZ_JOBS=N (default: half the cores, at most 8) runs N fuzzing processes per target over one
# shared corpus, RUNS/N inputs each; the end coverage is then read by replaying that corpus.
set -euo pipefail
build=${1:-build-fuzz}
runs=${2:-1000000}
shift $(( $# < 2 ? $# : 2 ))
only=("$@")
cores=$(nproc)
jobs=${FUZZ_JOBS:-$(( cores / 2 > 8 ? 8 : (cores / 2 < 1 ? 1 : cores / 2) ))}
(( jobs > runs )) && jobs=$runs
(( jobs < 1 )) && jobs=1
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seedgen="$build/fuzz/seedgen"
if [ ! -x "$seedgen" ]; then
  echo "fuzz/run.sh: $seedgen is missing; build it with 'make fuzz-build'" >&2
  exit 1
fi
"$seedgen" "$work/generated"
# Pictures are read by Qt's image code: their target and seeds exist where Qt was found.
if [ -x "$build/fuzz/picture_seeds" ]; then
  QT_QPA_PLATFORM=offscreen "$build/fuzz/picture_seeds" "$work/generated" 2>/dev/null
fi

dict_for() {
  case "$1" in
    fuzz_compile | fuzz_run_line | fuzz_line_plans) echo "$here/script.dict" ;;
  esac
}

# The coverage number ("cov: N") of the last line in $2 that matches $1.
cov_of() { grep -a -E "$1" "$2" | tail -1 | sed -n 's/.*cov: \([0-9][0-9]*\).*/\1/p'; }

mkdir -p "$build/fuzz-artifacts"
failed=()
summary=()
for f in "$build"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  if [ ${#only[@]} -gt 0 ] && [[ " ${only[*]} " != *" $name "* ]]; then continue; fi
  corpus="$work/corpus-$name"
  log="$work/$name.log"
  mkdir -p "$corpus"
  inputs=()
  [ -d "$here/seeds/$name" ] && inputs+=("$here/seeds/$name")
  # Running lines twice takes the same inputs as running them once.
  [ "$name" = fuzz_line_plans ] && inputs+=("$here/seeds/fuzz_run_line")
  [ -d "$work/generated/$name" ] && inputs+=("$work/generated/$name")
  opts=(-runs="$runs" -max_len=4096 -timeout=60 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$build/fuzz-artifacts/$name-")
  dict=$(dict_for "$name")
  [ -n "$dict" ] && opts+=(-dict="$dict")

  echo "== $name: $runs runs in $jobs process(es), seeds: ${inputs[*]:-none}${dict:+, dictionary: $dict}"
  status=0
  if (( jobs == 1 )); then
    "$f" "${opts[@]}" "$corpus" "${inputs[@]}" >"$log" 2>&1 || status=$?
    logs=("$log")
  else
    # Every process reads the seeds and the shared corpus, and picks up what the others add.
    logs=()
    pids=()
    per=$(( runs / jobs ))
    for ((j = 0; j < jobs; j++)); do
      n=$per
      (( j == 0 )) && n=$(( runs - per * (jobs - 1) ))
      jopts=("${opts[@]}")
      jopts[0]=-runs=$n
      "$f" "${jopts[@]}" -seed=$(( 1000 + j )) "$corpus" "${inputs[@]}" >"$log.$j" 2>&1 &
      pids+=($!)
      logs+=("$log.$j")
    done
    for p in "${pids[@]}"; do wait "$p" || status=$?; done
    # What the shared corpus and the seeds cover now (new inputs go to the corpus only): a
    # replay that runs nothing new.
    "$f" -runs=0 -max_len=4096 -rss_limit_mb=2048 "$corpus" "${inputs[@]}" >"$log.replay" 2>&1 || true
  fi

  executed=0
  for l in "${logs[@]}"; do
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$l" | tail -1)
    [ -n "$n" ] || n=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$l" | tail -1)
    executed=$(( executed + ${n:-0} ))
  done
  start=$(cov_of 'INITED' "${logs[0]}")
  if (( jobs == 1 )); then
    end=$(cov_of 'DONE +cov:|(NEW|REDUCE|pulse|INITED) +cov:' "$log")
  else
    end=$(cov_of 'INITED|DONE +cov:' "$log.replay")
  fi
  written=$(cat "${logs[@]}" | sed -n "s/.*Test unit written to \(.*\)$/\1/p")
  # An input slower than 10 s is kept too, but it is no failure: the limit for that is -timeout.
  artifacts=$(grep -v -- '-slow-unit-' <<<"$written" | tr '\n' ' ' | sed 's/ $//' || true)
  slow=$(grep -c -- '-slow-unit-' <<<"$written" || true)
  echo "   inputs run: ${executed:-?}; edges covered at start: ${start:-?}, at end: ${end:-?}"
  if [ -n "$artifacts" ]; then echo "   artifact: $artifacts"; fi
  if [ "${slow:-0}" -gt 0 ]; then echo "   inputs slower than 10 s (kept beside the artifacts): $slow"; fi
  if [ "$status" -ne 0 ]; then
    echo "   FAILED (exit $status); the fuzzer's last words:"
    for l in "${logs[@]}"; do
      grep -q -a -E 'ERROR|Test unit written' "$l" || continue
      grep -a -v -E '^#[0-9]+' "$l" | tail -25 | sed 's/^/   | /'
    done
    failed+=("$name")
  fi
  summary+=("$(printf '%-14s runs %-9s cov %5s -> %-5s %s' "$name" "${executed:-?}" "${start:-?}" "${end:-?}" \
    "${artifacts:+artifact $artifacts}")")
  rm -rf "$corpus"
done

echo "== summary (cov: edges covered at start -> end)"
printf '   %s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "== failed: ${failed[*]}"
  exit 1
fi
