#!/usr/bin/env bash
# vyrc check finds the mistakes a script author makes (one fixture per kind of finding),
# stays quiet on clean scripts and on the shipped examples; vyrc's help and version.
set -uo pipefail
vyrc=$(realpath "${VYRC:?}")
examples=$(realpath "${EXAMPLES:?}")
version=${VERSION:?}
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
pass=0 fail=0
check() { if eval "$2"; then pass=$((pass + 1)); else fail=$((fail + 1)); echo "FAIL: $1"; sed 's/^/    out: /' "$t/out"; fi; }

# One fixture per case: name, expected exit code, expected output line ("" = no output at
# all), script text. The output line is matched as a whole line of the output.
cases=(
  "clean script" 0 "" \
'event.load
  &n = 0
  for(&i, 0, 3)
    if(&i == 1)
      &n = twice(&i)
    if.else
      var.inc(n)
    if.end
  for.next
  while(&n > 0)
    var.dec(n)
  while.end
  doevent.tick(10)
event.end

event.tick
  str.len("Hello (world) .x")
event.end

event.mouse:click:main
event.end

function.twice(&v)
  return(&v * 2)'

  "if without if.end" 1 'case.vys:2: "if" has no "if.end"' \
'event.load
  if(1 == 1)
    &a = 1
event.end'

  "while without while.end" 1 'case.vys:2: "while" has no "while.end"' \
'event.load
  while(&a < 3)
    var.inc(a)
event.end'

  "for without for.next" 1 'case.vys:2: "for" has no "for.next"' \
'event.load
  for(&i, 0, 3)
    &a = &i
event.end'

  "closer without opener" 1 'case.vys:3: "while.end" without a "while"' \
'event.load
  &a = 1
  while.end
event.end'

  "if.else without if" 1 'case.vys:2: "if.else" without an "if"' \
'event.load
  if.else
event.end'

  "crossing blocks" 1 'case.vys:5: "while.end" of the "while" at line 2 crosses the "if" opened at line 3' \
'event.load
  while(&a < 3)
    if(&a == 1)
      var.inc(a)
  while.end
    if.end
event.end'

  "event runs into the next event" 1 'case.vys:1: event "load" has no event.end: it runs into event "tick" at line 3' \
'event.load
  doevent.tick(10)
event.tick
  &a = 1
event.end'

  "event runs into a function" 1 'case.vys:1: event "load" has no event.end: it runs into function "f" at line 3' \
'event.load
  f()
function.f()
  &a = 1'

  "event runs into the file end" 1 'case.vys:1: event "load" has no event.end: it runs into the end of the file' \
'event.load
  &a = 1'

  "unknown family word" 1 'case.vys:2: unknown word "srt": no family word, keyword or function of that name' \
'event.load
  srt.len("abc")
event.end'

  "statement of a function defined here" 0 "" \
'event.load
  greet.all("abc")
event.end
function.greet:all(&who)
  &said = &who'

  "call of a function defined nowhere" 1 'case.vys:2: call of function "twic", which is defined nowhere' \
'event.load
  &a = twic(3)
event.end
function.twice(&v)
  return(&v * 2)'

  "nested call of a function defined nowhere" 1 'case.vys:2: call of function "inner", which is defined nowhere' \
'event.load
  &a = str.len(inner(3))
event.end'

  "handled event nothing fires is a note" 0 'case.vys:4: note: event "ping" is handled but nothing fires it' \
'event.load
  &a = 1
event.end
event.ping
  &b = 2
event.end'

  "events the engine fires are not reported" 0 "" \
'event.initialize
event.end
event._initialize
event.end
event.terminate
event.end
event.unload
event.end
event.error
event.end
event.keyboard:down
event.end
event.window:timer:walker
event.end'

  "function.end inside an event" 1 'case.vys:3: "function.end" inside event "load": an event ends with "event.end"' \
'event.load
  &a = 1
function.end
event.end'

  "function.end closing a function" 0 "" \
'event.load
  &a = f(1)
event.end
function.f(&v)
  return(&v)
function.end'

  "while.exit outside a loop" 1 'case.vys:2: "while.exit" outside a "while" loop: it would leave a loop further down or fail' \
'event.load
  while.exit
event.end'

  "for.exit inside a while loop only" 1 'case.vys:3: "for.exit" outside a "for" loop: it would leave a loop further down or fail' \
'event.load
  while(&a < 3)
    for.exit
  while.end
event.end'

  "exits inside their loops" 0 "" \
'event.load
  for(&i, 0, 3)
    if(&i == 2)
      for.exit
    if.end
  for.next
  while(1 == 1)
    while.exit
  while.end
event.end'

  "unknown member of a family" 1 'case.vys:2: unknown member "lenn" of the "str" family: no command is written so and no function "str:lenn" is defined' \
'event.load
  str.lenn("abc")
event.end'

  "typo in a block word" 1 'case.vys:3: unknown member "exitt" of the "while" family: no command is written so and no function "while:exitt" is defined' \
'event.load
  while(&a < 3)
    while.exitt
  while.end
event.end'

  "unknown member in an embedded call" 1 'case.vys:2: unknown member "rnd" of the "num" family: no command is written so and no function "num:rnd" is defined' \
'event.load
  &a = str.len(num.rnd(1, 6))
event.end'

  "a family extended by a function" 0 "" \
'event.load
  str.reverse("abc")
event.end
function.str:reverse(&t)
  return(&t)'

  "members after a name the script chose" 0 "" \
'event.load
  window.main.title("x")
  draw.-1.line(0, 0, 5, 5)
  keyboard.main.code()
  var.array.count(a)
  disk.file.exists("a.txt")
  &m = window.&w.title()
  sound.&ch.error.code()
  inputbox.main.text.get.list()
event.end'

  "unknown member after a window name" 1 'case.vys:2: unknown member "titel" in "window.main.titel": no command is written so and no function "window:main:titel" is defined' \
'event.load
  window.main.titel("x")
event.end'

  "unknown member after a name made at run time" 1 'case.vys:3: unknown member "lin" in "draw.&img.lin": no command is written so' \
'event.load
  &img = draw.mem.create()
  draw.&img.lin(0, 0, 5, 5)
event.end'

  "unknown qualifier of a member" 1 'case.vys:2: unknown member "sav" in "window.main.pos.sav": no command is written so and no function "window:main:pos:sav" is defined' \
'event.load
  window.main.pos.sav("x")
event.end'

  "unknown word deep in a command table" 1 'case.vys:2: unknown member "apend" in "disk.file.load.array.apend": no command is written so and no function "disk:file:load:array" is defined' \
'event.load
  disk.file.load.array.apend("a.txt", lines)
event.end'

  "a function extending windows named at run time" 0 "" \
'event.load
  window.&w.blink(3)
event.end
function.window:1:blink(&n)
  &times = &n'

  "a compile error" 1 'case.vys:2: a double quote is not closed' \
'event.load
  &a = "open
event.end'
)

for ((i = 0; i < ${#cases[@]}; i += 4)); do
  name=${cases[i]} code=${cases[i + 1]} want=${cases[i + 2]}
  mkdir -p "$t/c$i"
  printf '%s\n' "${cases[i + 3]}" >"$t/c$i/case.vys"
  (cd "$t/c$i" && "$vyrc" check case.vys >"$t/out" 2>&1)
  got=$?
  if [ -z "$want" ]; then
    check "$name" '[ $got -eq $code ] && [ ! -s "$t/out" ]'
  else
    check "$name" '[ $got -eq $code ] && grep -Fxq -- "$want" "$t/out" && [ "$(wc -l <"$t/out")" -eq 1 ]'
  fi
done

# A folder is checked as one program: a function of one file serves the others.
mkdir -p "$t/app"
printf 'event.load\n  &x = helper(2)\n  doevent.later(5)\nevent.end\n' >"$t/app/main.vys"
printf 'function.helper(&v)\n  return(&v + 1)\nevent.later\n  &a = 1\nevent.end\n' >"$t/app/lib.vys"
printf 'not a script (\n' >"$t/app/notes.txt"
"$vyrc" check "$t/app" >"$t/out" 2>&1
check "folder: functions and events across files" '[ $? -eq 0 ] && [ ! -s "$t/out" ]'
printf 'event.tick\n  nosuch()\n' >"$t/app/zz.vys"
"$vyrc" check "$t/app" >"$t/out" 2>&1
check "folder: every *.vys is read" '[ $? -eq 1 ] && grep -q "zz.vys:2: unknown word" "$t/out" && grep -q "zz.vys:1: event \"tick\" has no event.end" "$t/out"'

"$vyrc" check "$t/missing.vys" >"$t/out" 2>&1
check "missing path" '[ $? -eq 2 ]'

for d in "$examples"/*/; do
  "$vyrc" check "$d" >"$t/out" 2>&1
  check "example $(basename "$d") has no errors" '[ $? -eq 0 ] && ! grep -v ": note: " "$t/out" | grep . >/dev/null'
done

# Help and version.
"$vyrc" --version >"$t/out" 2>&1
check "--version prints the project version" '[ $? -eq 0 ] && [ "$(cat "$t/out")" = "vyrc $version" ]'
"$vyrc" --help >"$t/out" 2>&1
rc=$?
commands=(compile check run build pack unpack header compress expand)
listed=0
for c in "${commands[@]}"; do grep -q "^  $c " "$t/out" && listed=$((listed + 1)); done
check "--help lists every command" '[ $rc -eq 0 ] && [ $listed -eq ${#commands[@]} ]'
for c in "${commands[@]}"; do
  "$vyrc" help "$c" >"$t/out" 2>&1
  check "help $c shows its usage" '[ $? -eq 0 ] && grep -q "^usage: vyrc $c " "$t/out" && [ "$(wc -l <"$t/out")" -ge 3 ]'
done
"$vyrc" help run >"$t/out" 2>&1
check "help run lists its options" 'grep -q -- "--dump-vars" "$t/out" && grep -q -- "--max-ms N" "$t/out"'
"$vyrc" help nosuch >"$t/out" 2>&1
check "help of an unknown command" '[ $? -eq 2 ] && grep -q "unknown command" "$t/out"'
"$vyrc" compile >"$t/out" 2>&1
check "a command without arguments shows its usage" '[ $? -eq 2 ] && grep -q "^usage: vyrc compile FILE.vys" "$t/out"'

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
