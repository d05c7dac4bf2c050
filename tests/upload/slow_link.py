#!/usr/bin/env python3
"""A slow network link in front of an FTP server, for the upload tests, on loopback.

Listens on --address at the ports of each --pair LISTEN TARGET and relays every connection to
127.0.0.1:TARGET, as a distant server would be reached: what the client sends goes on at --rate
bytes a second at most (the client's system keeps the rest, as it does on a slow uplink), and what
the server sends arrives --delay seconds later. Pairs named with --fast pass both ways at once.
A connection reset on one side is reset on the other, so a client that resets a connection loses
what it had not sent yet, as over a real network. Prints "ready" once it listens.
"""
import argparse
import collections
import selectors
import socket
import struct
import sys
import time

CHUNK = 16384


class Link:
    def __init__(self, client, server, rate, delay):
        self.client = client
        self.server = server
        self.rate = rate
        self.delay = delay
        self.allowance = 0.0
        self.last = time.monotonic()
        self.up = bytearray()              # from the client, not yet taken by the server
        self.down = collections.deque()    # (due time, bytes) for the client
        self.client_eof = False
        self.server_eof = False
        self.up_closed = False
        self.down_closed = False
        self.dead = False


def reset(sock):
    try:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except OSError:
        pass
    sock.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", default="127.0.0.2")
    parser.add_argument("--pair", type=int, nargs=2, action="append", default=[])
    parser.add_argument("--fast", type=int, action="append", default=[])
    parser.add_argument("--rate", type=float, default=2_000_000)
    parser.add_argument("--delay", type=float, default=0.3)
    arguments = parser.parse_args()

    selector = selectors.DefaultSelector()
    listeners = {}
    for listen, target in arguments.pair:
        sock = socket.socket()
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        # Set before listening, so that accepted connections keep it: the client's system, not
        # this relay, holds what the link has not taken yet.
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 32768)
        sock.bind((arguments.address, listen))
        sock.listen(16)
        sock.setblocking(False)
        fast = listen in arguments.fast
        listeners[sock] = (target, 0 if fast else arguments.rate, 0 if fast else arguments.delay)
        selector.register(sock, selectors.EVENT_READ)
    print("ready", flush=True)

    links = []
    while True:
        now = time.monotonic()
        timeout = 0.05
        for link in links:
            if link.down:
                timeout = min(timeout, max(0.0, link.down[0][0] - now))
        for key, _ in selector.select(timeout):
            sock = key.fileobj
            if sock in listeners:
                target, rate, delay = listeners[sock]
                client, _ = sock.accept()
                try:
                    server = socket.create_connection(("127.0.0.1", target))
                except OSError:
                    reset(client)   # the server is gone: as refused as a link allows
                    continue
                client.setblocking(False)
                server.setblocking(False)
                links.append(Link(client, server, rate, delay))
        now = time.monotonic()
        for link in list(links):
            step(link, now)
            if link.dead:
                links.remove(link)


def step(link, now):
    try:
        # From the client, as fast as the link allows.
        if link.rate:
            link.allowance = min(link.allowance + (now - link.last) * link.rate, CHUNK * 4)
        else:
            link.allowance = float(1 << 30)
        link.last = now
        while not link.client_eof and link.allowance >= 1 and len(link.up) < CHUNK * 4:
            try:
                data = link.client.recv(min(CHUNK, int(link.allowance)))
            except BlockingIOError:
                break
            if not data:
                link.client_eof = True
                break
            link.allowance -= len(data)
            link.up += data
        while link.up:
            try:
                sent = link.server.send(link.up)
            except BlockingIOError:
                break
            del link.up[:sent]
        if link.client_eof and not link.up and not link.up_closed:
            link.server.shutdown(socket.SHUT_WR)
            link.up_closed = True
        # From the server, late.
        while not link.server_eof:
            try:
                data = link.server.recv(CHUNK)
            except BlockingIOError:
                break
            if not data:
                link.server_eof = True
                link.down.append((now + link.delay, None))
                break
            link.down.append((now + link.delay, data))
        while link.down and link.down[0][0] <= now:
            due, data = link.down[0]
            if data is None:
                link.client.shutdown(socket.SHUT_WR)
                link.down_closed = True
                link.down.popleft()
                break
            try:
                sent = link.client.send(data)
            except BlockingIOError:
                break
            if sent < len(data):
                link.down[0] = (due, data[sent:])
                break
            link.down.popleft()
        if link.up_closed and link.down_closed and not link.down:
            link.client.close()
            link.server.close()
            link.dead = True
    except OSError:
        reset(link.client)
        reset(link.server)
        link.dead = True


if __name__ == "__main__":
    sys.exit(main())
