#!/bin/sh
# StatusPopup as a person meets it in a fresh sandbox, installed by smctl: the start-up refusals and the
# one-pop-up-per-printer rule through `winroot run`, then the status monitor with the fake prnlink
# starting the real pop-up for a USB printer out of paper, a snapshot of it, a close request once the
# printer is idle, and the user's "do not show again". With STATUSPOPUP_SNAPSHOT set, the snapshot of
# the pop-up is kept at that path.
set -u
smctl=$1
winmsg=$2
winroot=$3
uisnap=$4
spoolctl=$5
root=$(mktemp -d)
export PRINTSUITE_ROOT=$root
unset PRINTSUITE_CLOCK
for options in ASAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
    eval "current=\${$options:-}"
    export "$options=${current:+$current:}log_path=$root/sanitizer"
done
# Every program started in the background gets a process group of its own (setsid), so the programs
# it starts in turn (`winroot run` starts the pop-up or the monitor, the monitor starts pop-ups) are
# stopped with it. Their group ids, in the order started.
groups=
background() {
    setsid "$@" </dev/null >>"$root/background.out" 2>&1 &
    last=$!
    groups="$groups $last"
}
stop_group() {
    kill -- "-$1" 2>/dev/null
    wait "$1" 2>/dev/null
}
# Asks the pop-ups of the titles given to close (message 1030, wParam 1), again each round while one
# is left, and waits until none is.
close_popups() {
    n=0
    while "$winmsg" find ShowDlg >/dev/null 2>&1; do
        n=$((n + 1)); [ $n -lt 600 ] || fail "pop-ups left after 1030 with wParam 1"
        for title in "$@"; do "$winmsg" post ShowDlg 1030 1 --title "$title" >/dev/null 2>&1; done
        sleep 0.1
    done
}
cleanup() {
    trap - EXIT INT TERM HUP
    for group in $groups; do stop_group "$group"; done
    rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() {
    echo "FAIL: $*"
    cat "$root"/sanitizer* 2>/dev/null
    tail -20 "$root"/*.log 2>/dev/null
    exit 1
}
# Waits (polling, at most ~60 s: a loaded machine under a sanitizer is slow to start a program) until
# the command succeeds.
until_ok() {
    i=0
    while ! eval "$1" >/dev/null 2>&1; do
        i=$((i + 1)); [ $i -lt 1200 ] || fail "never: $1"; sleep 0.05
    done
}
status_file() { find "$root" -name StatusWatch.dat 2>/dev/null | head -1; }
key() {
    file=$(status_file)
    [ -n "$file" ] || return 0
    awk -v s="[$1]" -v k="$2" 'BEGIN{FS="="} {sub(/\r$/,"")} /^\[/{inside=($0==s)} inside && $1==k {print $2}' "$file"
}
# The poll cycles the monitor has logged so far.
cycles() { grep -c "printerstate:" "$root/monitor.log" 2>/dev/null; }
# Waits until the monitor has gone through two more poll cycles.
two_more_cycles() {
    before=$(cycles)
    until_ok '[ "$(cycles)" -ge $((before + 2)) ]'
}
popup='C:\Windows\System32\VEXO\krm7300\StatusPopup.exe'
# Starts a pop-up in the background with its own debug sink.
start_popup() { PRINTSUITE_DEBUG_OUT=$root/$1.log background "$winroot" run "$popup" "$2"; }
# The USB printer's next record for the fake prnlink: STATE, error word (two bytes), byte 86; black
# toner 50 %, the others 80, 70 and 60. Put in place whole, so a query never reads half of it.
serve_record() {
    printf '\377%.0s' $(seq 288) > "$root/record"
    printf "$1" | dd of="$root/record" bs=1 seek=4 conv=notrunc 2>/dev/null
    printf "$2" | dd of="$root/record" bs=1 seek=54 conv=notrunc 2>/dev/null
    printf "$3" | dd of="$root/record" bs=1 seek=86 conv=notrunc 2>/dev/null
    printf '\120\106\074\062' | dd of="$root/record" bs=1 seek=12 conv=notrunc 2>/dev/null
    mv "$root/record" "$folder/prnlink/USB001/dynamic"
}
paper_empty() { serve_record '\005' '\010\200' '\002'; }
idle() { serve_record '\001' '\000\000' '\000'; }

"$smctl" install --prnlink >/dev/null || fail "install"
folder=$(dirname "$(find "$root" -iname StatusPopup.exe | head -1)")
[ -f "$folder/StatusWatchgifrc.dll.so" ] || fail "the picture library is not installed"

# An empty command line: no window, no box.
PRINTSUITE_DEBUG_OUT=$root/empty.log timeout 60 "$winroot" run "$popup" || fail "empty command line"
grep -q MessageBox "$root/empty.log" 2>/dev/null && fail "a box without a command line"
"$winmsg" find ShowDlg >/dev/null && fail "a window without a command line"

# The Turkish library missing: the box, although the English one is there; then the picture library.
mv "$folder/StatusWatchtr.dll.so" "$root/tr.keep"
PRINTSUITE_LOCALE=uilang=0x041F PRINTSUITE_DEBUG_OUT=$root/notr.log timeout 60 "$winroot" run "$popup" P
grep -q "Initialization failed, please re-start the printer status monitor." "$root/notr.log" || fail "no box without the library"
grep -q "Status Show" "$root/notr.log" || fail "the box's caption"
mv "$root/tr.keep" "$folder/StatusWatchtr.dll.so"
mv "$folder/StatusWatchgifrc.dll.so" "$root/gif.keep"
PRINTSUITE_DEBUG_OUT=$root/nogif.log timeout 60 "$winroot" run "$popup" P
grep -q "Initialization failed, please re-start the printer status monitor." "$root/nogif.log" || fail "no box without pictures"
mv "$root/gif.keep" "$folder/StatusWatchgifrc.dll.so"

# One pop-up per printer: a second start for "P" ends without a window.
start_popup p P
until_ok '"$winmsg" find ShowDlg "P - Printer Status"'
PRINTSUITE_DEBUG_OUT=$root/second.log timeout 60 "$winroot" run "$popup" P || fail "the second start"
[ "$("$winmsg" find ShowDlg "P - Printer Status" | wc -l)" -eq 1 ] || fail "a second window for P"

# The monitor's own mutex does not stop the pop-up of a queue of the same name.
background "$winroot" mutex hold "VEXO KRM7300ADN" 600
holder=$last
until_ok '"$winroot" mutex probe "VEXO KRM7300ADN" | grep -q exists'
start_popup queue "VEXO KRM7300ADN"
until_ok '"$winmsg" find ShowDlg "VEXO KRM7300ADN - Printer Status"'
# The monitor itself must find its mutex free.
stop_group "$holder"
until_ok '"$winroot" mutex probe "VEXO KRM7300ADN" | grep -q absent'

# A shared printer's name cannot name a mutex: a second pop-up for it opens; two blanks stay in a title.
start_popup share1 '\\host\Shared  Printer'
start_popup share2 '\\host\Shared  Printer'
until_ok '[ "$("$uisnap" --list | grep -cF "\\host\Shared  Printer - Printer Status")" -eq 2 ]'
close_popups "P - Printer Status" "VEXO KRM7300ADN - Printer Status" '\\host\Shared  Printer - Printer Status'

# The monitor and the fake prnlink: a USB printer out of paper gets the real pop-up.
touch "$root/drv.dll.so"
"$spoolctl" add-driver "VEXO KRM7300ADN" "$root/drv.dll.so" "$root/drv.dll.so" >/dev/null || fail "add-driver"
"$spoolctl" add-port usb USB001 >/dev/null || fail "add-port"
"$spoolctl" add-printer "Q usb" "VEXO KRM7300ADN" USB001 >/dev/null || fail "add-printer"
paper_empty
PRINTSUITE_DEBUG_OUT=$root/monitor.log background "$winroot" run 'C:\Windows\System32\VEXO\krm7300\StatusWatch.exe' "Q usb"
until_ok '"$winmsg" find ShowDlg "Q usb - Printer Status"'
[ "$(key "Q usb" RunMode)" = 0 ] || fail "RunMode of a pop-up the monitor started"
"$uisnap" --window ShowDlg --out "$root/popup.png" >/dev/null || fail "uisnap --window"
[ "$(head -c 4 "$root/popup.png" | tail -c 3)" = PNG ] || fail "no PNG of the pop-up"
[ -z "${STATUSPOPUP_SNAPSHOT:-}" ] || cp "$root/popup.png" "$STATUSPOPUP_SNAPSHOT"
[ "$("$smctl" refresh "Q usb" | sed -n 's/^title=//p')" = "Paper empty" ] || fail "the title of paper empty"

# The printer idle again: the monitor asks the pop-up to close (1030, wParam 0) and, "RunMode" being 0,
# it does.
idle
until_ok '! "$winmsg" find ShowDlg "Q usb - Printer Status"'
grep -q -- "---------SD is be close" "$root/monitor.log" || fail "no close request from the monitor"

# Paper empty once more: a new pop-up; the user's "do not show again" (WM_COMMAND 1016) ends it, and no
# pop-up starts in the next cycles although paper is still empty.
paper_empty
until_ok '"$winmsg" find ShowDlg "Q usb - Printer Status"'
"$winmsg" post ShowDlg 273 1016 >/dev/null || fail "post 1016"
until_ok '! "$winmsg" find ShowDlg "Q usb - Printer Status"'
[ "$(key "Q usb" ShowDlgAgain)" = 1 ] || fail "ShowDlgAgain"
two_more_cycles
"$winmsg" find ShowDlg "Q usb - Printer Status" >/dev/null && fail "a pop-up after do not show again"
"$smctl" exit >/dev/null || fail "smctl exit"
until_ok '! "$winmsg" find KRM7300StatusMonitor'

# A pop-up started by hand once the monitor is gone (its folder for the status file stays): the other
# "do not show again" button (WM_COMMAND 1113) writes the key and ends the process with code 0.
start_popup again P
until_ok '"$winmsg" find ShowDlg "P - Printer Status"'
"$winmsg" post ShowDlg 273 1113 --title "P - Printer Status" >/dev/null || fail "post 1113"
wait "$last"
[ $? -eq 0 ] || fail "the exit code after 1113"
[ "$(key P ShowDlgAgain)" = 1 ] || fail "ShowDlgAgain after 1113"
ls "$root"/sanitizer* >/dev/null 2>&1 && fail "a sanitizer report"
echo "statuspopup: all steps as expected"
