#!/usr/bin/env bash
# Runs the reference's runnable examples and compares their results. A runnable example
# is a ```vys block followed (blank lines allowed) by a ```text block; the script runs
# headless (`vyrc run --dump-vars`, in an empty folder of its own), and every line of the
# text block must be a line of what it prints: "name=value" lines of the variables, or
# "error: ..." lines that must be part of an error line on standard error. Without an
# "error:" line in the text block, the script must report no error. A ```vys block without
# a text block is shown only (windows, devices, the network); every example must pass
# `vyrc check`.
set -uo pipefail
docs=$(cd "${1:?docs/reference folder}" && pwd)
vyrc=$(realpath "${VYRC:?path to vyrc}")
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT

# Splits a page into $t/ex/N.vys and $t/ex/N.want (each runnable example), N counting on.
extract() {
  awk -v out="$t/ex" -v page="$(basename "$1")" '
    function flush() { if (script != "") { n++; f = out "/" page "-" sprintf("%03d", n); printf "%s", script > (f ".vys"); printf "%s", want > (f ".want"); close(f ".vys"); close(f ".want") } script = ""; want = "" }
    /^```vys[[:space:]]*$/ { code = 1; pending = ""; next }
    /^```text[[:space:]]*$/ { if (pending != "") { text = 1; script = pending; want = "" } pending = ""; next }
    /^```/ { if (code) { code = 0; pending = body; body = ""; next } if (text) { text = 0; flush(); next } pending = ""; next }
    code { body = body $0 "\n"; next }
    text { want = want $0 "\n"; next }
    /^[[:space:]]*$/ { next }
    { pending = "" }
  ' "$1"
}

mkdir -p "$t/ex"
for page in "$docs"/*.md; do extract "$page"; done
count=$(find "$t/ex" -name '*.vys' | wc -l)

pass=0 fail=0
for script in "$t"/ex/*.vys; do
  [ -e "$script" ] || continue
  name=$(basename "$script" .vys)
  rm -rf "$t/work" && mkdir "$t/work"
  (cd "$t/work" && "$vyrc" run "$script" --dump-vars --max-ms 3000 >"$t/out" 2>"$t/err")
  ok=1 why=""
  while IFS= read -r want; do
    [ -z "$want" ] && continue
    if [[ $want == error:* ]]; then
      grep -Fq -- "${want#error: }" <(grep '^error: ' "$t/err") || { ok=0; why+="no error [$want]; "; }
    else
      grep -Fxq -- "$want" "$t/out" || { ok=0; why+="no line [$want]; "; }
    fi
  done <"${script%.vys}.want"
  if ! grep -q '^error:' "${script%.vys}.want" && grep -q '^error: ' "$t/err"; then
    ok=0 why+="unexpected $(grep -m1 '^error: ' "$t/err"); "
  fi
  if [ $ok = 1 ]; then
    pass=$((pass + 1))
  else
    fail=$((fail + 1))
    echo "FAIL $name: $why"
    sed 's/^/    script: /' "$script"
    sed 's/^/    out: /' "$t/out" | head -20
    sed 's/^/    err: /' "$t/err" | head -10
  fi
done

# Every example, also those only shown (windows, devices, the network), passes vyrc check:
# no unbalanced block, unknown family word or member, or call of a missing function.
mkdir -p "$t/all"
for page in "$docs"/*.md; do
  awk -v out="$t/all" -v page="$(basename "$page")" '
    /^```vys[[:space:]]*$/ { code = 1; n++; f = out "/" page "-" sprintf("%03d", n) ".vys"; printf "" > f; next }
    /^```/ { if (code) { close(f) } code = 0; next }
    code { print > f }
  ' "$page"
done
for script in "$t"/all/*.vys; do
  [ -e "$script" ] || continue
  "$vyrc" check "$script" >"$t/out" 2>&1
  if [ $? -eq 0 ] && ! grep -v ': note: ' "$t/out" | grep . >/dev/null; then
    pass=$((pass + 1))
  else
    fail=$((fail + 1))
    echo "FAIL $(basename "$script") does not pass vyrc check:"
    sed 's/^/    /' "$t/out" | head -10
  fi
done

# The pages that work headless must keep runnable examples.
for page in language str num var time disk vyr; do
  n=$(find "$t/ex" -name "$page.md-*.vys" | wc -l)
  if [ "$n" -ge 2 ]; then pass=$((pass + 1)); else fail=$((fail + 1)); echo "FAIL $page.md has $n runnable examples"; fi
done

echo "$count examples; $pass passed, $fail failed"
[ "$fail" -eq 0 ]
