#!/bin/sh
# uidemo started from a shell as a user would, driven by PRINTSUITE_UI_SCRIPT: its message-map
# entries, data exchange, thread message, relabelled message box and timers, and a failing check.
set -u
uidemo=$1
winmsg=$2
uisnap=$3
root=$(mktemp -d)
export PRINTSUITE_ROOT=$root
trap 'kill -9 $sent 2>/dev/null; rm -rf "$root"' EXIT
sent=
fail() { echo "FAIL: $*"; cat "$root/out.txt" "$root/err.txt" 2>/dev/null; exit 1; }
has() { grep -qxF "$1" "$root/out.txt" || fail "no line: $1"; }

# Dialog 100 through the input path: typing past the limit, the check boxes, a radio, the lists,
# Escape kept by PreTranslateMessage, Apply (data exchange, message box under a CBT hook), the
# owner-drawn button, then OK.
cat > "$root/s100.txt" <<'SCRIPT'
wait dialog 100
expect 1010 "Office Printer"
type 1009 "abcdefg"
expect 1009 "abcde"
click 1004
expect-check 1004 0
click 1007
select 1015 2
select 1016 "Tray 2"
tick 1024 2 1
click 1003
expect-check 1003 0
key Escape
answer IDYES
click 1001
click 1002
print 1009
click 1
SCRIPT
PRINTSUITE_UI_SCRIPT=$root/s100.txt "$uidemo" > "$root/out.txt" 2> "$root/err.txt"
status=$?
[ $status -eq 0 ] || fail "dialog 100 run ended with $status"
has "measureitem 1017 before init"
has "initdialog 100"
has "ctlcolor reflected 1011"
has "thread message 0x8001 wparam=7"
has "copies full"
has "notify 0"
has "paper 2"
has "tray 1"
has "job 2 ticked=1"
has "escape kept"
has 'apply duplex=0 orientation=2 copies="abcde" paper=2'
has 'messagebox caption="Apply settings" buttons="&Apply","&No" answer=6'
has "id=1009 text=\"abcde\""
has 'result=1 duplex=0 orientation=2 copies="abcde" paper=2'
grep -q "^drawitem 1002 selected=1" "$root/out.txt" || fail "the owner-drawn button was not drawn pressed"
# The measure came before the dialog's initialisation.
[ "$(grep -n 'measureitem 1017 before init' "$root/out.txt" | cut -d: -f1)" -lt "$(grep -n 'initdialog 100' "$root/out.txt" | cut -d: -f1)" ] ||
    fail "WM_MEASUREITEM came after WM_INITDIALOG"

# A failed check ends the program with 3 and a line naming the step.
printf 'wait dialog 100\nexpect 1010 "Home Printer"\nclick 1\n' > "$root/bad.txt"
PRINTSUITE_UI_SCRIPT=$root/bad.txt "$uidemo" > "$root/out.txt" 2> "$root/err.txt"
status=$?
[ $status -eq 3 ] || fail "a failed expect ended with $status"
grep -q "bad.txt:2: expected \"Home Printer\" in control 1010, found \"Office Printer\"" "$root/err.txt" || fail "no failure line"

# The waiting dialog on a virtual clock: ended by the worker's message at 12.5 s, or by timer 10.
export PRINTSUITE_CLOCK=virtual:2026-03-02T09:00:00Z,auto
"$uidemo" --dialog 300 --worker 12500 > "$root/out.txt" 2> "$root/err.txt" || fail "dialog 300 with the worker"
has "wait ended by 1281 after 12500 ms progress=60"
"$uidemo" --dialog 300 --worker 20000 > "$root/out.txt" 2> "$root/err.txt" || fail "dialog 300 giving up"
has "wait ended by 10 after 15000 ms progress=75"
unset PRINTSUITE_CLOCK

# The settings sheet: a change on page 201, Apply, then OK.
printf 'wait dialog 201\ntype 2011 "Proofs"\nclick 12321\nclick 1\n' > "$root/sheet.txt"
PRINTSUITE_UI_SCRIPT=$root/sheet.txt "$uidemo" --sheet > "$root/out.txt" 2> "$root/err.txt"
status=$?
[ $status -eq 0 ] || fail "the sheet run ended with $status"
has "page 201 apply lparam=0"
has "page 201 apply lparam=1"
has "sheet result=1"
grep -q "page 202 apply" "$root/out.txt" && fail "page 202 was never shown but was applied"

# The hidden monitor prints a WM_COPYDATA sent while dialog 100 runs modally; the script waits for
# a window the shell makes once it sent it.
printf 'wait dialog 100\nwait UiDemoSent\nclick 2\n' > "$root/monitor.txt"
PRINTSUITE_UI_SCRIPT=$root/monitor.txt "$uidemo" > "$root/out.txt" 2> "$root/err.txt" &
demo=$!
i=0
while ! "$winmsg" find UiDemoMonitor > /dev/null; do
    i=$((i + 1)); [ $i -lt 400 ] || fail "the monitor never appeared"; sleep 0.05
done
"$winmsg" copydata UiDemoMonitor 9 --text "Office Printer" --size 32 | grep -qx "result=1" || fail "copydata"
"$winmsg" serve UiDemoSent "" --for 20000 > /dev/null 2>&1 &
sent=$!
wait $demo
status=$?
[ $status -eq 1 ] || fail "the monitored run ended with $status"
grep -q "^copydata from=0x[0-9a-f]* dwdata=9 cbdata=32 data=4f006600660069006300650020005000720069006e0074006500720000000000$" "$root/out.txt" ||
    fail "the monitor did not print the WM_COPYDATA"

# The monitor of a running uidemo, pictured from another process, then closed from a third.
"$uidemo" --monitor > "$root/out.txt" 2> "$root/err.txt" &
demo=$!
i=0
while ! "$winmsg" find UiDemoMonitor > /dev/null; do
    i=$((i + 1)); [ $i -lt 400 ] || fail "the monitor never appeared"; sleep 0.05
done
"$uisnap" --window UiDemoMonitor --out "$root/monitor.png" || fail "uisnap of the monitor"
pngcheck -q "$root/monitor.png" || fail "pngcheck refused the monitor's picture"
"$winmsg" post UiDemoMonitor 16 | grep -qx "result=1" || fail "WM_CLOSE to the monitor"
wait $demo
status=$?
[ $status -eq 0 ] || fail "the monitor run ended with $status"
has "monitor closed"
echo ok
