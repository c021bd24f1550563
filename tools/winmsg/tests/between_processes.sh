#!/bin/sh
# A window served by one winmsg process, reached from others: post, send, WM_COPYDATA, then SIGKILL.
set -u
winmsg=$1
root=$(mktemp -d)
export PRINTSUITE_ROOT=$root
trap 'kill -9 $server $stopped 2>/dev/null; rm -rf "$root"' EXIT
fail() { echo "FAIL: $*"; cat "$root/out.txt" 2>/dev/null; exit 1; }

wait_for() {
    i=0
    while ! "$winmsg" find "$@" >/dev/null; do
        i=$((i + 1)); [ $i -lt 200 ] || fail "window $* never appeared"; sleep 0.05
    done
}

"$winmsg" serve KRM7300StatusMonitor "" > "$root/out.txt" &
server=$!
stopped=
wait_for KRM7300StatusMonitor

"$winmsg" find krm7300statusmonitor | grep -q "pid=$server" || fail "find did not name the serving process"
"$winmsg" post krm7300statusmonitor 1044 | grep -qx "result=1" || fail "post"
"$winmsg" copydata KRM7300StatusMonitor 0 --text "Office Printer" --size 520 | grep -qx "result=1" || fail "copydata"
"$winmsg" send KRM7300StatusMonitor 1025 7 9 | grep -qx "result=1" || fail "send"
"$winmsg" send KRM7300StatusMonitor 15 | grep -qx "error=87" || fail "a paint message crossed processes"
"$winmsg" broadcast 536 4 | grep -qx "result=1" || fail "broadcast"

data=4f006600660069006300650020005000720069006e00740065007200
zeros=$(printf '%01040d' 0 | cut -c1-$((1040 - ${#data})))
grep -q "msg=1044 wparam=0x0 lparam=0x0" "$root/out.txt" || fail "the post was not printed"
grep -q "msg=74 wparam=0x0 lparam=0x.* dwdata=0 cbdata=520 data=$data$zeros\$" "$root/out.txt" || fail "WM_COPYDATA"
grep -q "msg=1025 wparam=0x7 lparam=0x9" "$root/out.txt" || fail "the send was not printed"
i=0
until grep -q "msg=536 wparam=0x4 lparam=0x0" "$root/out.txt"; do
    i=$((i + 1)); [ $i -lt 100 ] || fail "the power broadcast was not printed"; sleep 0.05
done

kill -9 $server
wait $server 2>/dev/null
out=$("$winmsg" find KRM7300StatusMonitor); status=$?
[ "$out" = "absent" ] && [ $status -eq 1 ] || fail "a killed server's window was still found"
out=$("$winmsg" post KRM7300StatusMonitor 1044); status=$?
[ "$out" = "error=1400" ] && [ $status -ne 0 ] || fail "posting to a dead window: $out"

# A send waiting on a server that dies returns at once.
"$winmsg" serve StoppedMonitor "" > /dev/null &
stopped=$!
wait_for StoppedMonitor
kill -STOP $stopped
"$winmsg" send StoppedMonitor 1025 > "$root/send.txt" 2> "$root/send.err" &
sender=$!
# Once the sender has found the window it is about to wait on the stopped receiver.
i=0
until grep -q "sending to" "$root/send.err"; do
    i=$((i + 1)); [ $i -lt 200 ] || fail "the sender never found the stopped window"; sleep 0.05
done
sleep 0.3
kill -9 $stopped
i=0
while kill -0 $sender 2>/dev/null; do
    i=$((i + 1)); [ $i -lt 40 ] || fail "the send did not return when its receiver died"; sleep 0.05
done
grep -qx "result=0" "$root/send.txt" || fail "a dead receiver's send: $(cat "$root/send.txt")"
echo ok
