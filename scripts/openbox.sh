# Sourced by tests and benchmarks that want a window manager on their own X server.
# start_openbox DIR: starts openbox on $DISPLAY with its settings and session files under DIR,
# sets `wm` to its pid and returns once it manages the screen; fails after 10 s without it.
start_openbox() {
  XDG_CONFIG_HOME="$1/config" XDG_CACHE_HOME="$1/cache" XDG_DATA_HOME="$1/data" openbox >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 100); do
    # grep reads all of xprop's output: under pipefail an early exit could fail the writer.
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep "window id" >/dev/null && return 0
    sleep 0.1
  done
  echo "openbox did not start" >&2
  return 1
}
