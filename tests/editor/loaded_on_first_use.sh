#!/usr/bin/env bash
# The editor component is loaded with the first editor a script makes: an engine whose
# script makes none never maps it (nor QScintilla); one that makes an editor maps both.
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
pass=0 fail=0

# make NAME EDITOR_LINE: a package that opens a window, runs EDITOR_LINE, then waits
# until the file "$t/NAME.stop" exists.
make() {
  mkdir -p "$t/$1"
  cat >"$t/$1/main.vys" <<VYS
event.load
  &w = window.create(1, "", 1, 1, 1, 0, 0)
  window.&w.pos(10, 10, 200, 200)
  $2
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
  for _ in $(seq 200); do grep -q "^event load" "$t/trace" 2>/dev/null && break; sleep 0.05; done
  sleep 0.3
  cat "/proc/$pid/maps" >"$t/$name.maps" 2>/dev/null
  touch "$t/$name.stop"
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null
  wait "$pid"
}
check() { if eval "$2"; then pass=$((pass + 1)); else fail=$((fail + 1)); echo "FAIL: $1"; fi; }

make plain '&r = 1'
make editor '&r = sci.0.create(1, 0, 0)
  disk.file.save("'"$t"'/editor.answer", &r)'
# Without the component the script learns it from the answer, and goes on.
make missing '&r = sci.0.create(1, 0, 0)
  disk.file.save("'"$t"'/missing.answer", &r)'
mkdir -p "$t/no-modules"
maps plain
maps editor
maps missing VYR_MODULE_DIR="$t/no-modules"
check "the plain engine ran" 'grep -q "libQt6Widgets" "$t/plain.maps"'
check "the editor engine ran" 'grep -q "libQt6Widgets" "$t/editor.maps"'
check "no editor: the module is not mapped" '! grep -q "liborrel-editor" "$t/plain.maps"'
check "no editor: QScintilla is not mapped" '! grep -qi "qscintilla" "$t/plain.maps"'
check "an editor: the module is mapped" 'grep -q "liborrel-editor" "$t/editor.maps"'
check "an editor: QScintilla is mapped" 'grep -qi "qscintilla" "$t/editor.maps"'
check "an editor: create answers other than 0" '[ -s "$t/editor.answer" ] && [ "$(cat "$t/editor.answer")" != "0" ]'
check "no component: create answers 0" '[ "$(cat "$t/missing.answer" 2>/dev/null)" = "0" ]'
check "no component: the engine kept running" 'grep -q "libQt6Widgets" "$t/missing.maps"'
check "no component: nothing of it is mapped" '! grep -qi "qscintilla\|liborrel-editor" "$t/missing.maps"'
echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
