#!/usr/bin/env python3
"""A third program on the target's address that answers the first echo request it sees itself.

ping_peer.py ADDRESS READYFILE MODE: MODE "exact" mirrors the request's identifier and sequence,
"wrongseq" answers with the sequence plus one, "wrongid" with another identifier. The namespace's
kernel is told to ignore echo requests, so this answer is the only one.
"""
import socket
import struct
import sys


def checksum(data: bytes) -> int:
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    total = (total >> 16) + (total & 0xFFFF)
    total += total >> 16
    return ~total & 0xFFFF


def main() -> None:
    address, ready, mode = sys.argv[1:4]
    s = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP)
    s.bind((address, 0))
    s.settimeout(10)
    open(ready, "w").close()
    while True:
        data, sender = s.recvfrom(2048)
        icmp = data[(data[0] & 0x0F) * 4:]
        if len(icmp) < 8 or icmp[0] != 8:
            continue
        ident, seq = struct.unpack("!HH", icmp[4:8])
        if mode == "wrongseq":
            seq = (seq + 1) & 0xFFFF
        elif mode == "wrongid":
            ident = (ident + 1) & 0xFFFF
        reply = bytearray(struct.pack("!BBHHH", 0, 0, 0, ident, seq) + icmp[8:])
        struct.pack_into("!H", reply, 2, checksum(bytes(reply)))
        s.sendto(bytes(reply), (sender[0], 0))
        return


if __name__ == "__main__":
    main()
