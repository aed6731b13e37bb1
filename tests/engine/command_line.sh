#!/usr/bin/env bash
# The engine's command line: --help and --version, and a "--" or an existing path winning
# over an option word, so a package file named like an option still runs.
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-noreset -screen 0 640x480x24" bash "$0" "$@"
fi
engine=$(realpath "${ENGINE:?}")
version=${VERSION:?}
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
export TMPDIR="$t/tmp" VYR_MESSAGE_AUTOCLOSE_MS=150
export XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}"
export HOME="$t/home" XDG_CONFIG_HOME="$t/config" XDG_RUNTIME_DIR="$t/run"
mkdir -p -m 700 "$TMPDIR" "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$t/here"
pass=0 fail=0
check() { if eval "$2"; then pass=$((pass + 1)); else fail=$((fail + 1)); echo "FAIL: $1"; sed 's/^/    out: /' "$t/out"; sed 's/^/    trace: /' "$t/trace" 2>/dev/null; fi; }
# run ARGS...: in the folder "here", output in $t/out, the trace in $t/trace, exit code in rc.
run() { rm -f "$t/trace"; (cd "$t/here" && VYR_TRACE="$t/trace" timeout 30 "$engine" "$@" >"$t/out" 2>&1); rc=$?; }

# name | arguments (one word each, separated by blanks) | what must be seen
cases=(
  "--help prints the help"            "--help"               "out:^usage: OrrelObjects APP.vyr"
  "-h prints the help"                "-h"                   "out:^usage: OrrelObjects APP.vyr"
  "--version prints the version"      "--version"            "out:^OrrelObjects $version (engine 304)\$"
  "-- makes --help the package"       "-- --help"            "trace:^message Cannot read this file : --help\$"
  "-- makes --version the package"    "-- --version"         "trace:^message Cannot read this file : --version\$"
  "-- is not handed on as the package" "-- $t/missing.vyr"   "trace:^message Cannot find $t/missing.vyr##Engine version 304\$"
)
for ((i = 0; i < ${#cases[@]}; i += 3)); do
  read -ra words <<<"${cases[i + 1]}"
  run "${words[@]}"
  where=${cases[i + 2]%%:*} pattern=${cases[i + 2]#*:}
  check "${cases[i]}" '[ $rc -eq 0 ] && grep -q -- "$pattern" "$t/$where"'
done
run --help
check "--help starts no engine" '[ ! -s "$t/trace" ]'
run -- --help
check "the package named --help prints no help" '! grep -q "^usage:" "$t/out"'

# A file named "--help" in the current folder is the package, also without "--".
printf 'not a package' >"$t/here/--help"
run --help
check "an existing --help file is run" 'grep -qx -- "message Cannot read this file : --help" "$t/trace" && ! grep -q "^usage:" "$t/out"'
run ./--help
check "./--help is run" 'grep -qx -- "message Cannot read this file : ./--help" "$t/trace"'

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
