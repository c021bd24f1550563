#!/bin/sh
# StatusWatch as a person meets it in a fresh sandbox: installed by smctl with the fake prnlink (USB001
# reports state 8, class 240 value 144, which forces the pop-up over USB), with fake-statuspopup put in
# place of the installed pop-up so that every message the monitor sends is logged; the start-up refusals; a job printed by pagemarks on the USB queue "Page Marks", whose
# DriverUi starts the installed monitor; what leaves it running; a second job, whose DriverUi hands the
# job start to the running monitor; and the exit with two pop-ups, one that stays.
set -u
smctl=$1
winmsg=$2
pagemarks=$3
devmode=$4
winroot=$5
fakepopup=$6
root=$(mktemp -d)
export PRINTSUITE_ROOT=$root
# The real clock: a virtual one in auto mode runs the monitor's 2 s cycles back to back while a
# started pop-up is still on its way to its window.
unset PRINTSUITE_CLOCK
export FAKEPOPUP_LOG=$root/popups.log
# The monitor is started by DriverUi, not by this script, so its exit status never reaches us: every
# program writes its sanitizer report to a file instead, and any such file fails the run.
for options in ASAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
    eval "current=\${$options:-}"
    export "$options=${current:+$current:}log_path=$root/sanitizer"
done
monitor=
installed=
# The monitor's process runs while its /proc entry is there and is not a zombie.
alive() {
    [ -r "/proc/$1/stat" ] || return 1
    [ "$(sed 's/.*) //' "/proc/$1/stat" | cut -c1)" != Z ]
}
cleanup() {
    # The monitor started for this run only: its pid, checked against the installed program.
    if [ -n "$monitor" ] && alive "$monitor" && [ "$(readlink "/proc/$monitor/exe")" = "$installed" ]; then
        kill -- "$monitor" 2>/dev/null
    fi
    for pid in $(cat "$root/stay.pids" 2>/dev/null); do kill -- "$pid" 2>/dev/null; done
    rm -rf "$root"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    cat "$root"/sanitizer* 2>/dev/null
    cat "$root/popups.log" "$root/monitor.log" 2>/dev/null | tail -40
    exit 1
}

# Waits (polling, at most ~60 s of real time: a loaded two-core machine under a sanitizer is slow to
# start the monitor and its pop-up) until the command succeeds.
until_ok() {
    i=0
    while ! eval "$1" >/dev/null 2>&1; do
        i=$((i + 1)); [ $i -lt 1200 ] || fail "never: $1"; sleep 0.05
    done
}
# The status file in host and Windows form (empty while there is none).
status_file() { find "$root" -name StatusWatch.dat 2>/dev/null | head -1; }
status_file_windows() { status_file | sed "s|^$root/c/|C:/|" | tr / '\\'; }
# The key of a section of the status file (empty when absent).
key() {
    file=$(status_file)
    [ -n "$file" ] || return 0
    awk -v s="[$1]" -v k="$2" 'BEGIN{FS="="} {sub(/\r$/,"")} /^\[/{inside=($0==s)} inside && $1==k {print $2}' "$file"
}
# The poll cycles the monitor has logged so far.
cycles() { grep -c "printerstate:" "$root/monitor.log" 2>/dev/null; }
# Waits until the monitor has gone through two more poll cycles: the timer message of the second was
# taken after every message posted before this call.
two_more_cycles() {
    before=$(cycles)
    until_ok '[ "$(cycles)" -ge $((before + 2)) ]'
}
print_job() { "$pagemarks" --port USB001 "$root/a4.bin" "$root/out" >>"$root/pagemarks.log" 2>&1; }

"$smctl" install --prnlink >/dev/null || fail "install"
installed=$(find "$root" -iname StatusWatch.exe | head -1)
[ -x "$installed" ] || fail "StatusWatch.exe not installed"
cp "$fakepopup" "$(dirname "$installed")/StatusPopup.exe" || fail "fake pop-up"

# Start-up refusals: an empty command line ends without a window; a missing language library says so.
PRINTSUITE_DEBUG_OUT=$root/empty.log timeout 60 "$installed"; [ $? -eq 0 ] || fail "empty command line"
"$winmsg" find KRM7300StatusMonitor >/dev/null && fail "a window without a command line"
mv "$(dirname "$installed")/StatusWatchenus.dll.so" "$root/enus.keep"
PRINTSUITE_DEBUG_OUT=$root/nolang.log timeout 60 "$installed" "Page Marks"
grep -q "Initialization failed, please re-start the printer status monitor." "$root/nolang.log" || fail "no box without the library"
grep -q "Status Monitor" "$root/nolang.log" || fail "the box's title"
mv "$root/enus.keep" "$(dirname "$installed")/StatusWatchenus.dll.so"

# A job on the USB queue: DriverUi finds no monitor window and starts the installed StatusWatch with the
# queue name as its command-line tail. The monitor inherits the debug sink, so its log lines land here.
"$devmode" defaults "$root/a4.bin" >/dev/null || fail "devmode defaults"
PRINTSUITE_DEBUG_OUT=$root/monitor.log print_job || fail "the first job"
until_ok '"$winmsg" find KRM7300StatusMonitor'
monitor=$("$winmsg" find KRM7300StatusMonitor | sed -n 's/.* pid=\([0-9]*\).*/\1/p')
[ -n "$monitor" ] && alive "$monitor" || fail "no monitor process"
[ "$(readlink "/proc/$monitor/exe")" = "$installed" ] || fail "the window is not the installed StatusWatch's"
grep -q "get the Argument is Page Marks" "$root/monitor.log" || fail "the queue name as the command-line tail"
until_ok '[ "$(key "Page Marks" Status)" = 240 ] && grep -q "start tail=" "$root/popups.log"'
[ "$(key "Page Marks" ValueCode)" = 144 ] || fail "ValueCode"
[ "$(key "Page Marks" PortType)" = 1 ] || fail "PortType"
[ "$(key "Page Marks" DISPLAY)" = 2 ] || fail "DISPLAY of the sample StatusWatch.ini"
[ "$(key "Page Marks" RunMode)" = 0 ] || fail "RunMode"

# A second monitor ends at once; the first keeps its window. Started by CreateProcessW, it finds its
# command-line tail as it was given, two blanks in a row included, and logs it before it gives way.
PRINTSUITE_DEBUG_OUT=$root/second.log timeout 60 "$winroot" run 'C:\Windows\System32\VEXO\krm7300\StatusWatch.exe' \
    "Other  Queue"
[ $? -eq 0 ] || fail "second instance"
grep -q "get the Argument is Other  Queue\$" "$root/second.log" || fail "the second monitor's command-line tail"
"$winmsg" find KRM7300StatusMonitor | grep -q "pid=$monitor\$" || fail "the first monitor lost its window"

# Neither a sent WM_SM_EXIT nor WM_CLOSE ends it, and cycles without a change leave the pop-up alone.
"$winmsg" send KRM7300StatusMonitor 1034 >/dev/null
"$winmsg" post KRM7300StatusMonitor 16 >/dev/null
two_more_cycles
alive "$monitor" || fail "a sent exit or WM_CLOSE ended the monitor"
grep -q "msg=1031" "$root/popups.log" && fail "a refresh without a change"

# The next job goes to the running monitor: message 1044, then the queue name by WM_COPYDATA, which
# resumes the polling of that printer.
"$winroot" ini set "$(status_file_windows)" "Page Marks" CheckTimes 1 >/dev/null || fail "winroot ini set"
"$winroot" ini set "$(status_file_windows)" "Page Marks" Wakeup 1 >/dev/null || fail "winroot ini set"
PRINTSUITE_DEBUG_OUT=$root/second-job.log print_job || fail "the second job"
[ "$(key "Page Marks" CheckTimes)" = 0 ] && [ "$(key "Page Marks" Wakeup)" = 0 ] || fail "the job start was not handed over"
"$winmsg" find KRM7300StatusMonitor | grep -q "pid=$monitor\$" || fail "the second job started another monitor"
# The same notice from a shell: "Page Marks" in 20 bytes without a terminator.
"$winroot" ini set "$(status_file_windows)" "Page Marks" CheckTimes 1 >/dev/null
"$winroot" ini set "$(status_file_windows)" "Page Marks" Wakeup 1 >/dev/null
"$winmsg" post KRM7300StatusMonitor 1044 >/dev/null
"$winmsg" copydata KRM7300StatusMonitor 0 --hex 500061006700650020004d00610072006b007300 >/dev/null || fail "copydata"
[ "$(key "Page Marks" CheckTimes)" = 0 ] && [ "$(key "Page Marks" Wakeup)" = 0 ] || fail "the copied name"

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
until_ok '! alive "$monitor"'
monitor=
[ "$(grep -c "msg=1030 wparam=0x1" "$root/popups.log")" -eq 2 ] || fail "both pop-ups told to close"
[ -z "$(status_file)" ] || fail "the status file is still there"
"$winmsg" find KRM7300StatusMonitor >/dev/null && fail "the window outlived the exit"
ls "$root"/sanitizer* >/dev/null 2>&1 && fail "a sanitizer report"
echo "statuswatch: all steps as expected"
