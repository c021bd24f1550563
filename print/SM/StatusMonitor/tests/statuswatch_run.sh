#!/bin/sh
# StatusWatch as a person runs it in a fresh sandbox: installed by smctl with the fake prnlink (USB001
# reports state 8, class 240 value 144, which forces the pop-up over USB) and fake-statuspopup as the
# pop-up; started for the queue "Page Marks" as DriverUi's hand-off starts it; the start-up refusals;
# the job-start notice; what leaves it running; and the exit with two pop-ups, one that stays.
set -u
smctl=$1
spoolctl=$2
winmsg=$3
statuswatch=$4
root=$(mktemp -d)
export PRINTSUITE_ROOT=$root
# The real clock: a virtual one in auto mode runs the monitor's 2 s cycles back to back while a
# started pop-up is still on its way to its window.
unset PRINTSUITE_CLOCK
export FAKEPOPUP_LOG=$root/popups.log
monitor=
cleanup() {
    [ -n "$monitor" ] && kill -- "$monitor" 2>/dev/null
    for pid in $(cat "$root/stay.pids" 2>/dev/null); do kill -- "$pid" 2>/dev/null; done
    rm -rf "$root"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$root/popups.log" "$root/monitor.log" 2>/dev/null | tail -40; exit 1; }

# Waits (polling, at most ~60 s of real time: a loaded two-core machine under a sanitizer is slow to
# start the monitor and its pop-up) until the command succeeds.
until_ok() {
    i=0
    while ! eval "$1" >/dev/null 2>&1; do
        i=$((i + 1)); [ $i -lt 1200 ] || fail "never: $1"; sleep 0.05
    done
}
# The status file's key of the queue's section (empty when absent).
key() {
    file=$(find "$root" -name StatusWatch.dat 2>/dev/null | head -1)
    [ -n "$file" ] || return 0
    awk -v s="[$1]" -v k="$2" 'BEGIN{FS="="} {sub(/\r$/,"")} /^\[/{inside=($0==s)} inside && $1==k {print $2}' "$file"
}

"$smctl" install --prnlink >/dev/null || fail "install"
touch "$root/drv.dll.so" "$root/ui.dll.so"
"$spoolctl" add-driver "VEXO KRM7300ADN" "$root/drv.dll.so" "$root/ui.dll.so" >/dev/null || fail "driver"
"$spoolctl" add-port usb USB001 >/dev/null || fail "port"
"$spoolctl" add-printer "Page Marks" "VEXO KRM7300ADN" USB001 >/dev/null || fail "printer"
installed=$(find "$root" -iname StatusWatch.exe | head -1)
[ -x "$installed" ] || fail "StatusWatch.exe not installed"

# Start-up refusals: an empty command line ends without a window; a missing language library says so.
PRINTSUITE_DEBUG_OUT=$root/empty.log "$installed"; [ $? -eq 0 ] || fail "empty command line"
"$winmsg" find KRM7300StatusMonitor >/dev/null && fail "a window without a command line"
mv "$(dirname "$installed")/StatusWatchenus.dll.so" "$root/enus.keep"
PRINTSUITE_DEBUG_OUT=$root/nolang.log "$installed" "Page Marks"
grep -q "Initialization failed, please re-start the printer status monitor." "$root/nolang.log" || fail "no box without the library"
grep -q "Status Monitor" "$root/nolang.log" || fail "the box's title"
mv "$root/enus.keep" "$(dirname "$installed")/StatusWatchenus.dll.so"

# The monitor as the hand-off starts it: the queue name as its whole command-line tail.
PRINTSUITE_DEBUG_OUT=$root/monitor.log "$installed" Page Marks &
monitor=$!
until_ok '"$winmsg" find KRM7300StatusMonitor'
until_ok '[ "$(key "Page Marks" Status)" = 240 ] && grep -q "start tail=" "$root/popups.log"'
[ "$(key "Page Marks" ValueCode)" = 144 ] || fail "ValueCode"
[ "$(key "Page Marks" PortType)" = 1 ] || fail "PortType"
[ "$(key "Page Marks" DISPLAY)" = 2 ] || fail "DISPLAY of the sample StatusWatch.ini"
[ "$(key "Page Marks" RunMode)" = 0 ] || fail "RunMode"
grep -q "get the Argument is Page Marks" "$root/monitor.log" || fail "the argument log line"

# A second monitor ends at once; the first keeps its window.
"$installed" "Other Queue"; [ $? -eq 0 ] || fail "second instance"
"$winmsg" find KRM7300StatusMonitor >/dev/null || fail "the first monitor lost its window"

# The job-start notice: "Page Marks" in 20 bytes without a terminator resumes the polling.
"$winmsg" post KRM7300StatusMonitor 1044 >/dev/null
"$winmsg" copydata KRM7300StatusMonitor 0 --hex 500061006700650020004d00610072006b007300 >/dev/null || fail "copydata"
until_ok '[ "$(key "Page Marks" CheckTimes)" = 0 ] && [ "$(key "Page Marks" Wakeup)" = 0 ]'

# Neither a sent WM_SM_EXIT nor WM_CLOSE ends it.
"$winmsg" send KRM7300StatusMonitor 1034 >/dev/null
"$winmsg" post KRM7300StatusMonitor 16 >/dev/null
sleep 0.3  # time to handle the posted WM_CLOSE (the monitor keeps polling meanwhile)
[ -e "/proc/$monitor" ] || fail "a sent exit or WM_CLOSE ended the monitor"
# Exactly one pop-up serves the printer (under load the monitor may start a second before the first
# has its window; that one finds the first running and ends, as the pop-up does).
[ "$(grep -c "start tail=" "$root/popups.log")" -eq 1 ] || fail "more than one pop-up for the printer"
grep -q "msg=1031" "$root/popups.log" && fail "a refresh without a change"
grep -q "start tail=Page Marks folder=" "$root/popups.log" || fail "the pop-up's command line"

# The exit: a second pop-up that stays; both are told 1030 with wParam 1 and the monitor ends.
FAKEPOPUP_STAY=1 "$(dirname "$installed")/StatusPopup.exe" Stays &
echo $! > "$root/stay.pids"
until_ok '"$winmsg" find ShowDlg "Stays - Printer Status"'
"$smctl" exit >/dev/null || fail "smctl exit"
wait "$monitor"; ended=$?; monitor=
[ $ended -eq 0 ] || fail "the monitor ended with $ended (a sanitizer report?)"
[ "$(grep -c "msg=1030 wparam=0x1" "$root/popups.log")" -eq 2 ] || fail "both pop-ups told to close"
[ -z "$(find "$root" -name StatusWatch.dat)" ] || fail "the status file is still there"
"$winmsg" find KRM7300StatusMonitor >/dev/null && fail "the window outlived the exit"
echo "statuswatch: all steps as expected"
