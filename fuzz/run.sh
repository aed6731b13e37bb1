#!/usr/bin/env bash
# Runs every fuzz target for RUNS inputs, starting from its seed folder when it has one.
set -euo pipefail
build=${1:-build-fuzz}
runs=${2:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
for f in "$build"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus=$(mktemp -d)
  seeds=()
  [ -d "$here/seeds/$name" ] && seeds=("$here/seeds/$name")
  echo "== $name: $runs runs"
  mkdir -p "$build/fuzz-artifacts"
  "$f" -runs="$runs" -max_len=4096 -timeout=60 -artifact_prefix="$build/fuzz-artifacts/" -rss_limit_mb=2048 -print_final_stats=1 "$corpus" "${seeds[@]}" 2>&1 | tail -4
  rm -rf "$corpus"
done
