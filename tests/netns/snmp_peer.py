#!/usr/bin/env python3
"""A printer's SNMP side that answers in the long length form, as some printers do, for the namespace
tests: the sysObjectID request gets the maker's object identifier in a GetResponse whose lengths are
all written with 0x82 and two bytes; a sysName request gets NAME.

    snmp_peer.py ADDRESS PORT READYFILE NAME [CUT]

With CUT the sysObjectID answer is cut to that many bytes.
"""
import socket
import struct
import sys

SYS_OBJECT_ID = bytes([0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x02, 0x00])
SYS_NAME = bytes([0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x05, 0x00])
MAKER = bytes([0x2B, 0x06, 0x01, 0x04, 0x01, 0x86, 0x8D, 0x1F, 0x01])  # 1.3.6.1.4.1.99999.1


def long_tlv(tag: int, body: bytes) -> bytes:
    return bytes([tag, 0x82]) + struct.pack("!H", len(body)) + body


def short_tlv(tag: int, body: bytes) -> bytes:
    return bytes([tag, len(body)]) + body


def response(request_id: int, name: bytes, value: bytes, long_form: bool) -> bytes:
    tlv = long_tlv if long_form else short_tlv
    head = short_tlv(0x02, bytes([request_id])) + short_tlv(0x02, b"\0") + short_tlv(0x02, b"\0")
    binding = tlv(0x30, tlv(0x30, short_tlv(0x06, name) + value))
    pdu = tlv(0xA2, head + binding)
    return tlv(0x30, short_tlv(0x02, b"\0") + short_tlv(0x04, b"public") + pdu)


def main() -> None:
    address, port, ready, name = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4].encode()
    cut = int(sys.argv[5]) if len(sys.argv) > 5 else None
    peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    peer.bind((address, port))
    open(ready, "w").close()
    while True:
        request, sender = peer.recvfrom(2048)
        at = request.find(b"\x02\x01")  # version, then the request id after the community
        request_id = request[at + 15] if len(request) > at + 15 else 0
        if SYS_OBJECT_ID in request:
            answer = response(request_id, SYS_OBJECT_ID, short_tlv(0x06, MAKER), True)
            peer.sendto(answer[:cut] if cut else answer, sender)
        elif SYS_NAME in request:
            peer.sendto(response(request_id, SYS_NAME, short_tlv(0x04, name), False), sender)


main()
