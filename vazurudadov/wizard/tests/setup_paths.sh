#!/bin/sh
# setup.exe on the sample multi-function package, one path a run: a typed host name, a printer found by
# SLP on loopback, a USB printer (fakeprinter), and the driver alone; each to the finish page and its
# Finish. Runs that wait for no other program are on the virtual clock, so the search page's six
# seconds and the install's pauses cost no real time.
set -u
setupctl=$1
winroot=$2
fake=$3
peer=$4
root=$(mktemp -d)

export PRINTSUITE_TOKEN=admin
unset PRINTSUITE_UI_SCRIPT
for options in ASAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
    eval "current=\${$options:-}"
    export "$options=${current:+$current:}log_path=$root/sanitizer"
done
pids=
cleanup() {
    trap - EXIT INT TERM HUP
    for pid in $pids; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() {
    echo "FAIL: $*"
    cat "$root"/sanitizer* 2>/dev/null
    exit 1
}
setup='D:\pkg\Setup\setup.exe'
# fresh NAME: a new sandbox root with the package.
fresh() {
    export PRINTSUITE_ROOT=$root/$1
    mkdir -p "$PRINTSUITE_ROOT"
    "$setupctl" package 'D:\pkg' >/dev/null || fail "package"
}
# run NAME STEPS: setup started from the package folder (as its autorun does) with the script, on
# the virtual clock unless realclock=1.
run() {
    printf '%b' "$2" >"$root/$1.txt"
    clock=virtual:2026-01-01T00:00:00
    [ "${realclock:-0}" = 1 ] && clock=
    (cd "$("$winroot" path 'D:\pkg')" &&
     if [ -n "$clock" ]; then export PRINTSUITE_CLOCK=$clock; else unset PRINTSUITE_CLOCK; fi &&
     PRINTSUITE_DEBUG_OUT=$root/$1.log PRINTSUITE_UI_SCRIPT=$root/$1.txt "$winroot" run "$setup" >"$root/$1.out" 2>&1)
    rc=$?
}
sink() { tr -d '\0' <"$root/$1.log"; }
to_methods='wait dialog 130\nclick 1118\nclick 1016\nwait dialog 205\nclick 1009\nwait dialog 129\n'

# A typed host name: exactly one target, with the address as typed and the model's first queue name.
fresh typed
export PRINTSUITE_NET=bcast4=127.0.0.1,group6=::1,slp-port=9,snmp-port=9
run typed "${to_methods}select 1010 1\nclick 1012\nclick 1005\nwait dialog 131\nwait dialog 132\nclick 1030\ntype 1054 \"printer-01\"\nexpect 1054 \"printer-01\"\nclick 1020\nwait dialog 134\nexpect 1110 \"Congratulations, the VEXO KRM7300DW 0001 printer driver is installed.\"\nclick 1093\n"
[ $rc -eq 0 ] || fail "typed path: exit $rc $(cat "$root/typed.out")"
[ "$(sink typed | grep -c '^install target: ')" -eq 1 ] || fail "not exactly one install target: $(sink typed | grep 'install target')"
sink typed | grep -q '^install target: VEXO KRM7300DW 0001|printer-01||VEXO KRM7300DW$' || fail "the typed target"
sink typed | grep -q 'PC does not have wlan interface.' || fail "the more-methods page did not ask the WLAN service"
"$winroot" reg get 'HKCU\Software\RevTrack\VEXO KRM7300DW' CurrentVersion >/dev/null || fail "no CurrentVersion after Finish"

# The arrows do not move the more-methods page's radio choice. Space, "s", "m" and "-" reach the
# address edit; the text is no address, so Next stays disabled.
run spaces "${to_methods}select 1010 1\nclick 1011\nkey Down\nkey Right\nexpect-check 1011 1\nexpect-check 1012 0\nclick 1012\nclick 1005\nwait dialog 132\nclick 1030\ntype 1054 \"a s-m\"\nexpect 1054 \"a s-m\"\nstate 1020\nanswer IDOK\nclick 1021\n"
[ $rc -eq 0 ] || fail "spaces: exit $rc $(cat "$root/spaces.out")"
grep -q '"id":1020,.*"enabled":false' "$root/spaces.out" || fail "Next enabled for \"a s-m\": $(cat "$root/spaces.out")"

# A printer found by SLP on loopback: listed, ticked, and installed under its proposed queue name.
# The search waits for real datagrams, so this run keeps the real clock (the page's 6 s included).
fresh found
port=$((20000 + $$ % 20000))
python3 "$peer" 127.0.0.1 "$port" "$root/peer.ready" \
    'pad:140:(printer-name=Office-3 East),(MDL:KRM7300DW;CMD:ACL),(x-mac-addr=02C0DE112233),(x-ip-addr=127.0.0.1)' &
pids="$pids $!"
i=0; while [ ! -e "$root/peer.ready" ]; do i=$((i + 1)); [ $i -lt 200 ] || fail "no SLP peer"; sleep 0.05; done
export PRINTSUITE_NET=bcast4=127.0.0.1,group6=::1,slp-port=$port,snmp-port=9
realclock=1 run found "${to_methods}select 1010 1\nclick 1012\nclick 1005\nwait dialog 131\nwait dialog 132\nexpect-check 1053 0\nclick 1020\nwait dialog 134\nexpect 1110 \"Congratulations, the VEXO KRM7300DW 0001 printer driver is installed.\"\nclick 1093\n"
[ $rc -eq 0 ] || fail "found path: exit $rc $(cat "$root/found.out")"
[ "$(sink found | grep -c 'More installation methods-NET')" -eq 1 ] || fail "four replies of one printer are not one row"
sink found | grep -q '^install target: VEXO KRM7300DW 0001|127.0.0.1||VEXO KRM7300DW$' || fail "the found target: $(sink found | grep 'install target')"
export PRINTSUITE_NET=bcast4=127.0.0.1,group6=::1,slp-port=9,snmp-port=9

# USB: another model on USB001 and the chosen one on USB002; the more-methods page and Install
# make the queue on USB002. The engine talks to the fake printers, so this run keeps the real clock.
fresh usb
"$fake" --port USB001 --hwid 'USB\VID_3E1A&PID_7A3C\7&1&0&USB001' >"$root/fake1.out" 2>&1 &
pids="$pids $!"
"$fake" --port USB002 --hwid 'USB\VID_3E1A&PID_6B2F\7&1&0&USB002' >"$root/fake2.out" 2>&1 &
pids="$pids $!"
i=0; until grep -q ready "$root/fake1.out" && grep -q ready "$root/fake2.out"; do i=$((i + 1)); [ $i -lt 200 ] || fail "no fake printers"; sleep 0.05; done
realclock=1 run usb "${to_methods}select 1010 1\nexpect-check 1011 1\nclick 1005\nwait dialog 134\nstate 1110\nclick 1093\n"
[ $rc -eq 0 ] || fail "USB path: exit $rc $(cat "$root/usb.out")"
"$winroot" reg get 'HKCU\Software\RevTrack\VEXO KRM7300DW' CurrentVersion >/dev/null || fail "no CurrentVersion after the USB install"
sink usb | grep -q '^USB002$' || fail "the finish page did not look at USB002: $(sink usb | grep -a -A3 GetPrintNameArr)"

# The driver alone: no printer of the model, question 197 answered Yes; the finish page shows the
# heading text, hint 362 and no test-page button.
for pid in $pids; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
pids=
fresh alone
# The PC is on a 5 GHz network: the more-methods page reads it through the WLAN service.
cat >"$root/wlan.json" <<'EOF'
{"interfaces": [{"guid": "{11111111-2222-3333-4444-555555555555}", "description": "Wireless", "state": 1,
  "networks": [{"ssid": "486f6d65", "profile": "Home", "connected": true}],
  "bss": [{"ssid": "486f6d65", "frequency": 5180000}],
  "connection": {"mode": 0, "profile": "Home", "ssid": "486f6d65"}}]}
EOF
PRINTSUITE_WLAN=$root/wlan.json run alone "${to_methods}select 1010 1\nanswer IDNO\nclick 1005\nwait dialog 129\nanswer IDYES\nclick 1005\nwait dialog 134\nexpect 1110 \"Congratulations, the VEXO KRM7300 printer driver is installed.\"\nexpect 1111 \"Install the driver without connecting a printer.\"\nstate 1107\nclick 1093\n"
[ $rc -eq 0 ] || fail "driver alone: exit $rc $(cat "$root/alone.out")"
grep -q '"id":1107,.*"visible":false' "$root/alone.out" || fail "the test-page button shows: $(cat "$root/alone.out")"
[ "$(sink alone | grep -c 'Install the driver only?')" -eq 2 ] || fail "question 197 not asked twice"
sink alone | grep -q 'bss, m_Frequence = 5.000000' || fail "the PC's 5 GHz network not read: $(sink alone | grep -a -i -e wlan -e bss)"

[ -z "$(cat "$root"/sanitizer* 2>/dev/null)" ] || fail "sanitizer report"
echo "setup paths: ok"
