#!/usr/bin/env bash
# Runs a test program on an X server of its own, alone or with openbox managing it:
#   own_display.sh [--openbox] PROGRAM [ARGS...]
# With openbox the program finds VYR_TEST_WINDOW_MANAGER set once the window manager runs.
set -uo pipefail
if [ -z "${OWN_DISPLAY_READY:-}" ]; then
  OWN_DISPLAY_READY=1 exec xvfb-run -a -s "-noreset -screen 0 1024x768x24" bash "$0" "$@"
fi
# shellcheck source=../../scripts/openbox.sh
source "$(dirname "$0")/../../scripts/openbox.sh"
wm=""
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
if [ "${1:-}" = "--openbox" ]; then
  shift
  # Its settings and session files go to a folder of the test's own.
  start_openbox "$t" || exit 1
  export VYR_TEST_WINDOW_MANAGER=openbox
fi
"$@"
rc=$?
if [ -n "$wm" ]; then
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
fi
exit $rc
