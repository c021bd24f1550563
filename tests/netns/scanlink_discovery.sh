#!/usr/bin/env bash
# The scanner library's network search inside a namespace, against fakescanner's SLP and multicast DNS
# responders: scanctl broadcast with PRINTSUITE_NET pointing at them, on the virtual clock.
#   tests/netns/in-netns.sh tests/netns/scanlink_discovery.sh SCANCTL FAKESCANNER
set -euo pipefail
scanctl=${1:?usage: scanlink_discovery.sh SCANCTL FAKESCANNER}
fake=${2:?usage: scanlink_discovery.sh SCANCTL FAKESCANNER}
work=$(mktemp -d)
responder="" capture=""
cleanup() {
    if [ -n "$capture" ]; then kill -- "$capture" 2>/dev/null || true; wait "$capture" 2>/dev/null || true; fi
    if [ -n "$responder" ]; then kill -- "$responder" 2>/dev/null || true; wait "$responder" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
ip addr add 127.0.0.2/8 dev lo
ip addr add 127.0.0.3/8 dev lo
export PRINTSUITE_ROOT="$work/root"
export PRINTSUITE_CLOCK="virtual:2026-01-01T00:00:00"
mkdir -p "$PRINTSUITE_ROOT"
net="bcast4=127.0.0.9,group6=::1,slp-port=4270,mdns-port=5354"
slp=0206000038200000000031cc0002656e00000017736572766963653a7072696e7465723a7261772d746370000744454641554c5400000000
mdns=0000000000020000000000000c5f686f73742d636f6e666967045f756470056c6f63616c00002100010d5f6e6574776f726b2d7363616e045f746370056c6f63616c0000210001

# responder PROTOCOL ADDRESS ARGS...: a fresh responder and log.
responder() {
    if [ -n "$responder" ]; then kill -- "$responder"; wait "$responder" 2>/dev/null || true; responder=""; fi
    rm -f "$work/log" "$work/ready"
    "$fake" --platform "$1" --udp "$2" --log "$work/log" "${@:3}" > "$work/ready" &
    responder=$!
    for _ in $(seq 50); do grep -q ready "$work/ready" 2>/dev/null && return 0; sleep 0.1; done
    echo "the responder did not start" >&2; exit 1
}
broadcast() { PRINTSUITE_NET=$net "$scanctl" --ini "LLD/Searched Devices=ModelA ModelB" "$@" broadcast 2>&1; }
requests() { grep -c "^H2D udp $1\$" "$work/log" || true; }
locals=$(ip -4 -o addr show dev lo | grep -vc ' 127\.0\.0\.1/' || true)

failures=0
check() {
    local label=$1 expected=$2 got=$3
    if [ "$got" = "$expected" ]; then echo "ok   $label"; else
        echo "FAIL $label"; echo "  expected: $expected"; echo "  got:      $got"; failures=$((failures + 1)); fi
}

responder slp 127.0.0.9:4270 --model modelb
check "SLP: one device from four answers per local address" $'count=1\ndevice=127.0.0.9' \
    "$(broadcast --ini 'TWAIN/IsPlatformL(model1)=FALSE')"
check "SLP: the 56-byte request four times per local address" "$((4 * locals))" "$(requests $slp)"

responder mdns 127.0.0.9:5354 --model "xx ModelA ModelB yy"
check "mDNS: the platform-L text matches" $'count=1\ndevice=127.0.0.9' \
    "$(broadcast --ini 'TWAIN/IsPlatformL(model1)=TRUE')"
check "mDNS: the 71-byte query four times per local address" "$((4 * locals))" "$(requests $mdns)"

responder slp 127.0.0.9:4270 --reply '(x-ip-addr=127.0.0.9),(MDL:;)'
check "an empty model name matches nothing" "count=0" "$(broadcast --ini 'TWAIN/IsPlatformL(model1)=FALSE')"
responder mdns 127.0.0.9:5354 --reply 'ModelA ModelB' --pad 50
check "a 50-byte reply" "count=0" "$(broadcast --ini 'TWAIN/IsPlatformL(model1)=TRUE')"
responder mdns 127.0.0.9:5354 --reply 'x' --pad 10240
check "a 10,240-byte reply without NUL" "count=0" "$(broadcast --ini 'TWAIN/IsPlatformL(model1)=TRUE')"

# The packets as an outside reader sees them: with the ports at their defaults (427, 5353), a capture on
# the namespace's loopback read by tshark (skipped without tshark and dumpcap).
if command -v tshark >/dev/null && command -v dumpcap >/dev/null; then
    dumpcap -q -i lo -f 'udp port 427 or udp port 5353' -w "$work/cap.pcap" 2>/dev/null &
    capture=$!
    for _ in $(seq 100); do [ -s "$work/cap.pcap" ] && break; sleep 0.05; done
    defaults() { PRINTSUITE_NET="bcast4=127.0.0.9,group6=::1" "$scanctl" --ini "LLD/Searched Devices=ModelA ModelB" "$@" broadcast 2>&1; }
    responder slp 127.0.0.9:427 --model modelb
    check "capture: SLP at its default port" $'count=1\ndevice=127.0.0.9' "$(defaults --ini 'TWAIN/IsPlatformL(model1)=FALSE')"
    responder mdns 127.0.0.9:5353 --model "xx ModelA ModelB yy"
    check "capture: mDNS at its default port" $'count=1\ndevice=127.0.0.9' "$(defaults --ini 'TWAIN/IsPlatformL(model1)=TRUE')"
    sleep 0.5  # the last datagrams reach the file
    kill -INT -- "$capture"; wait "$capture" 2>/dev/null || true; capture=""
    request=$(tshark -r "$work/cap.pcap" -Y 'udp.dstport==427' -V -c 1 2>/dev/null)
    for line in "Version: 2" "Function: Attribute Request (6)" "Packet Length: 56" "Scope List: DEFAULT"; do
        check "capture: the SLP request's $line" yes "$(grep -qxF "    $line" <<<"$request" && echo yes)"
    done
    check "capture: the mDNS query asks two SRV questions" $'2\t33,33' \
        "$(tshark -r "$work/cap.pcap" -Y 'udp.dstport==5353 && dns.flags.response==0' -T fields -e dns.count.queries -e dns.qry.type 2>/dev/null | sort -u)"
    check "capture: every packet went to a loopback address" "" \
        "$(tshark -r "$work/cap.pcap" -T fields -e ip.dst -e ipv6.dst 2>/dev/null | tr -d '\t' | grep -v -e '^127\.' -e '^::1$' || true)"
fi

# Only 127.0.0.1 left: the search goes to the IPv6 group at once.
for address in $(ip -4 -o addr show dev lo | awk '{print $4}' | grep -v '^127\.0\.0\.1/'); do ip addr del "$address" dev lo; done
responder slp '[::1]:4270' --model modelb --xip 192.0.2.7
check "IPv6: the x-ip-addr text is the device" $'count=1\ndevice=192.0.2.7' \
    "$(broadcast --ini 'TWAIN/IsPlatformL(model1)=FALSE')"
check "IPv6: the request four times" "4" "$(requests $slp)"
responder slp '[::1]:4270' --model modelb --xip host.example
check "IPv6: a name as x-ip-addr is dropped" "count=0" "$(broadcast --ini 'TWAIN/IsPlatformL(model1)=FALSE')"
exit $failures
