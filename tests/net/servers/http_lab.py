#!/usr/bin/python3
"""An HTTP(S) server on 127.0.0.1 for the network tests: files of a folder, and answers
that bend the rules. Prints its port on the first line of its output.

  http_lab.py ROOT [--tls CERT KEY] [--silent]
"""
import http.server
import os
import socket
import socketserver
import ssl
import sys
import threading
import time

ROOT = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def head(self, status, length, extra=()):
        self.send_response(status)
        for k, v in extra:
            self.send_header(k, v)
        if length is not None:
            self.send_header("Content-Length", str(length))
        self.end_headers()

    def do_POST(self):
        self.do_GET()

    def do_PUT(self):
        self.do_GET()

    def do_GET(self):
        p = self.path
        if p.startswith("/file/"):
            name = os.path.join(ROOT, os.path.basename(p[6:]))
            if not os.path.isfile(name):
                body = b"no such file"
                self.head(404, len(body))
                self.wfile.write(body)
                return
            size = os.path.getsize(name)
            self.head(200, size, [("Content-Type", "application/octet-stream"),
                                  ("Last-Modified", "Tue, 15 Nov 1994 12:45:26 GMT")])
            with open(name, "rb") as f:
                while True:
                    b = f.read(1 << 20)
                    if not b:
                        break
                    self.wfile.write(b)
        elif p.startswith("/pattern/"):
            # n bytes of a repeating pattern, made on the fly (bodies of any size)
            n = int(p[9:])
            self.head(200, n)
            block = bytes(range(256)) * 4096
            while n > 0:
                part = block[:min(n, len(block))]
                self.wfile.write(part)
                n -= len(part)
        elif p == "/echo":
            n = int(self.headers.get("Content-Length") or 0)
            got = self.rfile.read(n) if n else b""
            text = ("method=%s\nagent=%s\nreferer=%s\nx-test=%s\nauthorization=%s\nbody=" % (
                self.command, self.headers.get("User-Agent"), self.headers.get("Referer"),
                self.headers.get("X-Test"), self.headers.get("Authorization"))).encode() + got
            self.head(200, len(text), [("Content-Type", "text/plain")])
            self.wfile.write(text)
        elif p == "/nolength":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"a body without a length")
            self.close_connection = True
        elif p == "/zeros":
            body = b"ab\x00cd\x00\x00ef"
            self.head(200, len(body))
            self.wfile.write(body)
        elif p.startswith("/lie/"):
            kind = p[5:]
            body = b"0123456789"
            length = {"larger": "20", "smaller": "5", "negative": "-5", "huge": "9" * 40}[kind]
            self.send_response(200)
            self.send_header("Content-Length", length)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)
            self.close_connection = True
        elif p == "/bigheaders":
            self.send_response(200)
            for i in range(1024):
                self.send_header("X-Filler-%d" % i, "f" * 1000)
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"ok")
        elif p == "/loop":
            self.head(302, 0, [("Location", "/loop")])
        elif p == "/cutoff":
            self.head(200, 100000)
            self.wfile.write(b"x" * 1000)
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
        elif p == "/stall":
            self.head(200, 2000)
            self.wfile.write(b"y" * 1000)
            self.wfile.flush()
            time.sleep(30)
        elif p == "/status":
            self.head(404, 4, [("Content-Type", "text/html")])
            self.wfile.write(b"gone")
        else:
            self.head(404, 0)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def silent():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    print(s.getsockname()[1], flush=True)
    held = []
    while True:
        c, _ = s.accept()
        held.append(c)  # accepted, never answered


if "--silent" in sys.argv:
    silent()
srv = Server(("127.0.0.1", 0), Handler)
if "--tls" in sys.argv:
    i = sys.argv.index("--tls")
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(sys.argv[i + 1], sys.argv[i + 2])
    srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
print(srv.server_address[1], flush=True)
srv.serve_forever()
