#!/usr/bin/env bash
# vyrc from source folder to package and back: build, header, unpack, run, compress/expand,
# and the errors a script author meets.
set -uo pipefail
vyrc=$(realpath "${VYRC:?}")
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
pass=0 fail=0
check() { if eval "$2"; then pass=$((pass + 1)); else fail=$((fail + 1)); echo "FAIL: $1"; fi; }

mkdir -p "$t/app"
cat >"$t/app/main.vys" <<'VYS'
event.load
  &x = helper(20)
event.end
VYS
cat >"$t/app/lib.vys" <<'VYS'
function.helper(&v)
  return(&v + 1)
VYS
head -c 5000 /dev/urandom >"$t/app/data.bin"
seq 1 2000 >"$t/app/notes.txt"
printf 'not really a jpeg' >"$t/app/logo.jpg"

"$vyrc" build "$t/app" -o "$t/app.vyr" --title "Demo App" --family fam1 >"$t/out" 2>&1
check "build succeeds" '[ $? -eq 0 ] && [ -s "$t/app.vyr" ]'
"$vyrc" header "$t/app.vyr" >"$t/header"
check "header title" 'grep -qx "title: Demo App" "$t/header"'
check "header family" 'grep -qx "family: fam1" "$t/header"'
check "header counts code, data, notes and logo" 'grep -q "^files: 4 *$" "$t/header"'
check "jpg stored unchanged" 'grep -q "logo.jpg " "$t/app.vyr"'
check "text stored compressed" 'grep -q "notes.txt__" "$t/app.vyr"'

mkdir "$t/out1"
"$vyrc" unpack "$t/app.vyr" "$t/out1"
check "unpack restores data.bin" 'cmp -s "$t/app/data.bin" "$t/out1/data.bin"'
check "unpack restores notes.txt" 'cmp -s "$t/app/notes.txt" "$t/out1/notes.txt"'
check "no compressed leftovers" '[ ! -e "$t/out1/notes.txt__" ]'
check "sources are not packaged" '[ ! -e "$t/out1/main.vys" ]'

mkdir "$t/out2"
"$vyrc" unpack "$t/app.vyr" "$t/out2" --filter "notes.txt"
check "filter selects the compressed entry" '[ -e "$t/out2/notes.txt" ] && [ ! -e "$t/out2/data.bin" ]'

export TMPDIR="$t/tmp"
mkdir -p "$TMPDIR"
"$vyrc" run "$t/app.vyr" --dump-vars >"$t/run" 2>&1
check "run a package: functions from every source" 'grep -qx "x=21" "$t/run"'
check "work folder removed after the run" '[ -z "$(ls -A "$TMPDIR/dedazaziv" 2>/dev/null)" ]'

printf 'event.load\n  &a = "unclosed\nevent.end\n' >"$t/app/main.vys"
"$vyrc" build "$t/app" -o "$t/bad.vyr" >"$t/err" 2>&1
check "compile error exit code" '[ $? -eq 1 ]'
check "compile error names file and line" 'grep -q "main.vys:2: a double quote is not closed" "$t/err"'
check "no package on compile error" '[ ! -e "$t/bad.vyr" ]'

mkdir "$t/long"
touch "$t/long/$(printf 'a%.0s' $(seq 1 45))"
"$vyrc" pack "$t/long" -o "$t/long.vyr" >"$t/err" 2>&1
check "45-character name refused" '[ $? -eq 1 ] && grep -q "result 5" "$t/err"'

"$vyrc" compress "$t/app/notes.txt" "$t/n.z" && "$vyrc" expand "$t/n.z" "$t/n.txt"
check "compress and expand round trip" 'cmp -s "$t/app/notes.txt" "$t/n.txt"'
check "compressed mark byte" '[ "$(head -c1 "$t/n.z" | od -An -tx1 | tr -d " ")" = "1f" ]'

printf 'garbage' >"$t/junk.vyr"
"$vyrc" run "$t/junk.vyr" >"$t/err" 2>&1
check "damaged package is an error, not a crash" '[ $? -eq 1 ]'

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
