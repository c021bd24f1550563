#!/usr/bin/env bash
# The SNMP search inside a namespace: Debian's snmpd on 127.77.0.2:161 answers as the printer does.
# A sysName ending in the model text finds it; so does a sysDescr holding it; neither finds nothing.
# A Python peer's long-form reply with the maker's identifier is taken; cut to 40 bytes it is not.
# Run through in-netns.sh:  tests/netns/in-netns.sh tests/netns/snmp.sh SETUPCTL
set -euo pipefail
setupctl=${1:?usage: snmp.sh SETUPCTL}
command -v snmpd >/dev/null || { echo "SKIP: snmpd (Debian package snmpd) is not installed" >&2; exit 77; }
. "$(dirname "$0")/peer_lib.sh"
"$setupctl" package 'D:\pkg' >/dev/null
export PRINTSUITE_NET="bcast4=127.77.0.2"

# agent NAME DESCRIPTION: (re)starts snmpd with these system values, our process, stopped by its pid.
start_agent() {
    stop_helper
    cat > "$work/snmpd.conf" <<CONF
agentAddress udp:127.77.0.2:161
rocommunity public 127.0.0.0/8
sysObjectID .1.3.6.1.4.1.99999.1
sysName $1
sysDescr $2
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

# check LABEL EXPECTED-OUTPUT: the search's output must be exactly this.
check() { expect "$1" "$2" "$("$setupctl" SearchNetPrinterIPv4 'VEXO KRM7300DW' 1)"; }
found=$'result=1\nVEXO KRM7300DW\t127.77.0.2\t\t\t\t0'
start_agent "office-KRM7300DW" "a generic printer"
check "sysName ends in the model text" "$found"
start_agent "office" "VEXO KRM7300DW laser printer"
check "only sysDescr holds the model text" "$found"
start_agent "office" "another maker's printer"
check "neither holds it" "result=0"
stop_helper

# A peer that answers in the long length form with the maker's object identifier; cut to 40 bytes
# the same answer is not the maker's.
snmp_peer() { start_peer SNMP snmp_peer.py 127.77.0.2 161 "$work/ready" "$@"; }
snmp_peer "office-KRM7300DW"
check "a long-form reply with the maker's identifier" "$found"
snmp_peer "office-KRM7300DW" 40
check "the same reply cut to 40 bytes" "result=0"
exit $failures
