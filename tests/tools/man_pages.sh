#!/usr/bin/env bash
# The hand-written manual pages: groff formats them without a warning, they have the usual
# sections, and vyrc's page describes every command "vyrc --help" lists.
set -uo pipefail
vyrc=$(realpath "${VYRC:?}")
man_dir=$(realpath "${MAN_DIR:?}")
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
pass=0 fail=0
check() { if eval "$2"; then pass=$((pass + 1)); else fail=$((fail + 1)); echo "FAIL: $1"; sed 's/^/    out: /' "$t/out" | head -20; fi; }

pages=(vyrc.1 OrrelObjects.1)
sections=(NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT "EXIT STATUS" EXAMPLES)
for page in "${pages[@]}"; do
  LC_ALL=C.UTF-8 groff -man -Tutf8 -ww "$man_dir/$page" 2>"$t/out" >"$t/text"
  check "$page formats without warnings" '[ $? -eq 0 ] && [ ! -s "$t/out" ]'
  for s in "${sections[@]}"; do
    check "$page has $s" 'grep -qx "^\.SH \"\?$s\"\?" "$man_dir/$page"'
  done
done
check "OrrelObjects.1 documents VYR_TRACE" 'grep -q "VYR_TRACE" "$man_dir/OrrelObjects.1"'
check "vyrc.1 has COMMANDS" 'grep -qx "\.SH COMMANDS" "$man_dir/vyrc.1"'

"$vyrc" --help >"$t/out" 2>&1
mapfile -t commands < <(sed -n 's/^  \([a-z]\+\) .*/\1/p' "$t/out")
check "vyrc --help lists commands" '[ ${#commands[@]} -ge 9 ]'
for c in "${commands[@]}"; do
  check "vyrc.1 describes $c" 'grep -Eq "^\.(B|BI|BR) \"?$c( |\"|$)" "$man_dir/vyrc.1"'
done

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
