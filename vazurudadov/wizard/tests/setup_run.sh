#!/bin/sh
# setup.exe as a person starts it from the sample package in a fresh sandbox: the start-up refusals
# (second instance, no administrator, the uninstaller outside its place), the agreement page and its
# keys, the page-8 links, a snapshot of the main window and of the address page's template.
set -u
setupctl=$1
winroot=$2
uisnap=$3
res=$4
root=$(mktemp -d)
export PRINTSUITE_ROOT=$root PRINTSUITE_TOKEN=admin
unset PRINTSUITE_CLOCK PRINTSUITE_UI_SCRIPT
for options in ASAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
    eval "current=\${$options:-}"
    export "$options=${current:+$current:}log_path=$root/sanitizer"
done
groups=
background() {
    setsid "$@" </dev/null >>"$root/background.out" 2>&1 &
    last=$!
    groups="$groups $last"
}
cleanup() {
    trap - EXIT INT TERM HUP
    for group in $groups; do kill -- "-$group" 2>/dev/null; wait "$group" 2>/dev/null; done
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
until_ok() {
    i=0
    while ! eval "$1" >/dev/null 2>&1; do
        i=$((i + 1)); [ $i -lt 1200 ] || fail "never: $1"; sleep 0.05
    done
}
setup='D:\pkg\Setup\setup.exe'
# Runs setup with a script and its own sink: run NAME SCRIPT-TEXT [ARGS]; the exit code in $rc.
run() {
    name=$1; steps=$2; shift 2
    printf '%b' "$steps" >"$root/$name.txt"
    PRINTSUITE_DEBUG_OUT=$root/$name.log PRINTSUITE_UI_SCRIPT=$root/$name.txt "$winroot" run "$setup" "$@" >"$root/$name.out" 2>&1
    rc=$?
}

"$setupctl" package 'D:\pkg' >/dev/null || fail "package"

# The agreement: Next only with the tick; Enter, Escape, Space and Alt+F4 change nothing; Next leads to
# page 8, whose licence link comes back; Disagree asks, and OK ends the program.
run agree 'wait dialog 130\nexpect 1014 "Licence agreement"\nexpect 1016 "Accept"\nclick 1016\nexpect-check 1118 0\nclick 1118\nexpect-check 1118 1\nclick 1118\nclick 1016\nexpect-check 1118 0\nclick 1118\nkey Enter\nkey Escape\nkey Space\nkey Alt+F4\nexpect-check 1118 1\nclick 1016\nwait dialog 205\nexpect 1009 "<a>more ways to install</a>"\nkey Escape\nkey Alt+F4\nclick 1042\nwait dialog 130\nanswer IDCANCEL\nclick 1093\nexpect 1014 "Licence agreement"\nanswer IDOK\nclick 1093\n'
[ $rc -eq 0 ] || fail "agreement script: exit $rc $(cat "$root/agree.out")"
[ "$(grep -c 'MessageBox(0x1) VEXO KRM7300 Setup: You must accept' "$root/agree.log")" -eq 2 ] || fail "Disagree asks twice"

# The close button asks the same question; Cancel keeps the window.
run close 'wait dialog 130\nanswer IDCANCEL\nclick 1109\nexpect 1014 "Licence agreement"\nanswer IDOK\nclick 1109\n'
[ $rc -eq 0 ] || fail "close script: exit $rc"

# A snapshot of the main window on the agreement page, taken while setup runs.
printf 'wait dialog 130\nadvance 20000\n' >"$root/snap.txt"
PRINTSUITE_DEBUG_OUT=$root/snap.log PRINTSUITE_UI_SCRIPT=$root/snap.txt background "$winroot" run "$setup"
until_ok '"$uisnap" --window "K9ZETA VOZ WNDCLASS_INS" --out "$root/main.png"'
[ -s "$root/main.png" ] || fail "no snapshot of the main window"
"$uisnap" --module 'D:\pkg\Setup\Res\x64\SetupEnglish.dll' --dialog 130 --out "$root/agreement.png" >"$root/tree.txt" || fail "agreement template snapshot"
grep -q 'Static id=1014 .*"Licence agreement"$' "$root/tree.txt" || fail "the page template without its heading: $(cat "$root/tree.txt")"
# The address page, the one-key page, the select-printer page and the three Wi-Fi pages show their texts.
for page in '132 Button id=1030 .*"Give an IP address or host name"' \
            '205 Static id=1075 .*"Wi-Fi"' \
            '205 Button id=1072 .*"Not connected"' \
            '154 Static id=1046 .*"The printer needs to join a wireless network' \
            '155 Static id=1044 .*"Setting up the printer'"'"'s Wi-Fi network, please wait...' \
            '156 Static id=1068 .*"Choose the printer to install"' \
            '203 Button id=1087 .*"Print wireless information"'; do
    dialog=${page%% *}
    "$uisnap" --module 'D:\pkg\Setup\Res\x64\SetupEnglish.dll' --dialog "$dialog" --out "$root/$dialog.png" >"$root/tree$dialog.txt" || fail "template $dialog snapshot"
    grep -q "${page#* }" "$root/tree$dialog.txt" || fail "template $dialog without its text: $(cat "$root/tree$dialog.txt")"
    [ -s "$root/$dialog.png" ] || fail "no picture of template $dialog"
done

# A second instance (the installer still runs, or the mutex is held) says 346 and ends with 0.
"$winroot" mutex probe 'Local\VOZ_K9ZETA_FLAG_INS' | grep -q . || fail "mutex probe"
run second 'close\n'
[ $rc -eq 0 ] || fail "second instance: exit $rc"
grep -q 'MessageBox(0x30) : Setup is already running.' "$root/second.log" || fail "no 346 for a second instance: $(cat "$root/second.log")"
for group in $groups; do kill -- "-$group" 2>/dev/null; wait "$group" 2>/dev/null; done
groups=
background "$winroot" mutex hold 'Local\VOZ_K9ZETA_FLAG_INS' 30
until_ok '"$winroot" mutex probe "Local\\VOZ_K9ZETA_FLAG_INS" | grep -qi "exists"'
run held 'close\n'
[ $rc -eq 0 ] || fail "held mutex: exit $rc"
grep -q 'MessageBox(0x30) : Setup is already running.' "$root/held.log" || fail "no 346 while the mutex is held"
grep -q 'HWND_TOPMOST' "$root/held.log" && fail "a page came up beside 346"
for group in $groups; do kill -- "-$group" 2>/dev/null; wait "$group" 2>/dev/null; done
groups=

# Not an administrator: 172, and no page.
PRINTSUITE_TOKEN=user run user 'close\n'
grep -q 'Please run the installer as an administrator.' "$root/user.log" || fail "no 172 for a user token"
grep -q 'HWND_TOPMOST' "$root/user.log" && fail "a page came up without administrator rights"

# The uninstaller from the package folder ends silently with 0; from its place below System32 it
# shows its window, here without a language library: the program's own texts serve.
run un 'close\n' -uninstall
[ $rc -eq 0 ] || fail "uninstaller outside its place: exit $rc"
grep -q 'MessageBox' "$root/un.log" && fail "the uninstaller outside its place did something"
place=$("$winroot" path 'C:\Windows\System32\VEXO\krm7300\Uninstall')
mkdir -p "$place" && cp "$("$winroot" path "$setup")" "$place/setup.exe"
cp "$("$winroot" path 'D:\pkg\Setup\SetupCFG.xml')" "$place/"
printf 'wait dialog 135\nanswer IDOK\nclick 2\n' >"$root/un2.txt"
PRINTSUITE_DEBUG_OUT=$root/un2.log PRINTSUITE_UI_SCRIPT=$root/un2.txt "$winroot" run 'C:\Windows\System32\VEXO\krm7300\Uninstall\setup.exe' -uninstall >/dev/null 2>&1
rc=$?
[ $rc -eq 0 ] || fail "uninstaller in its place: exit $rc"
grep -q 'MessageBox(0x1) VEXO KRM7300 安装程序: 确定要退出卸载吗？' "$root/un2.log" || fail "no exit question: $(cat "$root/un2.log")"

[ -z "$(cat "$root"/sanitizer* 2>/dev/null)" ] || fail "sanitizer report"
echo "setup run: ok"
