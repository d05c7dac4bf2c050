#!/usr/bin/env python3
"""FTP client scenarios against `kavlo-probe ftpd`, with Python's ftplib.

    ftp_client.py replies PORT USER PASSWORD JPEG   one reply per step, as a JSON object
    ftp_client.py wrong PORT USER                   ten wrong passwords from this address
    ftp_client.py hold PORT USER PASSWORD           starts an upload, prints "uploading" and
                                                    waits for standard input to close
    ftp_client.py reset PORT USER PASSWORD NAME     starts an upload of NAME, prints "uploading",
                                                    and on a line of standard input resets its
                                                    data connection, prints the reply and waits
                                                    for standard input to close
"""

import ftplib
import io
import json
import socket
import struct
import sys
import threading


def connect(port):
    ftp = ftplib.FTP()
    ftp.connect("127.0.0.1", port, timeout=20)
    return ftp


def answer(call):
    """The server's reply to a call, or the text of the error it raised."""
    try:
        return call()
    except ftplib.all_errors as error:
        return str(error) if str(error) else type(error).__name__


def replies(port, user, password, jpeg_path):
    with open(jpeg_path, "rb") as handle:
        jpeg = handle.read()
    ftp = connect(port)
    ftp.login(user, password)
    result = {
        "truncated": answer(lambda: ftp.storbinary("STOR cut.jpg", io.BytesIO(jpeg[: len(jpeg) // 2]))),
        "emptyJpeg": answer(lambda: ftp.storbinary("STOR empty.jpg", io.BytesIO(b""))),
        "emptyTmp": answer(lambda: ftp.storbinary("STOR empty.tmp", io.BytesIO(b""))),
        "climbing": answer(lambda: ftp.storbinary("STOR ../x.jpg", io.BytesIO(jpeg))),
        "delete": answer(lambda: ftp.delete("x.jpg")),
        "portElsewhere": answer(lambda: ftp.sendcmd("PORT 127,0,0,2,4,0")),
        "portLow": answer(lambda: ftp.sendcmd("PORT 127,0,0,1,3,255")),
        "auth": answer(lambda: ftp.sendcmd("AUTH TLS")),
        "retrieve": answer(lambda: ftp.sendcmd("RETR x.jpg")),
        "mkd": answer(lambda: ftp.sendcmd("MKD DCIM")),
        "cwd": answer(lambda: ftp.sendcmd("CWD DCIM")),
        "pwd": answer(lambda: ftp.sendcmd("PWD")),
        "feat": answer(lambda: ftp.sendcmd("FEAT")),
    }
    ftp.quit()
    # A line of 4,097 bytes.
    raw = socket.create_connection(("127.0.0.1", port), timeout=20)
    stream = raw.makefile("rb")
    stream.readline()
    raw.sendall(b"A" * 4097 + b"\r\n")
    result["longLine"] = stream.readline().decode("utf-8").rstrip("\r\n")
    result["longLineThen"] = stream.read().decode("utf-8")
    raw.close()
    print(json.dumps(result))


def wrong(port, user):
    answers = []
    lock = threading.Lock()

    def session():
        ftp = connect(port)
        ftp.sendcmd("USER " + user)
        for _ in range(3):
            reply = answer(lambda: ftp.sendcmd("PASS wrong"))
            with lock:
                answers.append(reply)
        ftp.close()

    # Three sessions at once: nine wrong passwords in the time of three.
    threads = [threading.Thread(target=session) for _ in range(3)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    # The tenth ends the session without an answer.
    ftp = connect(port)
    ftp.sendcmd("USER " + user)
    answers.append(answer(lambda: ftp.sendcmd("PASS wrong")))
    # The address is now cut at once.
    answers.append(answer(lambda: connect(port).getwelcome()))
    print(json.dumps(sorted(answers)))


def hold(port, user, password):
    ftp = connect(port)
    ftp.login(user, password)
    ftp.voidcmd("TYPE I")
    data = ftp.transfercmd("STOR held.nef")
    data.sendall(b"r" * 100000)
    print("uploading", flush=True)
    sys.stdin.read()
    data.close()


def reset(port, user, password, name):
    ftp = connect(port)
    ftp.login(user, password)
    ftp.voidcmd("TYPE I")
    data = ftp.transfercmd("STOR " + name)
    data.sendall(b"r" * 100000)
    print("uploading", flush=True)
    sys.stdin.readline()
    # A close with a zero linger time cuts the connection with a reset.
    data.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    data.close()
    print(answer(ftp.voidresp), flush=True)
    sys.stdin.read()
    ftp.quit()


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "replies":
        replies(int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5])
    elif command == "wrong":
        wrong(int(sys.argv[2]), sys.argv[3])
    elif command == "hold":
        hold(int(sys.argv[2]), sys.argv[3], sys.argv[4])
    elif command == "reset":
        reset(int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5])
