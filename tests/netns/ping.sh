#!/usr/bin/env bash
# PingHost inside a namespace: the kernel's own echo reply from 127.77.0.2 counts; with echo requests
# ignored nothing comes and the answer is false within 1.5 s; a reply a third program sends from the
# target counts only when it carries our identifier and sequence.
# Run through in-netns.sh:  tests/netns/in-netns.sh tests/netns/ping.sh SETUPCTL
set -euo pipefail
setupctl=${1:?usage: ping.sh SETUPCTL}
. "$(dirname "$0")/peer_lib.sh"

# check LABEL EXPECTED: the ping's answer, 1 or 0.
check() { expect "$1" "result=$2" "$("$setupctl" PingHost 127.77.0.2)"; }
# third MODE LABEL EXPECTED: a peer answering in MODE, then the ping; the peer ends after its answer.
third() {
    start_peer ping ping_peer.py 127.77.0.2 "$work/ready" "$1"
    check "$2" "$3"
    wait "$helper" 2>/dev/null || true
    helper=""
}

check "the namespace's kernel answers" 1
sysctl -q -w net.ipv4.icmp_echo_ignore_all=1
# The wait itself, apart from the program's start: a call that sends nothing gives the start's cost.
# A busy machine only adds time, so the shortest of three tries measures the wait.
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
spent=""
for try in 1 2 3; do
    started=$(now_ms)
    "$setupctl" IsIPv6AddressText ::1 >/dev/null
    baseline=$(( $(now_ms) - started ))
    started=$(now_ms)
    check "nobody answers (try $try)" 0
    this=$(( $(now_ms) - started - baseline ))
    if [ -z "$spent" ] || [ "$this" -lt "$spent" ]; then spent=$this; fi
    [ "$spent" -lt 1500 ] && break
done
if [ "$spent" -lt 1500 ]; then echo "ok   the wait ended after about $spent ms"; else
    echo "FAIL the wait ended after about $spent ms"; failures=$((failures + 1)); fi
third wrongseq "a reply with another sequence does not count" 0
third wrongid "a reply with another identifier does not count" 0
third exact "our identifier and sequence from the target count" 1
exit $failures
