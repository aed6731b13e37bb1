#!/usr/bin/python3
"""A UDP peer on 127.0.0.1 for the network tests: answers every datagram with "echo:"
and its bytes. Prints its port on the first line.

  udp_echo.py [--flood PORT COUNT]   (then sends COUNT datagrams to PORT and exits)
"""
import socket
import sys

s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1], flush=True)
if "--flood" in sys.argv:
    i = sys.argv.index("--flood")
    port, count = int(sys.argv[i + 1]), int(sys.argv[i + 2])
    for n in range(count):
        s.sendto(b"%d" % n, ("127.0.0.1", port))
    sys.exit(0)
while True:
    data, peer = s.recvfrom(70000)
    s.sendto(b"echo:" + data, peer)
