#!/usr/bin/env python3
"""A printer's SLP side for the namespace tests: answers every datagram on ADDRESS:PORT with each of
the replies given (attribute texts after a fixed SLPv2 AttrRply head), until it is killed.

    slp_peer.py ADDRESS PORT READYFILE REPLY...

A REPLY of the form "pad:N:TEXT" is the text padded with blanks so the whole datagram has N bytes.
With SLP_PEER_LOG set, every datagram received is appended to that file in hexadecimal, one a line.
"""
import os
import socket
import sys

HEAD = bytes([0x02, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x31, 0xCC, 0x00, 0x02]) + b"en"


def datagram(spec):
    if spec.startswith("pad:"):
        _, size, text = spec.split(":", 2)
        body = HEAD + text.encode()
        return body + b" " * (int(size) - len(body))
    return HEAD + spec.encode()


def main():
    address, port, ready = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    replies = [datagram(spec) for spec in sys.argv[4:]]
    family = socket.AF_INET6 if ":" in address else socket.AF_INET
    peer = socket.socket(family, socket.SOCK_DGRAM)
    peer.bind((address, port))
    open(ready, "w").close()
    log = os.environ.get("SLP_PEER_LOG")
    while True:
        request, sender = peer.recvfrom(2048)
        if log:
            with open(log, "a") as out:
                out.write(request.hex() + "\n")
        for reply in replies:
            peer.sendto(reply, sender)


main()
