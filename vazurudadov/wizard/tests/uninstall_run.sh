#!/bin/sh
# The uninstaller as the installer leaves it (setup.exe -uninstall from its folder below System32),
# driven by scripts on fresh roots: the start-up refusals, the queue list and delete-one button, the
# checks before the uninstall, the close button in each state, delete-one, and delete-all with the
# restart question and the script that deletes the program after the process has ended.
set -u
setupctl=$1
winroot=$2
uisnap=$3
spoolctl=$4
work=$(mktemp -d)
export PRINTSUITE_TOKEN=admin
unset PRINTSUITE_CLOCK PRINTSUITE_UI_SCRIPT
for options in ASAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
    eval "current=\${$options:-}"
    export "$options=${current:+$current:}log_path=$work/sanitizer"
done
groups=
background() {
    setsid "$@" </dev/null >>"$work/background.out" 2>&1 &
    groups="$groups $!"
}
stop_background() {
    for group in $groups; do kill -- "-$group" 2>/dev/null; wait "$group" 2>/dev/null; done
    groups=
}
cleanup() {
    trap - EXIT INT TERM HUP
    stop_background
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() {
    echo "FAIL: $*"
    cat "$work"/sanitizer* 2>/dev/null
    exit 1
}
until_ok() {
    i=0
    while ! eval "$1" >/dev/null 2>&1; do
        i=$((i + 1)); [ $i -lt 1200 ] || fail "never: $1"; sleep 0.05
    done
}
uninstaller='C:\Windows\System32\VEXO\krm7300\Uninstall\setup.exe'
dw="VEXO KRM7300DW"
# The clock moves only by the scripts' steps, so the engine holds at its first wait until a script
# lets time pass: the close button meets a running engine.
clock='virtual:2026-01-01T00:00:00Z'
# run NAME SCRIPT-TEXT: the uninstaller with the script and its own sink; the exit code in $rc.
run() {
    printf '%b' "$2" >"$work/$1.txt"
    PRINTSUITE_CLOCK=$clock PRINTSUITE_DEBUG_OUT=$work/$1.log PRINTSUITE_UI_SCRIPT=$work/$1.txt \
        "$winroot" run "$uninstaller" -uninstall >"$work/$1.out" 2>&1
    rc=$?
}
# fresh NAME KIND: a new root with the package installed with its queues.
fresh() {
    export PRINTSUITE_ROOT="$work/$1"
    mkdir -p "$PRINTSUITE_ROOT"
    "$winroot" init >/dev/null || fail "init"
    "$setupctl" package --kind "$2" 'D:\pkg' >/dev/null || fail "package $2"
}
queues() { "$spoolctl" list | cut -f1 | sort | paste -sd ','; }
# The printer queues alone (the package's fax queues are listed too).
printers() { "$spoolctl" list | cut -f1 | grep -v ' Fax' | sort | paste -sd ','; }
exists() { [ -e "$("$winroot" path "$1")" ]; }
listed='长度是'

fresh mf mf
"$setupctl" install --method 2 --model "$dw" --target "Office,127.0.0.1,IP_1,$dw" --target "Lab,127.0.0.2,IP_2,$dw" >/dev/null ||
    fail "install mf"
exists "$uninstaller" || fail "the install left no uninstaller"

# The page templates of the English library show their texts.
res='C:\Windows\System32\VEXO\krm7300\Uninstall\SetupEnglish.dll'
for dialog in 135 136 137 141; do
    "$uisnap" --module "$res" --dialog $dialog --out "$work/d$dialog.png" >"$work/d$dialog.txt" || fail "snapshot of dialog $dialog"
done
grep -q 'Static id=1046 .*"Choose a printer to delete it alone' "$work/d135.txt" || fail "135: $(cat "$work/d135.txt")"
grep -q 'Button id=1 .*"Delete all"$' "$work/d135.txt" || fail "135 without Delete all"
grep -q 'Button id=1051 .*"Delete"$' "$work/d135.txt" || fail "135 without Delete"
grep -q 'Button id=2 .*"Exit"$' "$work/d135.txt" || fail "135 without Exit"
grep -q 'SysListView32 id=1052' "$work/d135.txt" || fail "135 without its list"
grep -q 'Static id=1047 .*"Uninstalling, please wait..."$' "$work/d136.txt" || fail "136: $(cat "$work/d136.txt")"
grep -q 'msctls_progress32 id=1027' "$work/d136.txt" || fail "136 without its bar"
grep -q 'Static id=1048 .*"The uninstall is complete."$' "$work/d137.txt" || fail "137: $(cat "$work/d137.txt")"
grep -q 'Button id=1 .*"Finish"$' "$work/d137.txt" || fail "137 without Finish"
grep -q 'Static id=1109' "$work/d141.txt" || fail "141 without its close button"

# A second instance says 346 and ends with 0, before any page.
background "$winroot" mutex hold 'Local\VOZ_K9ZETA_FLAG_INS' 30
until_ok '"$winroot" mutex probe "Local\\VOZ_K9ZETA_FLAG_INS" | grep -qi "exists"'
run second 'close\n'
[ $rc -eq 0 ] || fail "second instance: exit $rc"
grep -q 'MessageBox(0x30) : Setup is already running.' "$work/second.log" || fail "no 346: $(cat "$work/second.log")"
grep -q "$listed" "$work/second.log" && fail "a second instance listed the queues"
stop_background

# Not an administrator: 308 and no page.
PRINTSUITE_TOKEN=user run user 'close\n'
[ $rc -eq 0 ] || fail "user token: exit $rc"
grep -q 'MessageBox(0x0) VEXO KRM7300 Setup: Please run the uninstaller as an administrator.' "$work/user.log" || fail "no 308"
grep -q "$listed" "$work/user.log" && fail "a page came up without administrator rights"

# Four queues (two printers and their faxes): the list is enabled and Delete comes with one selected row.
# Enter, Escape, Space, Alt+F4 and the arrows change nothing; the close button asks, Cancel keeps
# the window and OK ends it.
run list 'wait dialog 135\nexpect-check 1051 0\nstate 1051\nstate 1052\nselect 1052 0\nstate 1051\nkey Enter\nkey Escape\nkey Space\nkey Alt+F4\nkey Down\nexpect 1046 "Choose a printer to delete it alone, or delete all printers and software of this package."\nanswer IDCANCEL\nclick 1109\nexpect 1051 "Delete"\nanswer IDOK\nclick 2\n'
[ $rc -eq 0 ] || fail "list script: exit $rc $(cat "$work/list.out")"
[ "$(grep -c '"id":1051,.*"enabled":false' "$work/list.out")" -eq 1 ] || fail "Delete available before a row was chosen: $(cat "$work/list.out")"
[ "$(grep -c '"id":1051,.*"enabled":true' "$work/list.out")" -eq 1 ] || fail "Delete unavailable with one row chosen"
grep -q '"id":1052,.*"enabled":true' "$work/list.out" || fail "the list of four queues is disabled"
[ "$(grep -c 'MessageBox(0x1) VEXO KRM7300 Setup: Quit the uninstall?' "$work/list.log")" -eq 2 ] || fail "the exit question not asked twice"
[ "$(printers)" = "Lab,Office" ] || fail "queues after leaving: $(queues)"

# A scan program that holds its mutex stops the uninstall with 244; the page stays.
background "$winroot" mutex hold 'Local\VEXO_TWAIN_RUNNING' 30
until_ok '"$winroot" mutex probe "Local\\VEXO_TWAIN_RUNNING" | grep -qi "exists"'
run scan 'wait dialog 135\nanswer IDOK\nclick 1\nexpect 1046 "Choose a printer to delete it alone, or delete all printers and software of this package."\nanswer IDOK\nclick 1109\n'
[ $rc -eq 0 ] || fail "scan script: exit $rc $(cat "$work/scan.out")"
grep -q 'MessageBox(0x0) VEXO KRM7300 Setup: A scan program is running' "$work/scan.log" || fail "no 244"
stop_background
[ "$(printers)" = "Lab,Office" ] || fail "queues after 244: $(queues)"

# A snapshot of the running window.
printf 'wait dialog 135\nadvance 20000\n' >"$work/snap.txt"
PRINTSUITE_CLOCK=$clock PRINTSUITE_DEBUG_OUT=$work/snap.log PRINTSUITE_UI_SCRIPT=$work/snap.txt background "$winroot" run "$uninstaller" -uninstall
until_ok '"$uisnap" --window "K9ZETA VOZ WNDCLASS_INS" --out "$work/main.png"'
[ -s "$work/main.png" ] || fail "no snapshot of the uninstaller window"
stop_background

# Delete one: the close button and Alt+F4 do nothing while the engine runs; the finish page ends
# the program, and the uninstaller stays for later use.
run one 'wait dialog 135\nselect 1052 "Office"\nclick 1051\nwait dialog 136\nclick 1109\nkey Alt+F4\nexpect 1047 "Uninstalling, please wait..."\nadvance 5000\nadvance 5000\nadvance 5000\nwait dialog 137\nexpect 1048 "The uninstall is complete."\nexpect 1 "Finish"\nclick 1\n'
[ $rc -eq 0 ] || fail "delete-one script: exit $rc $(cat "$work/one.out")"
grep -q 'The Prt Name : Office' "$work/one.log" || fail "the engine did not delete Office"
grep -q 'MessageBox' "$work/one.log" && fail "a question during delete-one: $(grep MessageBox "$work/one.log")"
[ "$(printers)" = "Lab" ] || fail "queues after delete-one: $(queues)"
exists "$uninstaller" || fail "delete-one removed the uninstaller"
grep -q 'ExitWindowsEx\|cmd:' "$work/one.log" && fail "delete-one restarted or started the script"

# A queue holding a job stops the uninstall with 302; the page stays.
"$spoolctl" add-job Lab >/dev/null || fail "add-job"
run busy 'wait dialog 135\nselect 1052 "Lab"\nanswer IDOK\nclick 1051\nexpect 1046 "Choose a printer to delete it alone, or delete all printers and software of this package."\nanswer IDOK\nclick 2\n'
[ $rc -eq 0 ] || fail "busy script: exit $rc $(cat "$work/busy.out")"
grep -q 'MessageBox(0x0) VEXO KRM7300 Setup: The printer is printing.' "$work/busy.log" || fail "no 302: $(grep -a MessageBox "$work/busy.log")"
grep -q 'The Prt Name' "$work/busy.log" && fail "the engine ran with a job in the queue"

# One listed queue: the list stays disabled and Delete never becomes available; delete all, the
# close button ignored while the engine runs, then the restart question. Cancel: no restart, and
# still the script, which deletes the program once the process has ended, then itself.
fresh printer printer
"$setupctl" install --method 2 --model "VEXO KRM7300ADN" --target "Solo,127.0.0.1,IP_1,VEXO KRM7300ADN" >/dev/null || fail "install printer"
cp -a "$work/printer" "$work/printer2"
run all 'wait dialog 135\nstate 1052\nselect 1052 0\nexpect-check 1051 0\nstate 1051\nclick 1\nwait dialog 136\nclick 1109\nexpect 1047 "Uninstalling, please wait..."\nadvance 5000\nadvance 5000\nadvance 5000\nwait dialog 137\nanswer IDCANCEL\nclick 1\n'
[ $rc -eq 0 ] || fail "delete-all script: exit $rc $(cat "$work/all.out")"
grep -q '"id":1052,.*"enabled":false' "$work/all.out" || fail "the list of one queue is enabled"
grep -q '"id":1051,.*"enabled":true' "$work/all.out" && fail "Delete became available with one queue"
[ "$(grep -c 'MessageBox' "$work/all.log")" -eq 1 ] || fail "questions: $(grep -a MessageBox "$work/all.log")"
grep -q 'MessageBox(0x1) VEXO KRM7300ADN Setup: The computer must restart to finish removing the software. Restart now?' "$work/all.log" ||
    fail "no 222"
grep -q 'ExitWindowsEx' "$work/all.log" && fail "a restart after Cancel"
[ -z "$(queues)" ] || fail "queues after delete-all: $(queues)"
# The batch runner's last line deletes the script from the temporary folder.
until_ok "grep -q 'cmd: del \".*DelSelf.bat\"' '$work/all.log'"
script=$(grep -a -o 'cmd: del "[^"]*DelSelf.bat"' "$work/all.log" | sed 's/^cmd: del "//; s/"$//')
until_ok '! exists "$script"'
exists "$uninstaller" && fail "the program outlived its script"
grep -qxF 'cmd: del "C:\Windows\System32\VEXO\krm7300\Uninstall\setup.exe"' "$work/all.log" ||
    fail "the script names another program: $(grep -a 'cmd:' "$work/all.log")"

# OK to the restart question: the restart only after the answer, and the script as well.
export PRINTSUITE_ROOT="$work/printer2"
run reboot 'wait dialog 135\nclick 1\nwait dialog 136\nadvance 5000\nadvance 5000\nadvance 5000\nwait dialog 137\nanswer IDOK\nclick 1\n'
[ $rc -eq 0 ] || fail "reboot script: exit $rc $(cat "$work/reboot.out")"
until_ok "grep -q 'cmd: del \".*DelSelf.bat\"' '$work/reboot.log'"
order=$(grep -a -o 'MessageBox(0x1) VEXO KRM7300ADN Setup: The computer must restart\|ExitWindowsEx(0x6)\|cmd: :pepeat' "$work/reboot.log" | paste -sd '|')
[ "$order" = 'MessageBox(0x1) VEXO KRM7300ADN Setup: The computer must restart|ExitWindowsEx(0x6)|cmd: :pepeat' ] || fail "order: $order"
until_ok '! exists "$script"'
exists "$uninstaller" && fail "the program outlived its script after OK"

[ -z "$(cat "$work"/sanitizer* 2>/dev/null)" ] || fail "sanitizer report"
echo "uninstaller run: ok"
