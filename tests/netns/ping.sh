#!/usr/bin/env bash
# PingHost inside a namespace: the kernel's own echo reply from 127.77.0.2 counts; with echo requests
# ignored nothing comes and the answer is false within 1.5 s; a reply a third program sends from the
# target counts only when it carries our identifier and sequence.
# Run through in-netns.sh:  tests/netns/in-netns.sh tests/netns/ping.sh SETUPCTL
set -euo pipefail
setupctl=${1:?usage: ping.sh SETUPCTL}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
peer=""
cleanup() {
    if [ -n "$peer" ]; then kill -- "$peer" 2>/dev/null || true; wait "$peer" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
export PRINTSUITE_ROOT="$work/root"
mkdir -p "$PRINTSUITE_ROOT"

failures=0
check() {
    local label=$1 expected=$2 got
    got=$("$setupctl" PingHost 127.77.0.2)
    if [ "$got" = "result=$expected" ]; then echo "ok   $label"; else
        echo "FAIL $label: expected result=$expected, got $got"; failures=$((failures + 1)); fi
}
# third MODE LABEL EXPECTED: a peer answering in MODE, then the ping.
third() {
    rm -f "$work/ready"
    python3 "$here/ping_peer.py" 127.77.0.2 "$work/ready" "$1" &
    peer=$!
    for _ in $(seq 50); do [ -f "$work/ready" ] && break; sleep 0.1; done
    [ -f "$work/ready" ] || { echo "the ping peer did not start" >&2; exit 1; }
    check "$2" "$3"
    wait "$peer" 2>/dev/null || true
    peer=""
}

check "the namespace's kernel answers" 1
sysctl -q -w net.ipv4.icmp_echo_ignore_all=1
# The wait itself, apart from the program's start: a call that sends nothing gives the start's cost.
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
started=$(now_ms)
"$setupctl" IsIPv6AddressText ::1 >/dev/null
baseline=$(( $(now_ms) - started ))
started=$(now_ms)
check "nobody answers" 0
spent=$(( $(now_ms) - started - baseline ))
if [ "$spent" -lt 1500 ]; then echo "ok   the wait ended after about $spent ms"; else
    echo "FAIL the wait ended after about $spent ms"; failures=$((failures + 1)); fi
third wrongseq "a reply with another sequence does not count" 0
third wrongid "a reply with another identifier does not count" 0
third exact "our identifier and sequence from the target count" 1
exit $failures
