#!/usr/bin/env bash
# setup's USB routines from the command line against fakeprinter processes, as a reviewer runs them:
# the address and host-name queries byte for byte, the SoC probe, the protocol switch of an
# IPP-over-USB printer, and a device restart counted on its node.
# Arguments: setupctl fakeprinter winroot.
set -euo pipefail
setupctl=$1 fake=$2 winroot=$3
work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill -- "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
export PRINTSUITE_ROOT="$work/root"
mkdir -p "$PRINTSUITE_ROOT"
"$setupctl" package 'D:\pkg' >/dev/null

# start NAME ARGS...: a fake printer logging to $work/NAME.log, once it says it is ready.
start() {
    local name=$1
    shift
    "$fake" "$@" --log "$work/$name.log" > "$work/$name.out" &
    pids+=($!)
    for _ in $(seq 200); do grep -q ready "$work/$name.out" 2>/dev/null && return 0; sleep 0.05; done
    echo "fakeprinter $name did not start" >&2; exit 1
}
failures=0
expect() {
    local label=$1 expected=$2 got=$3
    if [ "$got" = "$expected" ]; then echo "ok   $label"; else
        echo "FAIL $label"; echo "  expected: $expected"; echo "  got:      $got"; failures=$((failures + 1)); fi
}
# line NAME N: the Nth line of a fake's log, once it is there (a conversation is logged when it ends).
line() {
    for _ in $(seq 200); do [ "$(wc -l < "$work/$1.log" 2>/dev/null || echo 0)" -ge "$2" ] && break; sleep 0.02; done
    sed -n "$2p" "$work/$1.log"
}

start classic --queue Q --port USB001 --ipv4 192.0.2.7 --ipv6 2001:db8::7 --hostname PRN-7 --soc new
exit=1b252d313233343558
enter=40504a4c20454e544552204c414e47554147453d41434c0d0a
expect "GetPrinterIP prints both addresses" $'result=1\nipv4=192.0.2.7\nipv6=2001:db8::7' "$("$setupctl" GetPrinterIP USB001)"
expect "the address query's bytes" "${exit}${enter}00acff0f0000$(printf '0%.0s' $(seq 20))${exit}" "$(line classic 1)"
expect "GetPrinterHostName prints the name" $'result=1\nhostname=PRN-7' "$("$setupctl" GetPrinterHostName USB001)"
request=$(line classic 2)
expect "the host-name query is 97 bytes" 194 "${#request}"
expect "its header announces 38 bytes" 00acff210026 "${request:68:12}"
expect "the SoC probe sets the flag" $'result=0\ng_bNewSocPrinter=1' "$("$setupctl" sendAclCommandToJudgeSoc USB001)"
expect "lower-case ports are not asked" $'result=0\nipv4=\nipv6=' "$("$setupctl" GetPrinterIP usb001)"

start ipp --ipp --port USB002 --hwid 'USB\VID_3E1A&PID_6B2F&MI_00\7&1' --protocol 4
"$setupctl" JudgeCurrentPrinterCode >/dev/null
expect "protocol 4: get, set 2, add child" \
    $'ctl 440022000000000004000000\nctl 48002200040000000200000000000000\nctl 5c0022000000000000000000' \
    "$(for _ in $(seq 200); do [ "$(grep -c '^ctl' "$work/ipp.log" 2>/dev/null)" -ge 3 ] && break; sleep 0.02; done; grep '^ctl' "$work/ipp.log")"

restarts() { "$winroot" dev list | grep -F 'USB\VID_3E1A&PID_6B2F&MI_00\7&1' | grep -o 'restarts=[0-9]*'; }
"$setupctl" RestartDeviceByCommand 'USB\VID_3E1A&PID_6B2F&MI_00\7&1"' >/dev/null
expect "an id holding a quote restarts nothing" restarts=0 "$(restarts)"
"$setupctl" RestartDeviceByCommand 'USB\VID_3E1A&PID_6B2F&MI_00\7&1' >/dev/null
expect "a plain id restarts its node once" restarts=1 "$(restarts)"
exit $failures
