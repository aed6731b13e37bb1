#!/usr/bin/env bash
# The tray icon and the application bar on a display of their own with a window manager
# (openbox) and a tray host (trayer): the bar's strut shrinks the work area and gives it
# back, the tray entry appears once however often it is shown, and a click on it reaches
# the window's script.
set -uo pipefail
if [ -z "${TRAY_DISPLAY_READY:-}" ]; then
  TRAY_DISPLAY_READY=1 exec xvfb-run -a -s "-noreset -screen 0 1024x768x24" bash "$0" "$@"
fi
vyrc=$(realpath "${VYRC:?}")
engine=$(realpath "${ENGINE:?}")
t=$(mktemp -d)
export TMPDIR="$t/tmp" XDG_RUNTIME_DIR="$t/run" XDG_CONFIG_HOME="$t/config" HOME="$t/home"
mkdir -p "$TMPDIR" "$XDG_RUNTIME_DIR" "$HOME" && chmod 700 "$XDG_RUNTIME_DIR"
pass=0 fail=0
check() { if eval "$2"; then pass=$((pass + 1)); else fail=$((fail + 1)); echo "FAIL: $1"; sed 's/^/    /' "$t/trace" 2>/dev/null | grep -v " none$" | head -30; fi; }
until_true() {  # until_true COMMAND: up to 30 s (a loaded machine is slow to dock and redraw)
  for _ in $(seq 300); do eval "$1" && return 0; sleep 0.1; done
  return 1
}
workarea() { xprop -root _NET_WORKAREA | sed 's/.*= //; s/,.*//'; }

mkdir -p "$t/app"
cat >"$t/app/main.vys" <<'VYS'
event.load
  &w = window.create(1, "", 1, 1, 1, 0, 0)
  window.&w.pos(300, 300, 100, 50)
  window.&w.appbar.enable(1)
  window.&w.appbar.refreshpos(0)
  window.&w.statusicon.show("A tip of more than sixty-three characters, so that it must be cut short", "")
  window.&w.statusicon.show("second show", "")
  doevent.report(500)
event.end
event.report
  &g = window.&w.left() "x" window.&w.top() "x" window.&w.width() "x" window.&w.height()
  &tip = "<" str.len(app.getparam(1)) ">"
  doevent.geometry-&g(0)
  doevent.walk(20)
event.end
// Unhandled names show in the trace when the queue is walked, which a handled one makes happen.
event.walk
event.end
event.release
  window.&w.appbar.enable(0)
  window.&w.statusicon.hide()
  doevent.released(0)
  doevent.walk(20)
event.end
event.statusicon:mouse:down
  doevent.tray-down(0)
  doevent.walk(20)
event.end
event.statusicon:mouse:up
  doevent.tray-up(0)
  doevent.release(300)
event.end
event.appbar:poschanged
  doevent.bar-moved(0)
  doevent.walk(20)
event.end
VYS
"$vyrc" build "$t/app" -o "$t/app.vyr" >/dev/null

# The tray host starts only once the window manager runs (it docks through it). xprop
# answers 0 also for a missing property.
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
panel_up() { xdotool search --name "^panel$" >/dev/null 2>&1; }
openbox >"$t/openbox.log" 2>&1 &
wm=$!
until_true wm_up
check "the window manager is up" 'wm_up || { cat "$t/openbox.log"; false; }'
trayer --edge bottom --SetPartialStrut false --SetDockType true --widthtype request --height 24 >"$t/trayer.log" 2>&1 &
tray=$!
# The tray takes its place in the notification area only once its panel is up.
until_true panel_up
sleep 1
VYR_TRACE="$t/trace" timeout 180 "$engine" "$t/app.vyr" >/dev/null 2>&1 &
app=$!
until_true 'grep -q "^event geometry" "$t/trace" 2>/dev/null'
check "refreshpos docks the bar to the left edge at full height" 'grep -q "^event geometry-0x0x100x768 " "$t/trace"'
check "the work area leaves the bar out" 'until_true "[ \"\$(workarea)\" = 100 ]"'
check "the work area change reaches the bar" 'until_true "grep -q \"^event bar-moved \" \"$t/trace\""'
# The tray entry: one window of the engine inside the tray's panel, however often it was shown.
panel=$(xdotool search --name "^panel$" | head -1)
check "the tray host is up" '[ -n "$panel" ] || { cat "$t/trayer.log"; false; }'
# xwininfo without a window id waits for a click: never call it so.
tray_tree() { [ -n "$panel" ] && timeout 10 xwininfo -tree -id "$panel"; }
entries() { tray_tree | grep -c '"OrrelObjects"'; }
check "the tray shows one entry" 'until_true "[ \"\$(entries)\" = 1 ]"'
read -r x y < <(tray_tree | awk '/"OrrelObjects"/ {split($(NF-1), s, /[x+]/); split($NF, a, /\+/); print a[2] + int(s[1] / 2), a[3] + int(s[2] / 2); exit}')
xdotool mousemove "$x" "$y" click 1
check "a click on the tray entry fires the window's statusicon events" 'until_true "grep -q \"^event tray-down \" \"$t/trace\" && grep -q \"^event tray-up \" \"$t/trace\""'
check "giving the bar up gives the work area back" 'until_true "grep -q \"^event released \" \"$t/trace\" && [ \"\$(workarea)\" = 0 ]"'
check "a hidden tray entry leaves the tray" 'until_true "[ \"\$(entries)\" = 0 ]"'
echo "$pass passed, $fail failed"
kill $app $tray $wm 2>/dev/null
wait 2>/dev/null
rm -rf "$t"
[ "$fail" -eq 0 ]
