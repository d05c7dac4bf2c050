#!/usr/bin/env python3
"""An FTP or explicit-FTPS server for the upload tests, on a free loopback port.

Prints "ready PORT" once it listens, and appends every command it receives (the password left
out) to the file given by --log, one per line, before answering it. With --bad-passive it answers
PASV and EPSV with a bare "200", which no client can open a data connection from.
"""
import argparse
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


def logged(base, log_path, bad_passive=False):
    class Handler(base):
        def pre_process_command(self, line, cmd, arg):
            with open(log_path, "a", encoding="utf-8") as log:
                log.write(cmd if cmd == "PASS" or not arg else f"{cmd} {arg}")
                log.write("\n")
            return super().pre_process_command(line, cmd, arg)

        def ftp_PASV(self, line):
            if bad_passive:
                self.respond("200 Passive mode is not what you think.")
            else:
                super().ftp_PASV(line)

        def ftp_EPSV(self, line):
            if bad_passive:
                self.respond("200 Extended passive mode neither.")
            else:
                super().ftp_EPSV(line)
    return Handler


class WaitingDTPHandler(TLS_DTPHandler):
    # A data connection whose TLS handshake starts before the transfer command would otherwise
    # be dropped: keep reading it until the handshake is done.
    def readable(self):
        return self._ssl_accepting or super().readable()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--bad-passive", action="store_true")
    arguments = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(arguments.user, arguments.password, arguments.root, perm="elradfmwMT")
    # The anonymous login of press drop boxes: any password, or none.
    if arguments.user != "anonymous":
        authorizer.add_anonymous(arguments.root, perm="elradfmwMT")
    if arguments.cert:
        handler = logged(TLS_FTPHandler, arguments.log, arguments.bad_passive)
        handler.certfile = arguments.cert
        handler.dtp_handler = WaitingDTPHandler
    else:
        handler = logged(FTPHandler, arguments.log, arguments.bad_passive)
    handler.authorizer = authorizer
    handler.permit_privileged_ports = True
    server = FTPServer(("127.0.0.1", 0), handler)
    print("ready", server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
