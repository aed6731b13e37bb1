#!/usr/bin/env bash
# The editor definitions of script sources highlight every example script without errors
# and give the language's parts their kinds: the KSyntaxHighlighting definition through
# Kate's own highlighter, the TextMate grammar by applying its patterns.
set -uo pipefail
root=${1:?project folder}
pass=0 fail=0
check() { if eval "$2"; then pass=$((pass + 1)); else fail=$((fail + 1)); echo "FAIL: $1"; fi; }
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
mapfile -t scripts < <(find "$root/examples" -name '*.vys' | sort)
check "there are example scripts to highlight" '[ ${#scripts[@]} -gt 0 ]'

mkdir -p "$t/data/org.kde.syntax-highlighting/syntax"
cp "$root/editors/vys.xml" "$t/data/org.kde.syntax-highlighting/syntax/"
kate() { XDG_DATA_HOME="$t/data" QT_QPA_PLATFORM=offscreen kate-syntax-highlighter "$@"; }
# grep -q would stop reading early, and under pipefail the writer's broken pipe fails the check.
check "Kate knows the definition" 'kate -l 2>/dev/null | grep -x "Vyr Script" >/dev/null'
for s in "${scripts[@]}"; do
  name=${s#"$root"/}
  kate -s "Vyr Script" -f ansi --syntax-trace=format "$s" >"$t/out" 2>"$t/err"
  code=$?
  check "$name highlights without errors" '[ $code -eq 0 ] && ! grep -v "XDG_RUNTIME_DIR" "$t/err" | grep . >/dev/null'
  sed 's/\x1b\[[0-9;]*[mK]//g' "$t/out" >"$t/plain"
  for kind in Block Handler Family Variable Comment; do
    check "$name: Kate marks a $kind" 'grep -qw "$kind" "$t/plain"'
  done
done

# A small script with one of each part: the kinds Kate gives them, token by token.
cat >"$t/parts.vys" <<'VYS'
event.load
  &n = num.abs(-5) "x"
  if(&n == 5)
  if.end
event.end
VYS
kate -s "Vyr Script" -f ansi --syntax-trace=format "$t/parts.vys" | sed 's/\x1b\[[0-9;]*[mK]//g' >"$t/parts"
check "the handler's name after event." 'grep -q "^Block Handler$" "$t/parts"'
for kind in Variable Operator Family Number String Symbol; do
  check "a $kind in the parts script" 'grep -qw "$kind" "$t/parts"'
done
check "a block closer alone on its line" '[ "$(tail -1 "$t/parts")" = Block ]'

check "the TextMate grammar marks every part of every example" 'python3 - "$root/editors/vys.tmLanguage.json" "${scripts[@]}" <<'"'"'PY'"'"'
import json, re, sys
g = json.load(open(sys.argv[1]))
repo = g["repository"]
def compiled(rule):
    for key in ("match", "begin", "end"):
        if key in rule:
            pat = rule[key]
            flags = 0
            if pat.startswith("(?i)"):
                pat, flags = pat[4:], re.IGNORECASE
            rule["_" + key] = re.compile(pat, flags)
    return rule
rules = [compiled(repo[p["include"][1:]]) for p in g["patterns"]]
seen = set()
for path in sys.argv[2:]:
    for line in open(path, encoding="utf-8", errors="replace"):
        pos = 0
        while pos < len(line):
            best = None
            for r in rules:
                m = (r.get("_match") or r.get("_begin")).search(line, pos)
                if m and (best is None or m.start() < best[0].start()):
                    best = (m, r)
            if not best:
                break
            m, r = best
            names = [r.get("name")] + [c["name"] for c in r.get("captures", {}).values()]
            seen.update(n for n in names if n)
            end = m.end()
            if "_end" in r:
                e = r["_end"].search(line, end)
                end = e.end() if e else len(line)
            pos = max(end, pos + 1)
want = {"comment.line.double-slash.vys", "keyword.control.vys", "entity.name.function.vys",
        "support.class.vys", "variable.other.vys", "string.quoted.double.vys"}
missing = want - seen
if missing:
    print("missing scopes:", sorted(missing))
    sys.exit(1)
PY'
echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
