#!/usr/bin/env bash
# The network families against servers on 127.0.0.1, beside curl on the same servers:
#  - HTTP download through inet:read(65000) in a script loop (goal: 200 MB/s, within 2x
#    curl -o /dev/null on the same body);
#  - FTP upload of 100 MB with ftp:upload (goal: within 2x curl -T);
#  - UDP round trips a second between two engines (goal: 20,000);
#  - how long inet:connect with a 500 ms time-out takes against a server that accepts and
#    never answers (goal: about 600 ms).
# Usage: net_bench.sh [build folder] [HTTP body in MB, default 1000]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
mb=${2:-1000}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-noreset -screen 0 1280x1024x24" bash "$0" "$build" "$mb"
fi
export QT_QPA_PLATFORM=xcb
servers=$(cd "$(dirname "$0")/../tests/net/servers" && pwd)
py=/usr/bin/python3
engine="$build/engine/OrrelObjects"
vyrc="$build/tools/vyrc/vyrc"
t=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$t"' EXIT

# Starts a lab server; its port in $port.
serve() {
  local out="$t/port.$RANDOM"
  "$py" "$servers/$1" "${@:2}" >"$out" 2>/dev/null &
  pids+=($!)
  until [ -s "$out" ]; do sleep 0.05; done
  port=$(head -1 "$out")
}

# Builds the script folder $1 into $1.vyr.
package() { "$vyrc" build "$t/$1" -o "$t/$1.vyr" >/dev/null; }
# The number the script reported as event "<name>-<n>" in trace $1.
reported() { sed -n "s/^event $2-\([0-9]*\) .*/\1/p" "$1" | head -1; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg) (shared with other work: figures vary)"

# --- HTTP
mkdir -p "$t/www" "$t/http"
serve http_lab.py "$t/www"
http_port=$port
bytes=$((mb * 1000 * 1000))
url="http://127.0.0.1:$http_port/pattern/$bytes"
cat >"$t/http/main.vys" <<'VYS'
event.load
  inet.open(bench)
  time.chrono.start()
  &len = inet.request.url(app.getparam(1))
  &got = 1
  while(&got > 0)
    &got = inet.read(65000)
  while.end
  &ms = time.chrono.stop()
  &size = inet.data.size()
  doevent.took-&ms(0)
  doevent.size-&size(0)
  doevent.bye(200)
event.end
event.bye
  app.close(0)
event.end
VYS
package http
s=$(now_ms); curl -s -o /dev/null "$url"; curl_ms=$(( $(now_ms) - s ))
VYR_TRACE="$t/http.trace" /usr/bin/time -f "%M" -o "$t/http.rss" "$engine" "$t/http.vyr" "$url" >/dev/null 2>&1
engine_ms=$(reported "$t/http.trace" took)
got=$(reported "$t/http.trace" size)
[ "$got" = "$bytes" ] || echo "HTTP: the engine read $got of $bytes bytes"
awk -v b="$bytes" -v e="$engine_ms" -v c="$curl_ms" 'BEGIN {
  printf "HTTP %d MB: inet:read(65000) %.0f MB/s (%d ms), curl %.0f MB/s (%d ms), engine/curl time %.2fx\n",
    b / 1e6, b / 1e3 / e, e, b / 1e3 / c, c, e / c }'
# The script keeps the whole body (inet:data), so the engine holds it once, not more.
echo "HTTP: engine peak resident memory $(( $(tail -1 "$t/http.rss") / 1024 )) MB for a body of $mb MB"

# --- FTP
mkdir -p "$t/ftproot/up" "$t/ftp"
head -c 100000000 /dev/urandom >"$t/upload.bin"
serve ftp_lab.py "$t/ftproot"
ftp_port=$port
cat >"$t/ftp/main.vys" <<'VYS'
event.load
  ftp.connect(app.getparam(1), pet, "s3cret pass")
  time.chrono.start()
  ftp.upload(app.getparam(2), "/up/engine.bin", image, 0)
  &ms = time.chrono.stop()
  doevent.took-&ms(0)
  doevent.bye(200)
event.end
event.bye
  app.close(0)
event.end
VYS
package ftp
s=$(now_ms); curl -s -T "$t/upload.bin" -u "pet:s3cret pass" "ftp://127.0.0.1:$ftp_port/up/curl.bin"; curl_ms=$(( $(now_ms) - s ))
VYR_TRACE="$t/ftp.trace" "$engine" "$t/ftp.vyr" "127.0.0.1:$ftp_port" "$t/upload.bin" >/dev/null 2>&1
engine_ms=$(reported "$t/ftp.trace" took)
cmp -s "$t/upload.bin" "$t/ftproot/up/engine.bin" || echo "FTP: the uploaded file differs"
awk -v e="$engine_ms" -v c="$curl_ms" 'BEGIN {
  printf "FTP upload 100 MB: ftp:upload %.0f MB/s (%d ms), curl -T %.0f MB/s (%d ms), engine/curl time %.2fx\n",
    100e3 / e, e, 100e3 / c, c, e / c }'

# --- UDP round trips between two engines
mkdir -p "$t/echo" "$t/ping"
a=$("$py" -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
b=$("$py" -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat >"$t/echo/main.vys" <<'VYS'
event.load
  udp.localport(app.getparam(1))
  udp.remotehost("127.0.0.1")
  udp.remoteport(app.getparam(2))
  doevent.bye(60000)
event.end
event.udp:datareceived
  udp.send(udp.received())
event.end
event.bye
  app.close(0)
event.end
VYS
cat >"$t/ping/main.vys" <<'VYS'
event.load
  udp.localport(app.getparam(1))
  udp.remotehost("127.0.0.1")
  udp.remoteport(app.getparam(2))
  &n = 0
  doevent.go(300)
event.end
event.go
  time.chrono.start()
  udp.send(ping)
event.end
event.udp:datareceived
  var.inc(n)
  if(&n < 20000)
    udp.send(ping)
  if.else
    &ms = time.chrono.stop()
    doevent.took-&ms(0)
    doevent.bye(200)
  if.end
event.end
event.bye
  app.close(0)
event.end
VYS
package echo
package ping
VYR_TRACE="$t/echo.trace" "$engine" "$t/echo.vyr" "$b" "$a" >/dev/null 2>&1 &
echo_pid=$!
pids+=($echo_pid)
until grep -q "^event load" "$t/echo.trace" 2>/dev/null; do sleep 0.01; done
VYR_TRACE="$t/ping.trace" timeout 120 "$engine" "$t/ping.vyr" "$a" "$b" >/dev/null 2>&1 || true
kill "$echo_pid" 2>/dev/null || true
ms=$(reported "$t/ping.trace" took)
if [ -n "$ms" ]; then
  awk -v ms="$ms" 'BEGIN { printf "UDP: 20000 round trips between two engines in %d ms: %.0f a second\n", ms, 20000 / ms * 1000 }'
else
  echo "UDP: the round trips did not finish (a datagram lost on the way?)"
fi

# --- inet:connect time-out against a server that accepts and never answers
mkdir -p "$t/silent"
serve http_lab.py "$t/www" --silent
cat >"$t/silent/main.vys" <<'VYS'
event.load
  inet.open(bench)
  time.chrono.start()
  &c = inet.connect.https(app.getparam(1), , , , 500)
  &ms = time.chrono.stop()
  doevent.took-&ms(0)
  doevent.result-&c(0)
  doevent.bye(200)
event.end
event.bye
  app.close(0)
event.end
VYS
package silent
VYR_TRACE="$t/silent.trace" "$engine" "$t/silent.vyr" "127.0.0.1:$port" >/dev/null 2>&1
echo "inet:connect.https with a 500 ms time-out to a silent server: $(reported "$t/silent.trace" took) ms, result $(reported "$t/silent.trace" result)"
