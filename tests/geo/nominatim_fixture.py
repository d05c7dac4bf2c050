#!/usr/bin/env python3
"""A stand-in for a Nominatim reverse-geocoding service on loopback.

Prints the port it listens on, then answers GET /reverse by the latitude asked:
1 a museum in a city, 2 a street in a village, 3 {"error": ...}, 4 an HTTP 500,
5 text that is not JSON. Every request line and User-Agent goes to the file named
as the first argument.
"""
import http.server
import json
import sys
import urllib.parse

LOG = sys.argv[1]

ANSWERS = {
    "1": {"category": "tourism", "name": "Museo del Prado",
          "address": {"road": "Paseo del Prado", "suburb": "Retiro", "city": "Madrid",
                      "state": "Comunidad de Madrid", "country": "España", "country_code": "es"}},
    "2": {"category": "highway", "name": "Rúa Nova",
          "address": {"road": "Rúa Nova", "village": "Arzúa", "province": "A Coruña",
                      "state": "Galicia", "country": "España", "country_code": "es"}},
    "3": {"error": "Unable to geocode"},
}


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(url.query)
        with open(LOG, "a", encoding="utf-8") as log:
            log.write(json.dumps({"path": url.path, "query": {k: v[0] for k, v in query.items()},
                                  "agent": self.headers.get("User-Agent", "")}) + "\n")
        lat = query.get("lat", ["0"])[0].split(".")[0]
        if lat == "4":
            self.send_response(500)
            self.end_headers()
            return
        body = b"esto no es JSON" if lat == "5" else json.dumps(ANSWERS.get(lat, {})).encode()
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
