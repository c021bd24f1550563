#!/bin/sh
# The device sheet on a sandbox queue served by the fake printer, driven by scripts through sheethost
# with the id-echo pack: the printer's settings read when the page opens, written at Apply with their
# printer-data mirrors, a busy queue, the sub-dialogs, the access rules and the About page. Each
# concern compares the fake printer's conversations by command word or as hex.
# Arguments: spoolctl sheethost DriverUi winroot recdrv fakeprinter aclctl winmsg.
set -eu
spoolctl=$1 sheethost=$2 driverui=$3 winroot=$4 recdrv=$5 fake=$6 aclctl=$7 winmsg=$8
root=$(mktemp -d)
pid=""
monitor=""
stop_fake() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        pid=""
    fi
}
stop_monitor() {
    if [ -n "$monitor" ]; then
        kill "$monitor" 2>/dev/null || true
        wait "$monitor" 2>/dev/null || true
        monitor=""
    fi
}
trap 'stop_fake; stop_monitor; rm -rf "$root"' EXIT
export PRINTSUITE_ROOT="$root/root" PRINTSUITE_DEBUG_OUT="$root/debug.txt"
# The sheet runs on the real clock: the fake printer answers from another process, which a virtual
# clock would not wait for. Each idle test costs its 500 ms.
driver="VEXO KRM7300ADN Series"
queue="Dev Queue"
data="HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\$queue\\PrinterDriverData"
"$spoolctl" add-driver "$driver" "$recdrv" "$driverui" >/dev/null
"$spoolctl" add-port usb USB001 >/dev/null
"$spoolctl" add-printer "$queue" "$driver" USB001 >/dev/null
"$winroot" reg set "HKLM\\Software\\$driver" Suffix REG_SZ test

fail() { echo "FAILED: $*"; exit 1; }

# start_fake [SCRIPT-TEXT]: a fresh fake printer on USB001 (its state as a new printer), logging to
# $root/conv.log; aclctl then sets the state the concerns read.
start_fake() {
    stop_fake
    : >"$root/conv.log"
    if [ -n "${1:-}" ]; then
        printf "$1" >"$root/fake-script.txt"
        "$fake" --port USB001 --log "$root/conv.log" --script "$root/fake-script.txt" >"$root/fake.out" 2>&1 &
    else
        "$fake" --port USB001 --log "$root/conv.log" >"$root/fake.out" 2>&1 &
    fi
    pid=$!
    i=0
    while ! grep -q ready "$root/fake.out" 2>/dev/null; do
        i=$((i + 1))
        [ $i -lt 400 ] || fail "the fake printer did not start: $(cat "$root/fake.out")"
        sleep 0.02
    done
    # A scripted printer answers the sleep time as its script says.
    [ -n "${1:-}" ] || "$aclctl" "$queue" SetSleepTime 30 | grep -qx "result=1" || fail "aclctl SetSleepTime 30"
    for op in "SetSilentPrint 1" "SetTonerSave 0" "SetLevel 10" \
        "SetNamedValue OID_PLATFORM_AUTO_SHUTDOWN_ENABLED 1" "SetNamedValue OID_PLATFORM_AUTO_SHUTDOWN_TIME 8" \
        "SetNamedValue OID_PLATFORM_AUTO_SHUTDOWN_CONDITION 1"; do
        # shellcheck disable=SC2086
        "$aclctl" "$queue" $op >"$root/acl.out" 2>&1; grep -qx "result=1" "$root/acl.out" || fail "aclctl $op: $(cat "$root/acl.out" "$root/fake.out")"
    done
    # Byte 18 of the device block, the five-level setting, := 3.
    "$aclctl" "$queue" SetDeviceBlock 0x0004 --send 00000000000000000000000000000000000003000000000000000000 >/dev/null
    "$aclctl" "$queue" GetDeviceBlock | grep -qx "readBlock=000000000000000000000000000000000000030000000000000000" ||
        fail "byte 18 not set"
    settle
    : >"$root/conv.log"
}

# settle: the fake writes a conversation once the caller hung up; wait until the log stops growing.
settle() {
    last=-1 same=0
    while [ $same -lt 3 ]; do
        now=$(wc -l <"$root/conv.log")
        if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
        last=$now
        sleep 0.02
    done
}

# sheet SCRIPT-TEXT: the device sheet driven by the script; output in $root/out.txt, the conversations
# it held in $root/conv.log; with $snap set, its pages pictured there.
snap=""
sheet() {
    printf "$1" >"$root/script.txt"
    : >"$root/debug.txt"
    : >"$root/conv.log"
    "$sheethost" --device --run ${snap:+--snap "$snap"} --script "$root/script.txt" "$queue" >"$root/out.txt" 2>&1 ||
        fail "sheethost: $(cat "$root/out.txt")"
    settle
}
has() { grep -qF -- "$1" "$root/out.txt" || fail "$2: no '$1' in $(cat "$root/out.txt")"; }
# words: the command words of the conversations, in order.
words() { sed 's/^1b252d31323334355840504a4c20454e544552204c414e47554147453d41434c0d0a00ac//' "$root/conv.log" | cut -c1-4 | tr '\n' ' '; }
# body N: conversation N (from 1) without the framing.
body() {
    sed -n "$1p" "$root/conv.log" | sed 's/^1b252d31323334355840504a4c20454e544552204c414e47554147453d41434c0d0a//; s/1b252d313233343558$//'
}
boxes() { grep -cF "$1" "$root/debug.txt" || true; }
mirror() { "$winroot" reg get "$data" "$1" 2>/dev/null || true; }
reads="ff21 ff83 ff87 ff97 ffad ff9c fe12 "

# ---- Reading: the seven reads in order, and the values in the controls. The driver's INF names its
# version; a file before it that does not name the driver is passed over.
inf=$("$winroot" path 'C:\Windows\inf')
mkdir -p "$inf"
printf '[Version]\r\nDriverVer=01/01/2020,9.9.9.9\r\n[Tavrin]\r\nOther Driver=x.inf\r\n' >"$inf/oem1.inf"
printf '\357\273\277[Version]\r\nDriverVer=06/21/2024,3.1.0.5\r\n[Tavrin]\r\n%s=krm.inf\r\n' "$driver" |
    iconv -f UTF-8 -t UTF-16LE >"$inf/oem7.inf"
start_fake
"$winroot" reg set "HKLM\\Software\\$driver" SupportUrl REG_SZ "http://127.0.0.1/support"
snap="$root/snaps"
sheet 'wait dialog 651\nwait gone 1139\nprint 1393\nprint 1503\nprint 1394\nprint 1395\nexpect-check 1462 1\nexpect-check 1415 0\nprint 1448\npage 1077\nprint 1248\nprint 1448\nclick 1255\nkey F1\nclick 2\n'
snap=""
# The pictures show the sheet's two pages, not the progress dialog that ran before the sheet showed.
for n in 1 2; do
    pngcheck -q "$root/snaps/page-$n.png" || fail "page-$n.png"
done
size=$(identify -format '%wx%h' "$root/snaps/page-1.png")
[ "$size" = "$(identify -format '%wx%h' "$root/snaps/page-2.png")" ] || fail "page 1 pictured at $size: not the sheet"
has 'id=1393 text="S285"' "sleep time 30"
has 'id=1503 text="S416"' "five-level 3"
has 'id=1394 text="S128"' "off time 8"
has 'id=1395 text="S173"' "condition 1"
has 'id=1448 text="3.1.0.5"' "driver version"
[ "$(words)" = "$reads" ] || fail "reads: $(words)"

# ---- The About page: driver name and version, the maker's page, and help on a control from the
# page's own help file (the same sheet run).
has "id=1248 text=\"$driver\"" "About: driver name"
[ "$(grep -c 'id=1448 text="3.1.0.5"' "$root/out.txt")" = 2 ] || fail "About: version: $(cat "$root/out.txt")"
grep -qF 'ShellExecute: open "http://127.0.0.1/support"' "$root/debug.txt" || fail "web page: $(cat "$root/debug.txt")"
grep 'HtmlHelpW' "$root/debug.txt" | grep -F '\3\krm7300gdiuizhcn.chm' | grep -q 'data=0x1451' ||
    fail "About help: $(grep HtmlHelpW "$root/debug.txt")"

# ---- Apply after a new sleep time (60) and off time (4), as an administrator. The sleep time is read
# again at the choice and mirrored; Apply sends the four settings, then the off time.
PRINTSUITE_TOKEN=admin sheet 'wait dialog 651\nwait gone 1139\nselect 1393 4\nselect 1394 1\nclick 12321\nclick 2\n'
[ "$(words)" = "${reads}ff83 ff21 ff82 ff86 ff98 ffac ff21 ff20 " ] || fail "apply: $(words)"
[ "$(body 10)" = "00acff82003c00000000000000000000" ] || fail "SetSleepTime: $(body 10)"
[ "$(body 11)" = "00acff86000100000000000000000000" ] || fail "SetSilentPrint: $(body 11)"
[ "$(body 12)" = "00acff98000000000000000000000000" ] || fail "SetTonerSave: $(body 12)"
[ "$(body 13)" = "00acffac00040000000000000000000000000000000000000000000000000000000003000000000000000000" ] ||
    fail "SetDeviceBlock 0x0004: $(body 13)"
[ "$(body 15)" = "00acff200021000000000000000000004f49445f504c4154464f524d5f4155544f5f53485554444f574e5f54494d453d34" ] ||
    fail "SetNamedValue OID_PLATFORM_AUTO_SHUTDOWN_TIME=4: $(body 15)"
[ "$(mirror SleepTime)" = '"SleepTime"=sz:"60"' ] || fail "mirror: $(mirror SleepTime)"
[ "$(mirror SilentPrint)" = '"SilentPrint"=sz:"1"' ] || fail "mirror: $(mirror SilentPrint)"
[ "$(mirror SaveToner)" = '"SaveToner"=sz:"0"' ] || fail "mirror: $(mirror SaveToner)"

# A printer that refuses the sleep time: the mirror keeps what the page read from it.
start_fake 'ff82 data=0\nff83 data=1e\n'
PRINTSUITE_TOKEN=admin sheet 'wait dialog 651\nwait gone 1139\nselect 1393 4\nclick 12321\nclick 2\n'
[ "$(mirror SleepTime)" = '"SleepTime"=sz:"30"' ] || fail "refused sleep time mirrored: $(mirror SleepTime)"

# ---- A queue working offline: no progress dialog and no conversation; the lists keep their first
# entries (the third for the density) and the boxes stay clear. A choice and Apply each say the printer
# is busy, and nothing is sent. (One sheet run for the page and the altitude dialog.)
start_fake
attributes=$("$spoolctl" status "$queue" | sed -n 's/.*attributes=\(0x[0-9A-Fa-f]*\).*/\1/p')
"$spoolctl" status "$queue" 0x440 >/dev/null
sheet 'wait dialog 651\nprint 1393\nprint 1394\nprint 1395\nprint 1503\nexpect-check 1462 0\nexpect-check 1415 0\nselect 1393 2\nclick 12321\nclick 6866\nwait dialog 6867\nprint 6869\nclick 1\nwait dialog 651\nclick 2\n'
has 'id=1393 text="S288"' "unread sleep time"
has 'id=1394 text="S114"' "unread off time"
has 'id=1395 text="S140"' "unread condition"
has 'id=1503 text="S415"' "unread density"
[ "$(boxes 'S2060: S5079')" = 2 ] || fail "busy boxes: $(grep MessageBox "$root/debug.txt")"
# The altitude dialog of an unread level shows 7; offline its OK says so and sends nothing.
has 'id=6869 text="S6853"' "unread level"
[ "$(boxes 'S2000: S6426')" = 1 ] || fail "busy altitude: $(grep MessageBox "$root/debug.txt")"
[ -z "$(words)" ] || fail "offline conversations: $(words)"
"$spoolctl" status "$queue" "${attributes:-0}" >/dev/null

# ---- The sub-dialogs, in one sheet run with a status monitor stand-in running.
"$winmsg" serve KRM7300StatusMonitor "" --for 60000 >"$root/monitor.out" 2>&1 &
monitor=$!
i=0
while ! "$winmsg" find KRM7300StatusMonitor >/dev/null 2>&1; do
    i=$((i + 1)); [ $i -lt 400 ] || fail "the status monitor stand-in never appeared"; sleep 0.02
done
"$aclctl" "$queue" SetTrayBlock --send 00030900000000111900000000 | grep -qx "result=1" || fail "aclctl SetTrayBlock"
settle
# The adjustments dialog: 7.5 is cut to 5.0 when left, -0.2 stays; the upper arrow at 5.0 does nothing
# and the lower arrow of the second takes -0.2 to -0.3. OK sends both in tenths with the two lists'
# values and the density read, then reads the block back (conversations 8 and 9).
adjust='click 1417\nwait dialog 1078\nset 1491 "7.5"\nleave 1491\nprint 1491\nset 1493 "-0.2"\nleave 1493\nprint 1493\nspin 1495 up\nprint 1491\nclick 1494\nprint 1493\nselect 1014 1\nselect 1016 2\nclick 1\nwait dialog 651\n'
# The status button: the block with selector 0x0001 (10), the box, then the monitor is told (message
# 1044) and given the queue's name in a 520-byte WM_COPYDATA.
status='click 1417\nwait dialog 1078\nclick 1387\nclick 2\nwait dialog 651\n'
# The trays dialog shows bytes 1, 2, 7 and 8 of the tray block read; OK sends the four choices in those
# bytes, every other byte 0 (11), and reads the block back (12).
trays='click 1387\nwait dialog 1075\nprint 1009\nprint 1010\nprint 1011\nprint 1012\nselect 1009 17\nselect 1012 0\nclick 1\nwait dialog 651\n'
# The altitude dialog shows the level read (10); level 5 is sent (13) and read back (14).
altitude='click 6866\nwait dialog 6867\nprint 6869\nselect 6869 8\nclick 1\nwait dialog 651\n'
sheet "wait dialog 651\\nwait gone 1139\\n$adjust$status$trays${altitude}click 2\\n"
[ "$(words)" = "${reads}ffac ffad ffac ff9b ff9c fe11 fe12 " ] || fail "sub-dialogs: $(words)"
has 'id=1491 text="5.0"' "7.5 cut to 5.0"
has 'id=1493 text="-0.2"' "-0.2 kept"
has 'id=1493 text="-0.3"' "-0.2 stepped down"
[ "$(grep -c 'id=1491 text="5.0"' "$root/out.txt")" = 2 ] || fail "the upper arrow at 5.0: $(cat "$root/out.txt")"
[ "$(body 8)" = "00acffac00ff00000000000000000000003200320032003200fdfffdfffdfffdff0203000000000000000003" ] ||
    fail "adjustments frame: $(body 8)"
[ "$(body 10 | cut -c1-12)" = "00acffac0001" ] || fail "status button block: $(body 10)"
[ "$(boxes 'S6539: S6540')" = 1 ] || fail "status button box: $(grep MessageBox "$root/debug.txt")"
has 'id=1009 text="S110"' "tray byte 1 = 3"
has 'id=1010 text="S6888"' "tray byte 2 = 9"
has 'id=1011 text="S122"' "tray byte 7 = 17"
has 'id=1012 text="S6890"' "tray byte 8 = 25"
[ "$(body 11 | cut -c1-12)" = "00acff9b00ff" ] || fail "SetTrayBlock header: $(body 11)"
[ "$(body 11 | rev | cut -c1-26 | rev)" = "00ff0900000000110100000000" ] || fail "SetTrayBlock bytes: $(body 11)"
has 'id=6869 text="S6856"' "level 10"
[ "$(body 13 | cut -c17-20)" = "fffe" ] || fail "SetLevel 5: $(body 13)"
"$winmsg" post KRM7300StatusMonitor 16 >/dev/null
wait "$monitor" || true
monitor=""
grep -q ' msg=1044 ' "$root/monitor.out" || fail "no message 1044: $(cat "$root/monitor.out")"
name=$(printf '%s' "$queue" | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 -v | tr -d ' \n')
grep ' msg=74 ' "$root/monitor.out" | grep -q " cbdata=520 data=${name}0000" ||
    fail "no WM_COPYDATA with the queue's name: $(cat "$root/monitor.out")"

# ---- Access: without an enabled Administrators group the auto power-off lists start disabled and
# Apply sends the sleep time but no auto power-off value.
# Each run chooses a sleep time the printer does not hold yet, so that Apply has something to send.
for run in user:4 denyonly:2; do
    token=${run%:*}
    PRINTSUITE_TOKEN=$token sheet "wait dialog 651\\nwait gone 1139\\nstate 1394\\nstate 1395\\nselect 1393 ${run#*:}\\nclick 12321\\nclick 2\\n"
    for id in 1394 1395; do
        grep "\"id\":$id," "$root/out.txt" | grep -q '"enabled":false' || fail "$token: list $id enabled: $(cat "$root/out.txt")"
    done
    case "$(words)" in *ff82*) ;; *) fail "$token: no sleep time sent: $(words)" ;; esac
    case "$(words)" in *ff20*) fail "$token: auto power-off sent: $(words)" ;; esac
done
# A connection to a shared queue: the device controls are hidden and nothing is sent.
"$spoolctl" add-printer --connection SRV "Shared Queue" "$driver" USB001 >/dev/null
printf 'wait dialog 651\nstate 1393\nstate 1417\nclick 12321\nclick 2\n' >"$root/script.txt"
: >"$root/conv.log"
"$sheethost" --device --run --script "$root/script.txt" "\\\\SRV\\Shared Queue" >"$root/out.txt" 2>&1 || fail "connection: $(cat "$root/out.txt")"
settle
for id in 1393 1417; do
    grep "\"id\":$id," "$root/out.txt" | grep -q '"visible":false' || fail "connection: $id shown: $(cat "$root/out.txt")"
done
[ -z "$(words)" ] || fail "connection conversations: $(words)"
# Ports of other monitors are listed with their monitor.
"$spoolctl" add-port monitor "WSD Port Monitor" WSD-0001 >/dev/null
"$spoolctl" ports | grep -q 'WSD-0001.*WSD Port Monitor' || fail "ports: $("$spoolctl" ports)"

echo "device sheet: reading, apply, mirrors, busy queue, dialogs, access and About as expected"
