#!/usr/bin/env python3
"""A stand-in for a Nominatim place search service on loopback.

Prints the port it listens on, then answers GET /search by the text asked (q): "nada"
finds nothing, "roto" gets an HTTP 500, any other text 12 places named after it (whatever
limit is asked), with their coordinates as strings as the real service sends them. Every
request's path, query and User-Agent go to the file named as the first argument.
"""
import http.server
import json
import sys
import urllib.parse

LOG = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(url.query)
        with open(LOG, "a", encoding="utf-8") as log:
            log.write(json.dumps({"path": url.path, "query": {k: v[0] for k, v in query.items()},
                                  "agent": self.headers.get("User-Agent", "")}) + "\n")
        text = query.get("q", [""])[0]
        if url.path != "/search" or text == "roto":
            self.send_response(500)
            self.end_headers()
            return
        places = [] if text == "nada" else [
            {"name": f"{text} {i}", "display_name": f"{text} {i}, A Coruña, Galicia, España",
             "lat": f"{43.3 + i / 1000:.7f}", "lon": "-8.4000000"}
            for i in range(1, 13)]
        body = json.dumps(places).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
