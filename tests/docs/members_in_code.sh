#!/usr/bin/env bash
# The member table cannot fall behind the handlers: every member word a family handler of
# the engine compares (w == "...", m == "...", w3 == "...", what == "...",
# e.header[2] == "...", rows of a kCommands table, ...) must be a word of one of that family's members in the table. A file belongs
# to the family its name starts with (draw_text.cpp: draw); the few other files are mapped
# below; any other file is held against all families' words.
set -uo pipefail
table_program=${1:?family_table program}
engine=$(cd "${2:?engine source folder}" && pwd)
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
"$table_program" >"$t/table" || { echo "FAIL: the table program failed"; exit 1; }

# Files that compare words that are not member words (window names, file names, system
# answers) are not handler code; loadable modules never read a statement.
skip_re='(^|/)module/|^(platform/|script/compiler\.cpp$|script/expr\.cpp$|windows/window_table\.cpp$)'
declare -A file_family=([motion.cpp]=anim [appearance.cpp]=window [tray_and_bar.cpp]=window
                        [mouse_state.cpp]=mouse)

# The words of one family's members (all families: "*"), one per line.
words_of() {
  awk -F'\t' -v f="$1" '$1 == f || f == "*" { n = split($3, w, "."); for (i = 1; i <= n; i++) print w[i] }' \
    "$t/table" | sort -u
}

# The member literals a source file compares, one per line.
literals_of() {
  perl -ne '
    while (/\b(?:w[1-5]?|m|q|c|word|way|which|act|what|kind|side|(?:e\.)?header\[[1-5]\]|h\[[1-5]\]|hw\[[1-5]\])\s*[!=]=\s*"([a-z_][a-z0-9_]*)"/g) { print "$1\n" }
    $in = 1 if /\bk(?:Commands|Global)\[\]\s*=/;
    if ($in) { my $l = $_; $l =~ s{//.*}{}; while ($l =~ /"([^"]*)"/g) { my $x = $1; print "$x\n" if $x =~ /^[a-z_][a-z0-9_]*$/ } }
    $in = 0 if $in && /\};/;' "$1" | sort -u
}

# Prints "file: word" for each compared word missing from the table, for the sources in $1.
unlisted_words() {
  local root=$1 rel base fam
  words_of "*" >"$t/all_words"
  cut -f1 "$t/table" | sort -u >"$t/family_words"
  while IFS= read -r -d '' f; do
    rel=${f#"$root"/}
    [[ $rel =~ $skip_re ]] && continue
    base=$(basename "$rel")
    fam=${file_family[$base]:-${base%%_*}}
    if grep -qx -- "$fam" "$t/family_words" && [ "$base" != "${base%%_*}" -o -n "${file_family[$base]:-}" ]; then
      words_of "$fam" >"$t/words"
    else
      cp "$t/all_words" "$t/words"
    fi
    literals_of "$f" | grep -vxF -f "$t/words" | sed "s|^|$rel: |"
  done < <(find "$root" -name '*.cpp' -print0 | sort -z)
}

pass=0 fail=0
check() { if eval "$2"; then pass=$((pass + 1)); else fail=$((fail + 1)); echo "FAIL: $1"; sed 's/^/    /' "$t/out" | head -40; fi; }

unlisted_words "$engine" >"$t/out"
check "every member word the handlers compare is in the table" '[ ! -s "$t/out" ]'
literals_of "$engine/values/str_family.cpp" >"$t/out"
check "the scan reads the str handler's words" '[ "$(wc -l <"$t/out")" -ge 13 ] && grep -qx adjustlinebreaks "$t/out"'
literals_of "$engine/files/disk_family.cpp" >"$t/out"
check "the scan reads the rows of a command table" 'grep -qx setassystem "$t/out" && grep -qx getfilter "$t/out"'

# The scan must notice a handler word the table lacks: small fixture sources, one per case.
# case name | file name | source line | the line the scan must print
cases=(
  "a new str member" "values/str_family.cpp" '    if (w == "reverse") return reverse(e);' "values/str_family.cpp: reverse"
  "a new qualifier of a window member" "windows/window_family.cpp" '        if (q == "centre") return centre(e);' "windows/window_family.cpp: centre"
  "a word negated in a handler" "system/mouse_family.cpp" '    if (which != "middle") return e.call_user_command();' "system/mouse_family.cpp: middle"
  "a new row of a command table" "devices/rs232_family.cpp" $'constexpr Command kCommands[] = {\n    {"open", rs232_open}, {"flush", rs232_flush},\n};' "devices/rs232_family.cpp: flush"
  "a fourth word compared under another name" "controls/inputbox_family.cpp" '    } else if (w4 == "justify") {' "controls/inputbox_family.cpp: justify"
  "a word of another family does not count" "values/num_family.cpp" '    if (w == "trim") return trim(e);' "values/num_family.cpp: trim"
)
for ((i = 0; i < ${#cases[@]}; i += 4)); do
  rm -rf "$t/src" && mkdir -p "$t/src/$(dirname "${cases[i + 1]}")"
  printf '%s\n' "${cases[i + 2]}" >"$t/src/${cases[i + 1]}"
  unlisted_words "$t/src" >"$t/out"
  want=${cases[i + 3]}
  check "fixture: ${cases[i]}" 'grep -Fxq -- "$want" "$t/out"'
done

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
