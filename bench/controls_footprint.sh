#!/usr/bin/env bash
# The tree view and the input box in whole engine processes (under Xvfb when there is no
# display): wall time and peak resident memory of a script that makes one window and then
# does one heavy thing with a control, beside the same script doing nothing with it.
# Controls are made on a window's first statement of their family, so the baseline pays
# nothing for them. SHOW=1 prints each script before its figures.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-noreset -screen 0 1280x1024x24" bash "$0" "$build"
fi
export QT_QPA_PLATFORM=xcb
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
vyrc="$build/tools/vyrc/vyrc"
engine="$build/engine/OrrelObjects"
for i in $(seq 0 99999); do
  if (( i % 4 )); then printf '\tleaf %d\r\n' "$i"; else printf 'node %d\r\n' "$i"; fi
done >"$t/tree.txt"
# case name, the statements after the window is made
while IFS='|' read -r name body; do
  mkdir -p "$t/$name"
  printf 'event.load\n  &w = window.create(1, b, 0, 1, 1, 0, 0)\n  window.&w.pos(0, 0, 400, 400)\n%b\n  app.close(0)\nevent.end\n' \
    "$body" >"$t/$name/main.vys"
  "$vyrc" build "$t/$name" -o "$t/$name.vyr" >/dev/null
  [ -n "${SHOW:-}" ] && cat "$t/$name/main.vys"
  best=""
  for _ in 1 2 3; do
    /usr/bin/time -o "$t/time" -f "%e %M" "$engine" "$t/$name.vyr" >/dev/null 2>&1 || true
    out=$(tail -1 "$t/time")
    [ -z "$best" ] && best=$out
    [ "${out%% *}" \< "${best%% *}" ] && best=$out
  done
  read -r secs kb <<<"$best"
  printf '%-28s %6.2f s  %5d MB peak\n' "$name" "$secs" $((kb / 1024))
done <<ROWS
window-only|  var.inc(n)
tree-100000-lines|  treeview.&w.visible(1)\n  treeview.&w.loadfromfile("$t/tree.txt")\n  treeview.&w.fullexpand\n  treeview.&w.savetofile("$t/out.txt")
tree-10000-levels|  treeview.&w.visible(1)\n  treeview.&w.selecteditem.new(r)\n  &i = 1\n  while(&i < 10000)\n    treeview.&w.selecteditem.newchild(&i)\n    var.inc(i)\n  while.end
inputbox-1mb-list|  &t = "0123456789abcdefghij^^"\n  for(&k, 0, 16)\n    &t = &t&t\n  for.next\n  inputbox.&w.pos(0, 0, 400, 400)\n  inputbox.&w.text.set.list(&t)\n  &back = inputbox.&w.text.get.list()
ROWS
