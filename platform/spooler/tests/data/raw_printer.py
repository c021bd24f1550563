#!/usr/bin/env python3
"""A raw-port printer on 127.0.0.1: prints its port, takes one job and stores its bytes in argv[1]."""
import socket
import sys

with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as server:
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    print(server.getsockname()[1], flush=True)
    connection, _ = server.accept()
    with connection, open(sys.argv[1], "wb") as out:
        while True:
            data = connection.recv(65536)
            if not data:
                break
            out.write(data)
