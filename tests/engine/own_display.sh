#!/usr/bin/env bash
# Runs a test program on an X server of its own, alone or with openbox managing it:
#   own_display.sh [--openbox] PROGRAM [ARGS...]
# With openbox the program finds VYR_TEST_WINDOW_MANAGER set once the window manager runs.
set -uo pipefail
if [ -z "${OWN_DISPLAY_READY:-}" ]; then
  OWN_DISPLAY_READY=1 exec xvfb-run -a -s "-noreset -screen 0 1024x768x24" bash "$0" "$@"
fi
wm=""
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
if [ "${1:-}" = "--openbox" ]; then
  shift
  # Its settings and session files go to a folder of the test's own.
  XDG_CONFIG_HOME="$t/config" XDG_CACHE_HOME="$t/cache" XDG_DATA_HOME="$t/data" openbox >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    echo "openbox did not start" >&2
    exit 1
  fi
  export VYR_TEST_WINDOW_MANAGER=openbox
fi
"$@"
rc=$?
if [ -n "$wm" ]; then
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
fi
exit $rc
