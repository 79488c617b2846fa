#!/usr/bin/env python3
"""HTTP test server for the transfer, update list and setup tests.

Binds to 127.0.0.1 on a free port, prints "PORT <n>" and serves until it is
told to stop (/_quit), its parent goes away, or its lifetime runs out.

Routes (every response carries Content-Length):
  /file/<name>           a file from --root (404 page when missing)
  /status/<code>         that status with an HTML body
  /redirect/<n>          a chain of n redirects ending in 200 "redirected"
  /location?<url>        a redirect to <url> (percent-escapes decoded), any scheme
  /empty                 200 with an empty body
  /zero                  a zero byte in the middle of a JSON text
  /bom                   a JSON text behind a UTF-8 byte-order mark
  /bytes/<n>             n bytes of a repeating pattern
  /broken/<n>/<m>        announces n bytes, sends m, then breaks the connection
  /stall/<m>             announces more than it sends: m bytes, then silence
  /slow/<rate>/<name>    a file from --root at about rate bytes a second
  /slow-nosize/<rate>/<name>  the same without a Content-Length
  /headers               the request headers as a JSON object
  /stream/<n>            n bytes sent in 1 MiB chunks from one block in memory
  /flaky/<what>?<opts>   a file from --root, or with <what> "bytes-<n>" n bytes
                         of the repeating pattern, over a poor line: the first
                         `cuts` answers (counted per URL) send `after` bytes of
                         their body and then break the connection (or, with
                         stall=1, go silent for --stall-seconds). A Range
                         "bytes=<first>-" gets 206 and the rest, unless
                         range=ignore, or If-Range names another validator;
                         range=shifted sends the rest from one byte earlier.
                         validator=etag (the default) sends ETag "v1", or a new
                         one per answer with etag=change; validator=date sends
                         only Last-Modified; validator=none neither. rate=<n>
                         sends about n bytes a second.
  /via-only/<name>       a file from --root only when the request came through
                         a proxy that adds a Via header, else an HTML error page
  /late/<s>/<route...>   the answer of /<route...>, after <s> seconds of silence
  /_requests             JSON list of the requests seen so far
  /_quit                 stops the server
"""
import argparse
import json
import os
import socket
import socketserver
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, HTTPServer

REQUESTS = []
LOCK = threading.Lock()
FLAKY = {}  # answers given so far, per URL
DATE = "Tue, 01 Dec 2026 10:00:00 GMT"


def pattern(n):
    block = bytes(range(32, 127)) * 64
    out = bytearray()
    while len(out) < n:
        out += block
    return bytes(out[:n])


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, code, body, content_type="text/html; charset=utf-8", extra=None):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        for key, value in (extra or {}).items():
            self.send_header(key, value)
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        self.close_connection = True

    def error_page(self, code):
        body = ("<!DOCTYPE html><html><head><title>%d</title></head>"
                "<body><h1>Error %d</h1></body></html>" % (code, code)).encode()
        self.send_body(code, body)

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        with LOCK:
            REQUESTS.append({"path": self.path, "time": time.time(),
                             "headers": {k: v for k, v in self.headers.items()}})
        parts = [p for p in path.split("/") if p]
        route = parts[0] if parts else ""
        if route == "late" and len(parts) >= 3:
            # Accepted and read, then nothing until the time is up.
            time.sleep(min(float(parts[1]), self.server.lifetime))
            parts = parts[2:]
            route = parts[0]
            self.path = "/" + "/".join(parts) + ("?" + self.path.split("?", 1)[1] if "?" in self.path else "")
        root = self.server.root

        if route in ("file", "via-only") and len(parts) >= 2:
            if route == "via-only" and "Via" not in self.headers:
                return self.error_page(502)
            name = "/".join(parts[1:])
            full = os.path.realpath(os.path.join(root, name))
            if not full.startswith(os.path.realpath(root) + os.sep) or not os.path.isfile(full):
                return self.error_page(404)
            with open(full, "rb") as f:
                return self.send_body(200, f.read(), "application/octet-stream")
        if route in ("slow", "slow-nosize") and len(parts) >= 3:
            # A file from --root at about <rate> bytes a second, with its size
            # announced or (slow-nosize) sent until the connection closes.
            rate = max(1, int(parts[1]))
            full = os.path.realpath(os.path.join(root, "/".join(parts[2:])))
            if not full.startswith(os.path.realpath(root) + os.sep) or not os.path.isfile(full):
                return self.error_page(404)
            with open(full, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if route == "slow":
                self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            piece = max(1, rate // 20)
            try:
                for start in range(0, len(body), piece):
                    self.wfile.write(body[start:start + piece])
                    self.wfile.flush()
                    time.sleep(0.05)
            except OSError:
                pass  # the client gave up
            self.close_connection = True
            return
        if route == "flaky" and len(parts) == 2:
            return self.flaky(parts[1], urllib.parse.parse_qs(self.path.split("?", 1)[1] if "?" in self.path else ""))
        if route == "status" and len(parts) == 2:
            return self.error_page(int(parts[1]))
        if route == "redirect" and len(parts) == 2:
            n = int(parts[1])
            if n <= 0:
                return self.send_body(200, b"redirected", "text/plain")
            return self.send_body(302, b"", extra={"Location": "/redirect/%d" % (n - 1)})
        if route == "location" and "?" in self.path:
            target = urllib.parse.unquote(self.path.split("?", 1)[1])
            return self.send_body(302, b"", extra={"Location": target})
        if route == "empty":
            return self.send_body(200, b"", "application/json")
        if route == "zero":
            return self.send_body(200, b'{"a":1}\x00{"b":2}', "application/json")
        if route == "bom":
            return self.send_body(200, b'\xef\xbb\xbf{"a":1}', "application/json")
        if route == "bytes" and len(parts) == 2:
            return self.send_body(200, pattern(int(parts[1])), "application/octet-stream")
        if route == "stream" and len(parts) == 2:
            total = int(parts[1])
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(total))
            self.send_header("Connection", "close")
            self.end_headers()
            block = self.server.block
            sent = 0
            while sent < total:
                piece = block[:min(1 << 20, total - sent)]
                self.wfile.write(piece)
                sent += len(piece)
            self.close_connection = True
            return
        if route == "broken" and len(parts) == 3:
            total, sent = int(parts[1]), int(parts[2])
            self.send_response(200)
            self.send_header("Content-Length", str(total))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(pattern(sent))
            self.wfile.flush()
            self.close_connection = True
            return
        if route == "stall" and len(parts) == 2:
            sent = int(parts[1])
            self.send_response(200)
            self.send_header("Content-Length", str(sent + 1000))
            self.end_headers()
            self.wfile.write(pattern(sent))
            self.wfile.flush()
            time.sleep(self.server.stall_seconds)
            self.close_connection = True
            return
        if route == "headers":
            body = json.dumps({k: v for k, v in self.headers.items()}).encode()
            return self.send_body(200, body, "application/json")
        if route == "_requests":
            with LOCK:
                body = json.dumps(REQUESTS).encode()
            return self.send_body(200, body, "application/json")
        if route == "_quit":
            self.send_body(200, b"bye", "text/plain")
            threading.Thread(target=self.server.shutdown, daemon=True).start()
            return
        return self.error_page(404)


    def flaky(self, what, query):
        option = lambda name, default="": query.get(name, [default])[0]
        key = self.path
        with LOCK:
            answer = FLAKY.get(key, 0)
            FLAKY[key] = answer + 1
        if what.startswith("bytes-"):
            size = int(what[6:])
            block = memoryview(self.server.block)

            def piece(first, length):  # the pattern from first on
                start = first % 95
                return block[start:start + min(length, len(block) - 95)]
        else:
            full = os.path.realpath(os.path.join(self.server.root, what))
            if not full.startswith(os.path.realpath(self.server.root) + os.sep) or not os.path.isfile(full):
                return self.error_page(404)
            with open(full, "rb") as f:
                data = f.read()
            size = len(data)

            def piece(first, length):
                return data[first:first + min(length, 1 << 20)]
        validator = option("validator", "etag")
        etag = '"v%d"' % (answer + 1 if option("etag") == "change" else 1)
        current = {"etag": etag, "date": DATE}.get(validator)
        first = 0
        wanted = self.headers.get("Range", "")
        if wanted.startswith("bytes=") and wanted.endswith("-") and option("range") != "ignore":
            guard = self.headers.get("If-Range")
            if guard is None or guard == current:
                first = int(wanted[6:-1]) - (option("range") == "shifted")
        self.send_response(206 if first else 200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size - first))
        if first:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, size - 1, size))
        if validator == "etag":
            self.send_header("ETag", etag)
        if validator == "date":
            self.send_header("Last-Modified", DATE)
        self.send_header("Connection", "close")
        self.end_headers()
        cut = answer < int(option("cuts", "0"))
        left = min(int(option("after", "0")), size - first) if cut else size - first
        rate = int(option("rate", "0"))
        offset = first
        try:
            while left > 0:
                chunk = piece(offset, min(left, max(1, rate // 20)) if rate else left)
                self.wfile.write(chunk)
                offset += len(chunk)
                left -= len(chunk)
                if rate:
                    time.sleep(0.05)
            if cut and option("stall") == "1":
                time.sleep(self.server.stall_seconds)
            elif cut:
                self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass  # the client gave up
        self.close_connection = True


class Server(socketserver.ThreadingMixIn, HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=".")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--lifetime", type=float, default=900.0)
    parser.add_argument("--stall-seconds", type=float, default=90.0)
    parser.add_argument("--tls-cert", help="serve HTTPS with this certificate (PEM, key included)")
    args = parser.parse_args()

    server = Server(("127.0.0.1", args.port), Handler)
    if args.tls_cert:
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    server.root = args.root
    server.stall_seconds = args.stall_seconds
    server.lifetime = args.lifetime
    server.block = pattern((1 << 20) + 95)
    parent = os.getppid()

    def watchdog():
        deadline = time.time() + args.lifetime
        while time.time() < deadline and os.getppid() == parent:
            time.sleep(0.5)
        server.shutdown()

    threading.Thread(target=watchdog, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever(poll_interval=0.2)


if __name__ == "__main__":
    sys.exit(main())
