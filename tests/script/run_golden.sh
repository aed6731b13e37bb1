#!/usr/bin/env bash
# Runs every .vys script test below a folder through `vyrc run` and checks the
# expectations written inline as comments:
#   // args: --event go --max-ms 2000    extra arguments for vyrc run
#   // expect: name=value                 a line of the --dump-vars output
#   // expect-novar: name                 no variable of that name exists at the end
#   // expect-error: text                 an error line containing text (in this order)
#   // expect-exit: N                     the exit code (default 0)
#   // expect-stderr: text                any standard-error line containing text
# Without expect-error lines, standard error must hold no "error:" line.
set -uo pipefail
dir=$(cd "${1:?folder of script tests}" && pwd)
vyrc=$(realpath "${VYRC:?path to vyrc}")
pass=0
fail=0
failed=()
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

while IFS= read -r -d '' f; do
  name=${f#"$dir"/}
  ok=1
  why=""
  mapfile -t extra < <(sed -n 's|^[[:space:]]*// args: ||p' "$f" | tr ' ' '\n' | sed '/^$/d')
  want_exit=$(sed -n 's|^[[:space:]]*// expect-exit: ||p' "$f" | head -1)
  want_exit=${want_exit:-0}
  # Each script starts in an empty folder of its own.
  rm -rf "$tmp/work" && mkdir "$tmp/work"
  (cd "$tmp/work" && "$vyrc" run "$f" --dump-vars "${extra[@]}" >"$tmp/out" 2>"$tmp/err")
  code=$?
  if [ "$code" != "$want_exit" ]; then ok=0; why+="exit $code, expected $want_exit; "; fi
  while IFS= read -r want; do
    grep -Fxq -- "$want" "$tmp/out" || { ok=0; why+="missing var line [$want]; "; }
  done < <(sed -n 's|^[[:space:]]*// expect: ||p' "$f")
  while IFS= read -r var; do
    grep -q -- "^${var}=" "$tmp/out" && { ok=0; why+="variable $var exists; "; }
  done < <(sed -n 's|^[[:space:]]*// expect-novar: ||p' "$f")
  while IFS= read -r want; do
    grep -Fq -- "$want" "$tmp/err" || { ok=0; why+="missing stderr [$want]; "; }
  done < <(sed -n 's|^[[:space:]]*// expect-stderr: ||p' "$f")
  mapfile -t errs < <(sed -n 's|^[[:space:]]*// expect-error: ||p' "$f")
  mapfile -t got < <(grep '^error: ' "$tmp/err")
  if [ ${#errs[@]} -eq 0 ]; then
    [ ${#got[@]} -eq 0 ] || { ok=0; why+="unexpected error: ${got[0]}; "; }
  else
    i=0
    for want in "${errs[@]}"; do
      while [ $i -lt ${#got[@]} ] && [[ "${got[$i]}" != *"$want"* ]]; do i=$((i + 1)); done
      if [ $i -ge ${#got[@]} ]; then ok=0; why+="missing error [$want]; "; break; fi
      i=$((i + 1))
    done
  fi
  if [ $ok = 1 ]; then
    pass=$((pass + 1))
  else
    fail=$((fail + 1))
    failed+=("$name: $why")
    echo "FAIL $name: $why"
    sed 's/^/    out: /' "$tmp/out" | head -20
    sed 's/^/    err: /' "$tmp/err" | head -20
  fi
done < <(find "$dir" -name '*.vys' -print0 | sort -z)

echo "${pass} passed, ${fail} failed"
[ "$fail" -eq 0 ]
