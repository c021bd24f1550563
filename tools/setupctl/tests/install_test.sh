#!/usr/bin/env bash
# The install engine from the command line, as a reviewer runs it: the sample printer package
# installed for a network printer at 127.0.0.1, the codes the page hears, the sandbox state against
# its golden dump, a job printed through the new queue to a loopback listener and decoded to a page,
# and the start check of a package without its printer INF.
# USB installs against a fakeprinter: plug and play makes the queue on the driver-package generation,
# the engine's own queue on the legacy one; a model without a present device gets its re-install flag.
# The state after the network installs (SLP and Nettype "1"), the multi-function one and both USB installs
# equals its golden dump. The page's second thread closes two "Found New Hardware Wizard" windows for a multi-function
# package and none for a printer-only one. The installation page hosts the same network install.
# Arguments: setupctl winroot printsample prndecode fakeprinter winmsg golden-folder part (net, mf or usb)
# uisnap.
set -euo pipefail
setupctl=$1 winroot=$2 printsample=$3 prndecode=$4 fake=$5 winmsg=$6 golden=$7 part=$8 uisnap=$9
work=$(mktemp -d)
listener=
fakepid=
wizards=()
cleanup() {
    local pid
    for pid in "${wizards[@]}"; do kill -- "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
    if [ -n "$listener" ]; then kill -- "$listener" 2>/dev/null || true; wait "$listener" 2>/dev/null || true; fi
    if [ -n "$fakepid" ]; then kill -- "$fakepid" 2>/dev/null || true; wait "$fakepid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
expect() {
    local label=$1 expected=$2 got=$3
    if [ "$got" = "$expected" ]; then echo "ok   $label"; else
        echo "FAIL $label"; echo "  expected: $expected"; echo "  got:      $got"; failures=$((failures + 1)); fi
}
model="VEXO KRM7300ADN"
# wizard NAME: a window titled as the system's new-hardware wizard, in its own process.
wizard() {
    "$winmsg" serve Wizard "Found New Hardware Wizard" > "$work/$1.out" 2>&1 &
    wizards+=($!)
    for _ in $(seq 200); do grep -q serving "$work/$1.out" 2>/dev/null && return 0; sleep 0.05; done
    echo "winmsg did not start" >&2; exit 1
}
# closed NAME: 1 when the window's process heard WM_CLOSE.
closed() { grep -c 'msg=16 ' "$work/$1.out" || true; }

if [ "$part" = net ]; then
# Network install over the package's TCP/IP monitor.
export PRINTSUITE_ROOT="$work/net"
mkdir -p "$PRINTSUITE_ROOT"
"$setupctl" package --kind printer 'D:\pkg' >/dev/null
wizard net-wizard
codes=$("$setupctl" install --method 2 --model "$model" --target "Net Q,127.0.0.1,,$model" | tr '\n' ' ')
expect "a printer-only package closes no wizard window" "0" "$(closed net-wizard)"
expect "posted codes" "1539 11 1539 1 5 1539 1 10 1539 1 15 1539 1 25 1539 1 40 1539 12 1539 13 1539 2 " "$codes"
"$setupctl" state > "$work/state.txt"
if diff -u "$golden/install_net.txt" "$work/state.txt"; then echo "ok   state after the network install"; else
    echo "FAIL state after the network install"; failures=$((failures + 1)); fi

# The queue prints through the main road: the port pointed at a listener on a free loopback port.
python3 - "$work/job.prn" > "$work/listener.out" <<'PY' &
import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(1)
print(s.getsockname()[1], flush=True)
c, _ = s.accept()
data = b""
while True:
    chunk = c.recv(65536)
    if not chunk:
        break
    data += chunk
open(sys.argv[1], "wb").write(data)
print("done", flush=True)
PY
listener=$!
for _ in $(seq 200); do [ -s "$work/listener.out" ] && break; sleep 0.05; done
port=$(head -1 "$work/listener.out")
"$winroot" reg set 'HKLM\SYSTEM\CurrentControlSet\Control\Print\Monitors\VEXO KRM7300 TCP Monitor\Ports\IPP_127.0.0.1_1' \
    PortNumber REG_DWORD "$port"
"$printsample" --printer "Net Q" --doc text > "$work/print.out"
for _ in $(seq 200); do grep -q done "$work/listener.out" && break; sleep 0.05; done
wait "$listener" || true
listener=
mkdir -p "$work/png"
"$prndecode" --png "$work/png" "$work/job.prn" > /dev/null
expect "the job decodes to one page" "page-001.png" "$(ls "$work/png")"

# The same install hosted by the installation page (dialog 133 of the English library): the page's
# queue hears the same codes, and the state is the same.
export PRINTSUITE_ROOT="$work/page"
mkdir -p "$PRINTSUITE_ROOT"
"$setupctl" package --kind printer 'D:\pkg' >/dev/null
codes=$(PRINTSUITE_DEBUG_OUT="$work/page.log" "$setupctl" install --page --method 2 --model "$model" --target "Net Q,127.0.0.1,,$model" | tr '\n' ' ')
expect "posted codes through the page" "1539 11 1539 1 5 1539 1 10 1539 1 15 1539 1 25 1539 1 40 1539 12 1539 13 1539 2 " "$codes"
expect "the page's stage handler took the mutex three times" "3" "$(tr -d '\0' < "$work/page.log" | grep -ao '\[\]CDlg_Install::HandleMsg: Release Mutex' | wc -l)"
"$setupctl" state > "$work/page-state.txt"
# The page's template as the language library holds it, drawn inside a stand-in main window.
"$uisnap" --module 'D:\pkg\Setup\Res\x64\SetupEnglish.dll' --dialog 133 --out "$work/page.png" > "$work/page-tree.txt"
expect "dialog 133's controls" "1124 1134 1125 1135 1126 1136 1127 1140 1139 1141 1142 1044 1028 1045" \
    "$(sed -n 's/^    [^ ]* id=\([0-9]*\) .*/\1/p' "$work/page-tree.txt" | paste -sd ' ')"
expect "the page picture's size" "480x309" "$(identify -format '%wx%h' "$work/page.png")"
if diff -u "$golden/install_net.txt" "$work/page-state.txt"; then echo "ok   state after the install on the page"; else
    echo "FAIL state after the install on the page"; failures=$((failures + 1)); fi

# A package without its printer INF: the warning, exit 1, nothing changed.
export PRINTSUITE_ROOT="$work/noinf"
mkdir -p "$PRINTSUITE_ROOT"
"$setupctl" package --kind printer 'D:\pkg' >/dev/null
rm "$PRINTSUITE_ROOT"/d/pkg/Driver/x64/krm7300.inf
"$setupctl" state > "$work/before.txt"
set +e
PRINTSUITE_DEBUG_OUT="$work/noinf.log" "$setupctl" install --method 2 --model "$model" --target "Q,127.0.0.1,,$model" > /dev/null
status=$?
set -e
expect "exit code without the INF" "1" "$status"
expect "the warning" "1" "$(tr -d '\0' < "$work/noinf.log" | grep -c 'MessageBox(0x30) VEXO KRM7300ADN: krm7300.inf does not exist')"
"$setupctl" state > "$work/after.txt"
if diff -q "$work/before.txt" "$work/after.txt" >/dev/null; then echo "ok   nothing installed"; else
    echo "FAIL nothing installed"; failures=$((failures + 1)); fi

# Nettype "1" on the legacy generation: the standard TCP/IP port named by the target, made through the
# monitor's DeletePort and AddPort records, carries the queue.
export PRINTSUITE_ROOT="$work/nettype1"
mkdir -p "$PRINTSUITE_ROOT"
"$setupctl" package --kind printer 'D:\pkg' >/dev/null
sed -i 's|</SERTUP_INFO>|<NETPLATFORM><Nettype>1</Nettype></NETPLATFORM></SERTUP_INFO>|' "$PRINTSUITE_ROOT/d/pkg/Setup/SetupCFG.xml"
codes=$(PRINTSUITE_WINDOWS_VERSION=6.0 "$setupctl" install --method 2 --model "$model" --target "Net Q,127.0.0.1,IP_127.0.0.1,$model" | tr '\n' ' ')
expect "Nettype 1 codes" "1539 11 1539 1 5 1539 1 10 1539 1 15 1539 1 25 1539 1 40 1539 12 1539 13 1539 2 " "$codes"
"$setupctl" state > "$work/nettype1-state.txt"
if diff -u "$golden/install_nettype1.txt" "$work/nettype1-state.txt"; then echo "ok   state after the Nettype 1 install"; else
    echo "FAIL state after the Nettype 1 install"; failures=$((failures + 1)); fi

fi

if [ "$part" = mf ]; then
# A multi-function package without the still-image service: string 248, exit 1, nothing changed.
export PRINTSUITE_ROOT="$work/nosti"
mkdir -p "$PRINTSUITE_ROOT"
"$setupctl" package 'D:\pkg' >/dev/null
"$winroot" svc set stisvc missing
"$setupctl" state > "$work/before.txt"
set +e
PRINTSUITE_DEBUG_OUT="$work/nosti.log" "$setupctl" install --method 2 --model "VEXO KRM7300DW" --target "Q,127.0.0.1,,VEXO KRM7300DW" > /dev/null
status=$?
set -e
expect "exit code without the still-image service" "1" "$status"
expect "string 248" "1" "$(tr -d '\0' < "$work/nosti.log" | grep -c 'MessageBox(0x0) VEXO KRM7300 Setup: To use the scanner, add the Desktop Experience')"
"$setupctl" state > "$work/after.txt"
if diff -q "$work/before.txt" "$work/after.txt" >/dev/null; then echo "ok   nothing installed without the service"; else
    echo "FAIL nothing installed without the service"; failures=$((failures + 1)); fi

# The multi-function package over the network: Vindle registered, RelayWatch's quoted Run value and
# its hidden start, one scan-application link per device name.
export PRINTSUITE_ROOT="$work/mf"
mkdir -p "$PRINTSUITE_ROOT"
"$setupctl" package 'D:\pkg' >/dev/null
wizard mf-wizard1
wizard mf-wizard2
PRINTSUITE_DEBUG_OUT="$work/mf.log" "$setupctl" install --method 2 --model "VEXO KRM7300DW" \
    --target "Office,127.0.0.1,IP_1,VEXO KRM7300DW" --target "Lab,127.0.0.2,IP_2,VEXO KRM7300DW" > /dev/null
expect "no runtime installer without an OCR_FILE folder" "1" "$(tr -d '\0' < "$work/mf.log" | grep -ac 'no runtime installer folder: the runtime installer is not started')"
expect "both wizard windows closed" "1 1" "$(closed mf-wizard1) $(closed mf-wizard2)"
expect "Vindle's registration mark" '"Registered"=dword:00000001' "$("$winroot" reg get 'HKLM\SOFTWARE\VEXO\Vindle' Registered)"
expect "RelayWatch's Run value" '"VEXO RelayWatch"=sz:""C:\Program Files\VEXO\krm7300\RelayWatch.exe""' \
    "$("$setupctl" state | grep '^"VEXO RelayWatch"=')"
for _ in $(seq 200); do tr -d '\0' < "$work/mf.log" | grep -q 'show=' && break; sleep 0.05; done
expect "RelayWatch started hidden" "show=0" "$(tr -d '\0' < "$work/mf.log" | grep -a -A3 'cmdline=.*RelayWatch.exe' | grep -a -o 'show=[0-9]*' | head -1)"
expect "one scan link per device name" "VEXO Scan VEXO KRM7300DW.lnk" "$(find "$PRINTSUITE_ROOT"/c/Users -path '*/Desktop/*.lnk' -printf '%f\n')"
link=$(find "$PRINTSUITE_ROOT"/c/Users -path '*/Desktop/*.lnk' | head -1)
expect "the link read by lnkinfo" 'C:\Program Files\VEXO\krm7300\ScanBench.exe|"VEXO KRM7300DW"' \
    "$(lnkinfo "$link" | sed -n 's/^\s*Local path\s*: //p; s/^\s*Command line arguments\s*: //p' | paste -sd '|')"
"$setupctl" state > "$work/mf-state.txt"
if diff -u "$golden/install_mf.txt" "$work/mf-state.txt"; then echo "ok   state after the multi-function install"; else
    echo "FAIL state after the multi-function install"; failures=$((failures + 1)); fi

fi

# usb ROOT PORT HWID: a fresh root with the package and a fake printer on the port with that node.
usb() {
    export PRINTSUITE_ROOT="$work/$1"
    mkdir -p "$PRINTSUITE_ROOT"
    "$setupctl" package --kind printer 'D:\pkg' >/dev/null
    "$fake" --queue Fake --port "$2" --hwid "$3" > "$work/$1.fake" 2>&1 &
    fakepid=$!
    for _ in $(seq 200); do grep -q ready "$work/$1.fake" 2>/dev/null && return 0; sleep 0.05; done
    echo "fakeprinter did not start" >&2; exit 1
}
stopfake() { kill -- "$fakepid"; wait "$fakepid" 2>/dev/null || true; fakepid=; }
# queueport: the port of the model's queue.
queueport() {
    local value
    value=$("$winroot" reg get "HKLM\SYSTEM\CurrentControlSet\Control\Print\Printers\\$model" Port 2>/dev/null) || return 0
    printf '%s' "$value" | sed 's/.*=sz:"\(.*\)"/\1/'
}
hwid='USBPRINT\VEXOKRM7300ADN7A3C'

if [ "$part" = usb ]; then
usb usb19 USB002 "$hwid\7&1&0&USB002"
codes=$("$setupctl" install --method 1 --model "$model" --usb "$model,USB002" --port USB002 | tr '\n' ' ')
expect "USB codes on the driver-package generation" "1539 11 1539 1 5 1539 1 10 1539 1 15 1539 1 25 1539 12 1539 13 1539 2 " "$codes"
expect "plug and play's queue" "USB002" "$(queueport)"
"$setupctl" state > "$work/usb19-state.txt"
if diff -u "$golden/install_usb19.txt" "$work/usb19-state.txt"; then echo "ok   state after the USB install"; else
    echo "FAIL state after the USB install"; failures=$((failures + 1)); fi
stopfake

usb usb9 USB002 "$hwid\7&1&0&USB002"
codes=$(PRINTSUITE_WINDOWS_VERSION=6.0 "$setupctl" install --method 1 --model "$model" --usb "$model,USB002" --port USB002 | tr '\n' ' ')
expect "USB codes on the legacy generation" "1539 11 1539 1 5 1539 1 10 1539 1 15 1539 1 25 1539 1 40 1539 1 50 1539 12 1539 13 1539 2 " "$codes"
expect "the legacy queue" "USB002" "$(queueport)"
stopfake
# The engine's queue and plug and play's are the same queue: the state is that of the other generation.
"$setupctl" state > "$work/usb9-state.txt"
if diff -u "$golden/install_usb19.txt" "$work/usb9-state.txt"; then echo "ok   state after the legacy USB install"; else
    echo "FAIL state after the legacy USB install"; failures=$((failures + 1)); fi

usb usbabc USB001 "$hwid\7&1&0&USB001"
PRINTSUITE_WINDOWS_VERSION=6.0 "$setupctl" install --method 1 --model "$model" --usb "$model,abc" --port abc > /dev/null
expect "a port not named USB... becomes USB001" "USB001" "$(queueport)"
stopfake

export PRINTSUITE_ROOT="$work/absent"
mkdir -p "$PRINTSUITE_ROOT"
"$setupctl" package --kind printer 'D:\pkg' >/dev/null
"$winroot" dev add 'USBPRINT\VEXOKRM7300ADN\5&2&0&USB003' --flags 0
PRINTSUITE_DEBUG_OUT="$work/absent.log" "$setupctl" install --method 1 --model "$model" --usb "$model,USB003" --port USB003 > /dev/null
expect "DIFx answers no such device" "1" "$(tr -d '\0' < "$work/absent.log" | grep -c 'Error=-536870389,bret=-536870389')"
expect "the model's node is marked for re-install" "flags=0x00000020" "$("$winroot" dev list | cut -f3)"
expect "no queue without the device" "" "$(queueport)"
fi

exit $((failures > 0))
