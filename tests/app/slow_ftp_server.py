#!/usr/bin/env python3
"""An anonymous FTP server on a free loopback port that takes uploads slowly, so that a session
can quit while an upload is under way.

Prints "ready PORT" once it listens.

usage: slow_ftp_server.py ROOT BYTES_PER_SECOND
"""
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(sys.argv[1], perm="elradfmwMT")
    data = ThrottledDTPHandler
    data.read_limit = int(sys.argv[2])
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.dtp_handler = data
    handler.permit_privileged_ports = True
    server = FTPServer(("127.0.0.1", 0), handler)
    print("ready", server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
