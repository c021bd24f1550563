#!/bin/sh
# WM_DEVICECHANGE with DBT_DEVNODES_CHANGED (537, 7) reaches a window of another process for every device
# node added or removed: by "winroot dev add|del" and by a fake printer with --hwid, at start and at exit.
set -u
winroot=$1 winmsg=$2 fake=$3
root=$(mktemp -d)
export PRINTSUITE_ROOT="$root/root"
server= printer=
trap 'kill $server $printer 2>/dev/null; rm -rf "$root"' EXIT
fail() { echo "FAIL: $*"; cat "$root/out.txt"; exit 1; }

# Waits until the served window has printed `count` device-change lines.
changes() { grep -c "msg=537 wparam=0x7 lparam=0x0" "$root/out.txt"; }
wait_changes() {
    i=0
    until [ "$(changes)" -ge "$1" ]; do
        i=$((i + 1)); [ $i -lt 200 ] || fail "$2: no device change arrived"; sleep 0.05
    done
}

"$winroot" init >/dev/null || fail "winroot init"
"$winmsg" serve DevWatch "" > "$root/out.txt" &
server=$!
i=0
while ! "$winmsg" find DevWatch >/dev/null; do
    i=$((i + 1)); [ $i -lt 200 ] || fail "the window never appeared"; sleep 0.05
done

"$winroot" dev add 'USB\VID_3E1A&PID_7A3C\1' || fail "dev add"
wait_changes 1 "dev add"
"$winroot" dev del 'USB\VID_3E1A&PID_7A3C\1' || fail "dev del"
wait_changes 2 "dev del"
"$winroot" dev del 'USB\VID_3E1A&PID_7A3C\1' 2>/dev/null && fail "a second dev del succeeded"

"$fake" --port USB003 --hwid 'USB\VID_3E1A&PID_6B2F\2' > "$root/fake.txt" &
printer=$!
wait_changes 3 "fakeprinter start"
kill $printer
wait $printer
printer=
wait_changes 4 "fakeprinter exit"
sleep 0.2
[ "$(changes)" -eq 4 ] || fail "more device changes than nodes added and removed"
echo "device changes: 4 broadcasts as expected"
