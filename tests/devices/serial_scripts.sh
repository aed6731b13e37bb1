#!/usr/bin/env bash
# Whole scripts through `vyrc run` against socat pseudo-terminals: the packets byte for
# byte at the far end, bytes read back from an echoing device, what is refused, a second
# engine kept out while the first holds the port, and the far end going away under a
# running script.
set -uo pipefail
vyrc=$(realpath "${VYRC:?}")
command -v socat >/dev/null || { echo "socat is not installed"; exit 1; }
t=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$t"
}
trap cleanup EXIT
pass=0 fail=0
check() { if eval "$2"; then pass=$((pass + 1)); else fail=$((fail + 1)); echo "FAIL: $1"; fi; }

# device NAME ADDRESS: a pseudo-terminal at $t/NAME for the engine; socat plays the device
# at the other end with ADDRESS. Unidirectional devices (-u) record what the engine wrote.
device() {
  local name=$1
  shift
  socat "$@" 2>"$t/$name.log" &
  pids+=($!)
  last_pid=$!
  for _ in $(seq 200); do [ -e "$t/$name" ] && return 0; sleep 0.02; done
  echo "socat made no $t/$name"
  return 1
}
recorder() { device "$1" -u "pty,raw,echo=0,link=$t/$1" "CREATE:$t/$1.bin"; }
hex() { od -An -tx1 -v "$1" 2>/dev/null | tr -d ' \n'; }
wait_bytes() {  # wait_bytes FILE COUNT
  for _ in $(seq 250); do
    [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -ge "$2" ] && return 0
    sleep 0.02
  done
  return 1
}
run() {  # run NAME: runs $t/NAME.vys, variables in $t/NAME.out
  (cd "$t" && "$vyrc" run "$t/$1.vys" --dump-vars --max-ms "${MAX_MS:-5000}" >"$t/$1.out" 2>"$t/$1.err")
}
has() { grep -qx -- "$2" "$t/$1.out"; }

# ---- every packet, byte for byte ----
recorder pk
cat >"$t/packets.vys" <<VYS
event.load
  &o = rs232.open("$t/pk", 115200)
  robot.aimotor.pos.set(3, 0, 127)
  robot.aimotor.pos.set(1, 4, 10)
  &arr[0] = 10
  &arr[1] = 20
  &arr[2] = 30
  robot.aimotor.pos.setfromarray(arr, 3, 2)
  robot.aimotor.pos.request(5)
  robot.aimotor.resolution.request(3)
  robot.aimotor.actdown(7)
  robot.aimotor.setgain(1)
  robot.aimotor.setbound(2)
  robot.aimotor.setresolution(4, 3)
  robot.aimotor.powerdown()
  rs232.close()
  robot.aimotor.powerdown()
event.end
VYS
run packets
want="ff037f7c ff810a0b ff7f030a141e00 ffa50025 ffe30e00006d ffc71057 ffe109193243"
want+=" ffe211787873 ffe40d030369 ffdf207f"
want=${want// /}
wait_bytes "$t/pk.bin" $((${#want} / 2))
sleep 0.2
check "the port opens" 'has packets o=1'
check "every packet byte for byte, nothing after the close" '[ "$(hex "$t/pk.bin")" = "$want" ]'
check "no script error" '! grep -q "^error:" "$t/packets.err"'

# ---- reading: an echoing device, then silence ----
device echo "pty,raw,echo=0,link=$t/echo" PIPE
cat >"$t/echo.vys" <<VYS
event.load
  &o = rs232.open("$t/echo", 9600, 8, "", "", 1, 1, 700)
  &s = rs232.send(65)
  &g1 = rs232.get()
  rs232.send(0)
  &g2 = rs232.get()
  rs232.send(255)
  &g3 = rs232.get()
  &g4 = rs232.get()
event.end
VYS
run echo
check "echo: opened and sent" 'has echo o=1 && has echo s=1'
check "echo: bytes read back" 'has echo g1=65 && has echo g2=0 && has echo g3=255'
check "silence answers -2" 'has echo g4=-2'

# ---- refusals ----
printf 'keep me' >"$t/plain.txt"
cp "$t/plain.txt" "$t/plain.copy"
recorder line
cat >"$t/refused.vys" <<VYS
event.load
  &devnull = rs232.open("/dev/null")
  &plain = rs232.open("$t/plain.txt")
  &folder = rs232.open("$t")
  &tty = rs232.open("/dev/tty")
  &b0 = rs232.open("$t/line", 0)
  &bneg = rs232.open("$t/line", -1)
  &bbig = rs232.open("$t/line", 1000000000000)
  &bits = rs232.open("$t/line", 9600, 9)
  &send = rs232.send(1)
  &com9 = rs232.open(COM9)
event.end
VYS
run refused
check "/dev/null refused" 'has refused devnull=-2'
check "regular file refused and unchanged" 'has refused plain=-2 && cmp -s "$t/plain.txt" "$t/plain.copy"'
check "folder refused" 'has refused folder=-2'
check "/dev/tty refused" 'has refused tty=-2'
check "baud 0, -1 and 10^12 refused" 'has refused b0=-2 && has refused bneg=-2 && has refused bbig=-2'
check "nine data bits refused" 'has refused bits=-2'
check "nothing open after refusals" 'has refused send=-1'
if [ ! -e /dev/ttyS8 ]; then
  check "COM9 missing" 'has refused com9=-1'
fi

# ---- a second engine while the first holds the port ----
recorder shared
cat >"$t/holder.vys" <<VYS
event.load
  &o = rs232.open("$t/shared")
  rs232.send(1)
  doevent.release(1500)
event.end
event.release
  rs232.close()
event.end
VYS
cat >"$t/second.vys" <<VYS
event.load
  &o = rs232.open("$t/shared")
event.end
VYS
run holder &
holder=$!
wait_bytes "$t/shared.bin" 1
run second
check "second engine refused while the first holds the port" 'has second o=-2'
wait "$holder"
check "the holder kept its port" 'has holder o=1'
run second
check "the port is free after the holder closed it" 'has second o=1'

# ---- the far end goes away under a running script ----
recorder gone
gone_pid=$last_pid
recorder fresh
cat >"$t/gone.vys" <<VYS
event.load
  &o = rs232.open("$t/gone", 9600, 8, "", "", 1, 1, 300)
  rs232.send(1)
  doevent.after(1500)
event.end
event.after
  &s = rs232.send(2)
  &g = rs232.get()
  robot.aimotor.powerdown()
  rs232.close()
  &o2 = rs232.open("$t/fresh")
  &s2 = rs232.send(3)
event.end
VYS
run gone &
script=$!
wait_bytes "$t/gone.bin" 1
kill "$gone_pid"
wait "$script"
wait_bytes "$t/fresh.bin" 1
check "gone: opened first" 'has gone o=1'
check "gone: send and get answer -1" 'has gone s=-1 && has gone g=-1'
check "gone: a new port opens and takes a byte" 'has gone o2=1 && has gone s2=1 && [ "$(hex "$t/fresh.bin")" = 03 ]'
check "gone: no script error" '! grep -q "^error:" "$t/gone.err"'

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
