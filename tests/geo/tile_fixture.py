#!/usr/bin/env python3
"""A stand-in for an XYZ raster tile server on loopback.

Prints the port it listens on, then answers GET /{z}/{x}/{y}.png with a 256-pixel PNG of one
colour: red = x % 256, green = y % 256, blue = z * 10, fresh for 60 s. Tiles of zoom 18 are
held until the client goes away (or 20 s); zoom 17 answers 404. With --every-zoom after the
log file, every zoom answers at once. Every request's path and User-Agent go, one JSON line each,
to the file named as the first argument.
"""
import http.server
import json
import re
import struct
import sys
import zlib

LOG = sys.argv[1]
EVERY_ZOOM = "--every-zoom" in sys.argv[2:]


def png(red, green, blue):
    row = b"\x00" + bytes((red, green, blue)) * 256
    raw = zlib.compress(row * 256)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", 256, 256, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", raw) + chunk(b"IEND", b"")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        with open(LOG, "a", encoding="utf-8") as log:
            log.write(json.dumps({"path": self.path, "agent": self.headers.get("User-Agent", "")}) + "\n")
        match = re.fullmatch(r"/(\d+)/(\d+)/(\d+)\.png", self.path)
        if not match or (match.group(1) == "17" and not EVERY_ZOOM):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        z, x, y = (int(g) for g in match.groups())
        if z == 18 and not EVERY_ZOOM:
            self.connection.settimeout(20)
            try:
                self.connection.recv(1)
            except OSError:
                pass
            return
        body = png(x % 256, y % 256, z * 10 % 256)
        self.send_response(200)
        self.send_header("Content-Type", "image/png")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "max-age=60")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
