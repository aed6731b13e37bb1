#!/usr/bin/env bash
# Every family and every member statement of the engine's table has an entry in the
# reference: a command family on its own page WORD.md, the language's statements on
# language.md. An entry is the statement written in backticks, `word.member(` or
# `word.member`, with the script's own names in capitals (`window.WINDOW.title(`).
set -uo pipefail
table_program=${1:?family_table program}
docs=$(cd "${2:?docs/reference folder}" && pwd)
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
"$table_program" >"$t/table" || { echo "FAIL: the table program failed"; exit 1; }

# Prints one line per missing entry of the reference in folder $1.
missing_entries() {
  local dir=$1
  # Every code span of every page, up to its "(" if it has one, as "page<TAB>TEXT".
  for page in "$dir"/*.md; do
    [ -e "$page" ] || continue
    awk -v page="$(basename "$page")" '
      { n = split($0, part, "`"); for (i = 2; i < n; i += 2) { sub(/\(.*/, "", part[i]); print page "\t" part[i] } }
    ' "$page"
  done >"$t/spans"
  awk -F'\t' -v dir="$dir" '
    FILENAME == ARGV[1] { have[$1 "\t" $2] = 1; pages[$1] = 1; next }
    {
      page = ($2 == "keyword") ? "language.md" : $1 ".md"
      entry = $1 ($3 == "" ? "" : "." $3)
      if (!(page in pages)) print entry ": no page " page
      else if (!((page "\t" entry) in have)) print entry ": no entry in " page
    }' "$t/spans" "$t/table"
}

pass=0 fail=0
check() { if eval "$2"; then pass=$((pass + 1)); else fail=$((fail + 1)); echo "FAIL: $1"; sed 's/^/    /' "$t/out" | head -40; fi; }

missing_entries "$docs" >"$t/out"
check "every family and member has an entry in docs/reference" '[ ! -s "$t/out" ]'


# The check itself must notice what is missing: one damaged copy of the reference per case.
# case name | command that damages the copy in $t/copy | a line the check must print
cases=(
  "a member's line removed" "sed -i '/\`str.trim(/d' \"\$t/copy/str.md\"" "str.trim: no entry in str.md"
  "a page removed" "rm \"\$t/copy/var.md\"" "var.inc: no page var.md"
  "a keyword's entry removed" "sed -i 's/\`for.exit\`/for-exit/g; /\`for.exit(/d' \"\$t/copy/language.md\"" "for.exit: no entry in language.md"
  "a placeholder member removed" "sed -i '/\`window.WINDOW.pos.rel/d' \"\$t/copy/window.md\"" "window.WINDOW.pos.rel: no entry in window.md"
)
for ((i = 0; i < ${#cases[@]}; i += 3)); do
  rm -rf "$t/copy" && cp -r "$docs" "$t/copy"
  eval "${cases[i + 1]}"
  missing_entries "$t/copy" >"$t/out"
  want=${cases[i + 2]}
  check "damaged copy: ${cases[i]}" 'grep -Fxq -- "$want" "$t/out"'
done

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
