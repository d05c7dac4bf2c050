#!/usr/bin/env python3
"""An HTTPS file server on loopback for the update feed tests.

Usage: feed_server.py ROOT CERT KEY. Serves the files of ROOT over TLS with the given
certificate chain and key, and prints the port it listens on. Two kinds of path send the
request on: /redirect-http/NAME to http://127.0.0.1:PORT/NAME and /redirect-https/NAME to
https://127.0.0.1:PORT/NAME.
"""
import functools
import http.server
import ssl
import sys

ROOT, CERT, KEY = sys.argv[1:4]


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        for prefix, scheme in (("/redirect-http/", "http"), ("/redirect-https/", "https")):
            if self.path.startswith(prefix):
                port = self.server.server_address[1]
                target = "%s://127.0.0.1:%d/%s" % (scheme, port, self.path[len(prefix):])
                self.send_response(302)
                self.send_header("Location", target)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
        super().do_GET()

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(
    ("127.0.0.1", 0), functools.partial(Handler, directory=ROOT))
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(CERT, KEY)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
