#!/usr/bin/env python3
"""A stand-in for a Photon geocoder on loopback.

Prints the port it listens on, then answers GET /api by the text asked (q): "nada" finds
nothing, "roto" gets an HTTP 500, any other text 12 places named after it (whatever limit is
asked), as GeoJSON features with their coordinates as longitude then latitude; the third has no
name of its own, only a street. Every request's path, query and User-Agent go to the file named
as the first argument.
"""
import http.server
import json
import sys
import urllib.parse

LOG = sys.argv[1]


def feature(text, i):
    properties = {"name": f"{text} {i}", "city": "A Coruña", "state": "Galicia",
                  "country": "España", "osm_key": "place", "osm_value": "village"}
    if i == 3:
        del properties["name"]
        properties.update({"street": "Rúa Real", "housenumber": "7"})
    return {"type": "Feature", "properties": properties,
            "geometry": {"type": "Point", "coordinates": [-8.4, 43.3 + i / 1000]}}


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(url.query)
        with open(LOG, "a", encoding="utf-8") as log:
            log.write(json.dumps({"path": url.path, "query": {k: v[0] for k, v in query.items()},
                                  "agent": self.headers.get("User-Agent", "")}) + "\n")
        text = query.get("q", [""])[0]
        if url.path.rstrip("/") != "/api" or text == "roto":
            self.send_response(500)
            self.end_headers()
            return
        features = [] if text == "nada" else [feature(text, i) for i in range(1, 13)]
        body = json.dumps({"type": "FeatureCollection", "features": features}).encode()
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
