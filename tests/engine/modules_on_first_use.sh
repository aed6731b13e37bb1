#!/usr/bin/env bash
# Heavy parts are loaded with the first statement of their family: an engine whose script
# uses none maps none of the modules (nor the libraries behind them); one statement of a
# family maps that module and its library and no other; with the modules hidden the
# statement answers as "not available" and the engine goes on.
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-noreset -screen 0 1024x768x24" bash "$0" "$@"
fi
vyrc=$(realpath "${VYRC:?}")
engine=$(realpath "${ENGINE:?}")
t=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$t"' EXIT
export TMPDIR="$t/tmp" XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}"
export HOME="$t/home" XDG_CONFIG_HOME="$t/config" XDG_RUNTIME_DIR="$t/run"
mkdir -p -m 700 "$TMPDIR" "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
# No sound card here: the media module still loads, with a silent sink.
export VYR_AUDIO_SINK="fakesink sync=true"
pass=0 fail=0

# make NAME LINE: a package that opens a window, runs LINE (which leaves its answer in &r),
# saves &r to NAME.answer, then waits until the file "$t/NAME.stop" exists.
make() {
  mkdir -p "$t/$1"
  cat >"$t/$1/main.vys" <<VYS
event.load
  &w = window.create(1, "", 1, 1, 1, 0, 0)
  window.&w.pos(10, 10, 200, 200)
  &r = ""
  $2
  disk.file.save("$t/$1.answer", &r)
  doevent.look(50)
event.end
event.look
  if(disk.file.exists("$t/$1.stop") == 1)
    app.close(0)
  if.end
  doevent.look(50)
event.end
VYS
  "$vyrc" build "$t/$1" -o "$t/$1.vyr" >/dev/null || { echo "FAIL: build $1"; exit 1; }
}

# maps NAME [ENV...]: the engine's mapped files once its first "load" has run.
maps() {
  local name=$1
  shift
  rm -f "$t/trace"
  env "$@" VYR_TRACE="$t/trace" "$engine" "$t/$name.vyr" >/dev/null 2>&1 &
  local pid=$!  # the engine itself: its own maps
  for _ in $(seq 400); do [ -e "$t/$name.answer" ] && break; sleep 0.05; done
  sleep 0.3
  cat "/proc/$pid/maps" >"$t/$name.maps" 2>/dev/null
  touch "$t/$name.stop"
  for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null
  wait "$pid"
}
check() { if eval "$2"; then pass=$((pass + 1)); else fail=$((fail + 1)); echo "FAIL: $1"; fi; }
maps_has() { grep -q -i -E "$2" "$t/$1.maps"; }
answer() { cat "$t/$1.answer" 2>/dev/null; }

# family | statement | its module | the library behind it | the answer when it works (a
# pattern) | the answer when the module is missing
rows=(
  "editor|&r = sci.0.create(1, 0, 0)|liborrel-editor|qscintilla|^[1-9][0-9]*$|0"
  "media|&r = sound.channel.create()|liborrel-media|libgstreamer-1.0|^[0-9]+$|"
  "net|&r = inet.open(probe)|liborrel-net|libcurl|^1$|0"
  "browser|&r = browser.create(main)|liborrel-browser|libQt6WebEngineCore|^[0-9]+$|"
)
all_modules='liborrel-(editor|media|net|browser)'
all_libraries='qscintilla|libgstreamer-1.0|libcurl|libQt6WebEngine'

make plain '&r = 1'
maps plain
check "plain: the engine ran" 'maps_has plain libQt6Widgets'
check "plain: no module is mapped" '! maps_has plain "$all_modules"'
check "plain: no heavy library is mapped" '! maps_has plain "$all_libraries"'
# UDP runs on a plain socket: the toolkit's network library (and the Kerberos and proxy
# libraries behind it) would cost every start.
check "plain: the toolkit's network library is not mapped" '! maps_has plain libQt6Network'

mkdir -p "$t/no-modules"
for row in "${rows[@]}"; do
  IFS='|' read -r fam line module lib works missing <<<"$row"
  make "$fam" "$line"
  make "$fam-missing" "$line"
  maps "$fam"
  maps "$fam-missing" VYR_MODULE_DIR="$t/no-modules"
  check "$fam: the module is mapped" 'maps_has "$fam" "$module"'
  check "$fam: its library is mapped" 'maps_has "$fam" "$lib"'
  others=$(printf '%s\n' editor media net browser | grep -v -x "$fam" | paste -sd'|')
  check "$fam: no other module is mapped" '! maps_has "$fam" "liborrel-($others)"'
  check "$fam: the statement worked" '[[ "$(answer "$fam")" =~ $works ]]'
  check "$fam hidden: the statement answers \"$missing\"" '[ -e "$t/$fam-missing.answer" ] && [ "$(answer "$fam-missing")" = "$missing" ]'
  check "$fam hidden: the engine kept running" 'maps_has "$fam-missing" libQt6Widgets'
  check "$fam hidden: nothing of it is mapped" '! maps_has "$fam-missing" "$module|$lib"'
done
echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
