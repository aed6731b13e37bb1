#!/usr/bin/python3
"""An FTP server on 127.0.0.1 for the network tests (pyftpdlib): user "pet", password
"s3cret pass", home ROOT with a folder "scores". Prints its port on the first line.

  ftp_lab.py ROOT [--log FILE] [--refuse-allo] [--drop-after BYTES] [--no-active] [--garbage]

With --log, every command but PASS is written to FILE, one a line.
"""
import socket
import sys
import threading

ROOT = sys.argv[1]


def garbage():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(4)
    print(s.getsockname()[1], flush=True)
    while True:
        c, _ = s.accept()
        try:
            c.sendall(b"\x00\xffthis is no ftp server\r\n\x01\x02\r\n")
            c.recv(100)
            c.sendall(b"garbage garbage\r\n")
        except OSError:
            pass
        c.close()


if "--garbage" in sys.argv:
    garbage()

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, DTPHandler
from pyftpdlib.servers import FTPServer

auth = DummyAuthorizer()
auth.add_user("pet", "s3cret pass", ROOT, perm="elradfmwMT")


class Handler(FTPHandler):
    command_log = sys.argv[sys.argv.index("--log") + 1] if "--log" in sys.argv else None

    def process_command(self, cmd, *args, **kwargs):
        if self.command_log and cmd != "PASS":
            with open(self.command_log, "a") as f:
                f.write(("%s %s" % (cmd, args[0] if args else "")).strip() + "\n")
        return FTPHandler.process_command(self, cmd, *args, **kwargs)


if "--refuse-allo" in sys.argv:
    def ftp_ALLO(self, line):
        self.respond("504 ALLO refused here.")
    Handler.ftp_ALLO = ftp_ALLO

if "--no-active" in sys.argv:
    def ftp_PORT(self, line):
        self.respond("500 Active mode is not allowed.")
    Handler.ftp_PORT = ftp_PORT
    Handler.ftp_EPRT = ftp_PORT

if "--drop-after" in sys.argv:
    limit = int(sys.argv[sys.argv.index("--drop-after") + 1])

    class Dropping(DTPHandler):
        def handle_read(self):
            DTPHandler.handle_read(self)
            if self.tot_bytes_received >= limit:
                self.cmd_channel.close()  # control and data go together
        handle_read_event = handle_read
    Handler.dtp_handler = Dropping

Handler.authorizer = auth
Handler.banner = "lab ready"
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.address[1], flush=True)
server.serve_forever()
