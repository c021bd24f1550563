#!/usr/bin/env bash
# Runs a command in a private network namespace of its own: only a loopback interface, up, with the
# search's local address 127.77.0.1 added, so nothing the command sends can reach any other host.
# Exits 77 (ctest's skip) and says why when no namespace can be made (not root, no unshare).
#   tests/netns/in-netns.sh COMMAND ARGS...
set -euo pipefail
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null || ! command -v ip >/dev/null; then
    echo "SKIP: network namespace tests need root, unshare and ip" >&2
    exit 77
fi
if ! unshare --net true 2>/dev/null; then
    echo "SKIP: this machine cannot make a network namespace" >&2
    exit 77
fi
exec unshare --net bash -c 'ip link set lo up && ip addr add 127.77.0.1/32 dev lo && exec "$@"' netns "$@"
