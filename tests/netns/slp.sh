#!/usr/bin/env bash
# The SLP searches inside a namespace, against a small Python peer (Debian has no SLP daemon).
# IPv4: each of the four sends is answered, so four records come back; a 99-byte reply and a reply
# for another model are dropped; the blank/dash swap of the model text is matched. IPv6
# (group6=::1): a 70-byte reply is parsed, one whose x-ip-addr is no address is dropped.   tests/netns/in-netns.sh tests/netns/slp.sh SETUPCTL
set -euo pipefail
setupctl=${1:?usage: slp.sh SETUPCTL}
. "$(dirname "$0")/peer_lib.sh"
"$setupctl" package 'D:\pkg' >/dev/null

# peer_at ADDRESS PORT REPLY...: the python peer takes ADDRESS PORT READYFILE REPLY...
peer_at() { start_peer SLP slp_peer.py "$1" "$2" "$work/ready" "${@:3}"; }

ours='pad:140:(printer-name=Office-3 East),(MDL:KRM7300DW;CMD:ACL),(x-mac-addr=02C0DE112233),(x-ip-addr=127.77.0.2)'
other='pad:140:(printer-name=Elsewhere),(MDL:KRM9999;CMD:ACL),(x-mac-addr=02C0DE445566)'
short='pad:99:(printer-name=Short),(MDL:KRM7300DW;),(x-mac-addr=02C0DE778899)'
peer_at 127.77.0.2 427 "$ours" "$other" "$short"
record=$'VEXO KRM7300DW\t127.77.0.2\tOffice-3 East\t02C0DE112233\t\t1'
expect "IPv4: one record per send, other models and short replies dropped" \
    "result=4"$'\n'"$record"$'\n'"$record"$'\n'"$record"$'\n'"$record" \
    "$(PRINTSUITE_NET=bcast4=127.77.0.2 "$setupctl" SearchNetPrinterIPv4 'VEXO KRM7300DW' 2)"

# A package whose network model text has a blank takes a reply that writes it with "-", and the model
# key comes back with its blanks and dashes swapped.
cfg="$PRINTSUITE_ROOT/d/pkg/Setup/SetupCFG.xml"
cp "$cfg" "$work/SetupCFG.xml"
sed -i 's|<MDL ID="VEXO KRM7300DW">KRM7300DW</MDL>|<MDL ID="VEXO KRM7300DW">KRM 7300DW</MDL>|' "$cfg"
dashed='pad:140:(printer-name=Lab),(MDL:KRM-7300DW;CMD:ACL),(x-mac-addr=02C0DE112233)'
peer_at 127.77.0.2 427 "$dashed" "$other"
swapped=$'VEXO-KRM7300DW	127.77.0.2	Lab	02C0DE112233		1'
expect "IPv4: the blank/dash swap is matched, another model dropped" \
    "result=4"$'\n'"$swapped"$'\n'"$swapped"$'\n'"$swapped"$'\n'"$swapped" \
    "$(PRINTSUITE_NET=bcast4=127.77.0.2 "$setupctl" SearchNetPrinterIPv4 'VEXO KRM7300DW' 2)"
cp "$work/SetupCFG.xml" "$cfg"

good6='pad:70:(MDL:KRM7300DW;),(x-ip-addr=2001:db8::7)'
bad6='pad:70:(MDL:KRM7300DW;),(x-ip-addr=a/../b)'
tiny6='pad:69:(MDL:KRM7300DW;),(x-ip-addr=2001:db8::9)'
peer_at ::1 427 "$good6" "$bad6" "$tiny6"
expect "IPv6: a 70-byte reply parsed, a bad x-ip-addr and a 69-byte reply dropped" \
    "result=1"$'\n'$'VEXO KRM7300DW\t2001:db8::7\t\t\t\t1' \
    "$(PRINTSUITE_NET=group6=::1 "$setupctl" SearchNetPrinterIPv6 'VEXO KRM7300DW')"
exit $failures
