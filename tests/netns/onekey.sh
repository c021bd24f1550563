#!/usr/bin/env bash
# The one-key page's network search inside a namespace, through `setupctl onekey --step` on the virtual
# clock (the searches wait while the script changes the network between passes).
# SNMP mode, Debian's snmpd on 127.77.0.2:161: the printer is listed wired after a pass with the wired
# button in its install state; with snmpd stopped it is gone after the next pass; removing 127.77.0.1
# from lo clears the lists through the address monitor (1542 with 8 and 9).
# SLP mode, the Python peer on 127.77.0.2:427: a neighbour entry with the maker's prefix files the
# printer wired under the neighbour table's MAC; another prefix files it wireless; without the
# neighbour functions and without "x-mac-addr" the MAC is "none" and the printer wireless; every
# request on the wire is the 56-byte attribute request.
#   tests/netns/in-netns.sh tests/netns/onekey.sh SETUPCTL
set -euo pipefail
setupctl=${1:?usage: onekey.sh SETUPCTL}
command -v snmpd >/dev/null || { echo "SKIP: snmpd (Debian package snmpd) is not installed" >&2; exit 77; }
. "$(dirname "$0")/peer_lib.sh"
"$setupctl" package 'D:\pkg' >/dev/null
export PRINTSUITE_TOKEN=admin PRINTSUITE_CLOCK=virtual:2026-01-01T00:00:00
export PRINTSUITE_NET="bcast4=127.77.0.2,group6=::1"
cfg="$PRINTSUITE_ROOT/d/pkg/Setup/SetupCFG.xml"
cp "$cfg" "$work/SetupCFG.xml"
tab=$'\t'

start_agent() {
    stop_helper
    cat > "$work/snmpd.conf" <<CONF
agentAddress udp:127.77.0.2:161
rocommunity public 127.0.0.0/8
sysObjectID .1.3.6.1.4.1.99999.1
sysName office-KRM7300DW
sysDescr a generic printer
sysLocation lab
sysContact lab
CONF
    snmpd -f -Lo -C -c "$work/snmpd.conf" > "$work/snmpd.log" 2>&1 &
    helper=$!
    for _ in $(seq 50); do
        grep -q "NET-SNMP version" "$work/snmpd.log" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "snmpd did not start:" >&2; cat "$work/snmpd.log" >&2; exit 1
}

# onekey PASSES: setupctl onekey in the background, one pass at a time (a line on fd 3 lets it go on).
onekey_pid=""
start_onekey() {
    rm -f "$work/in" "$work/out" "$work/debug.log"
    mkfifo "$work/in"
    PRINTSUITE_DEBUG_OUT="$work/debug.log" "$setupctl" onekey --passes "$1" --step <"$work/in" >"$work/out" 2>"$work/err" &
    onekey_pid=$!
    exec 3>"$work/in"
}
finish_onekey() {
    exec 3>&-
    local rc=0
    wait "$onekey_pid" || rc=$?
    onekey_pid=""
    [ "$rc" -eq 0 ] || { echo "setupctl onekey failed ($rc):" >&2; cat "$work/err" >&2; exit 1; }
}
trap 'exec 3>&- 2>/dev/null || true; if [ -n "$onekey_pid" ]; then kill -- "$onekey_pid" 2>/dev/null || true; fi; stop_helper; rm -rf "$work"' EXIT
# wait_for PATTERN FILE: until a line of the file matches (at most 60 s).
wait_for() {
    for _ in $(seq 600); do
        grep -q -- "$1" "$2" 2>/dev/null && return 0
        [ -d "/proc/$onekey_pid" ] || break  # setupctl has ended
        sleep 0.1
    done
    echo "no '$1' in $2:" >&2; cat "$2" >&2 2>/dev/null; cat "$work/err" >&2; exit 1
}
# after N: the lists and buttons printed after pass N.
after() { awk -v want="pass $1" '$0 == want { p = 1; next } /^pass / { p = 0 } p && !/^message /' "$work/out"; }
# between N: the messages handled after pass N and before the next.
between() { awk -v want="pass $1" '$0 == want { p = 1; next } /^pass / { p = 0 } p && /^message /' "$work/out"; }
line_of() { after "$1" | grep -- "^$2" || true; }

# --- SNMP (Nettype "1" in the sample package) ---
start_agent
start_onekey 2
wait_for '^pass 1$' "$work/out"
wired="m_NetIPInfo${tab}VEXO KRM7300DW 0001${tab}127.77.0.2${tab}${tab}${tab}VEXO KRM7300DW${tab}0"
expect "SNMP: the peer is listed wired after the first pass" "$wired" "$(line_of 1 m_NetIPInfo)"
expect "SNMP: the wired button installs, its tip names queue and address" \
    "button wired${tab}2${tab}VEXO KRM7300DW 0001(127.77.0.2)" "$(line_of 1 'button wired' | sed 's/\\r\\n.*//')"
stop_helper
echo go >&3
wait_for '^pass 2$' "$work/out"
finish_onekey
expect "SNMP: with snmpd stopped the printer is gone after one pass" "" "$(line_of 2 m_NetIPInfo)"
expect "SNMP: the wired button is back to not connected" "1" "$(line_of 2 'button wired' | cut -f2)"

start_agent
start_onekey 2
wait_for '^pass 1$' "$work/out"
expect "SNMP: found again" "$wired" "$(line_of 1 m_NetIPInfo)"
ip addr del 127.77.0.1/32 dev lo
wait_for 'Clear Printer List' "$work/debug.log"
echo go >&3
wait_for '^pass 2$' "$work/out"
finish_onekey
ip addr add 127.77.0.1/32 dev lo
expect "address removed: the monitor clears the lists and posts 8 and 9" "message 1542 8"$'\n'"message 1542 9" \
    "$(between 1 | head -2)"
expect "address removed: no network printer is left" "" "$(after 2 | grep -E '^(m_NetIPInfo|m_WifiIPInfo|usbPrintWifi_Vec)' || true)"
stop_helper

# --- SLP (Nettype "2") with the MAC from the neighbour table ---
sed -i 's|<Nettype>1</Nettype>|<Nettype>2</Nettype>|' "$cfg"
ip link add nb0 type veth peer name nb1
ip link set nb0 up
ip link set nb1 up
slp() { start_peer SLP slp_peer.py 127.77.0.2 427 "$work/ready" "$@"; }
# One pass of setupctl onekey; its lists.
one_pass() {
    start_onekey 1
    wait_for '^pass 1$' "$work/out"
    finish_onekey
}
reply_mac='pad:140:(printer-name=Office-3 East),(MDL:KRM7300DW;CMD:ACL),(x-mac-addr=0A0B0C0D0E0F),(x-ip-addr=127.77.0.2)'
reply_none='pad:140:(printer-name=Office-3 East),(MDL:KRM7300DW;CMD:ACL),(x-ip-addr=127.77.0.2)'
SLP_PEER_LOG="$work/requests" slp "$reply_mac"
ip neigh replace 127.77.0.2 lladdr 02:c0:de:12:34:56 dev nb0 nud permanent
one_pass
first_pass_requests=$(wc -l <"$work/requests")
expect "SLP: the maker's prefix in the neighbour table files it wired, with that MAC" \
    "m_NetIPInfo${tab}VEXO KRM7300DW 0001${tab}127.77.0.2${tab}Office-3 East${tab}02C0DE123456${tab}VEXO KRM7300DW${tab}0" \
    "$(line_of 1 m_NetIPInfo)"
expect "SLP: nothing wireless" "" "$(line_of 1 m_WifiIPInfo)"

ip neigh replace 127.77.0.2 lladdr 0a:0b:0c:0d:0e:0f dev nb0 nud permanent
one_pass
expect "SLP: another prefix files it wireless" \
    "m_WifiIPInfo${tab}VEXO KRM7300DW 0001${tab}127.77.0.2${tab}Office-3 East${tab}0A0B0C0D0E0F${tab}VEXO KRM7300DW${tab}0" \
    "$(line_of 1 m_WifiIPInfo)"
expect "SLP: nothing wired" "" "$(line_of 1 m_NetIPInfo)"

slp "$reply_none"
PRINTSUITE_IPHLPAPI_MISSING=GetIpNetTable2,GetIpNetTable one_pass
expect "SLP: no neighbour functions and no x-mac-addr: MAC none, wireless" \
    "m_WifiIPInfo${tab}VEXO KRM7300DW 0001${tab}127.77.0.2${tab}Office-3 East${tab}none${tab}VEXO KRM7300DW${tab}0" \
    "$(line_of 1 m_WifiIPInfo)"
grep -q 'g_pGetIpNetTable2Handle and g_pGetIpNetTableHandle are NULL' "$work/debug.log" ||
    { echo "FAIL the missing neighbour functions are not logged"; failures=$((failures + 1)); }
stop_helper

# Version 2, AttrRqst, length 56, multicast flag, XID 0x31CC, "en", no previous responders, the
# service URL, the scope, no tags and no SPI.
request=$(python3 -c 'import sys; sys.stdout.write((bytes([2, 6, 0, 0, 0x38, 0x20, 0, 0, 0, 0, 0x31, 0xCC, 0, 2]) + b"en" + bytes([0, 0, 0, 23]) + b"service:printer:raw-tcp" + bytes([0, 7]) + b"DEFAULT" + bytes(4)).hex())')
expect "SLP: two requests in a pass on IPv4" 2 "$first_pass_requests"
expect "SLP: every request on the wire is the 56-byte attribute request" "$request" "$(sort -u "$work/requests")"
cp "$work/SetupCFG.xml" "$cfg"
exit $failures
