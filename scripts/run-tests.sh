#!/usr/bin/env bash
# Runs the whole test suite of one build folder; GUI tests need an X server, so
# without a display the run happens under a private Xvfb. That server (like every test's
# own) never resets: a reset between two tests refuses the connection of a third.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a -s "-noreset -screen 0 1280x1024x24" bash "$0" "$build"
fi
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
