#!/bin/sh
# rundll32 as setup starts it: both spellings of the PrintUIEntry request print a one-page "Test Page"
# job with the queue's name through the queue's driver; an unknown queue and other requests end with 1.
set -u
winroot=$1 spoolctl=$2 recdrv=$3 recui=$4
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export PRINTSUITE_ROOT="$root/root" PRINTSUITE_DEBUG_OUT="$root/debug.txt"
fail() { echo "FAIL: $*"; exit 1; }

"$winroot" init >/dev/null || fail "winroot init"
[ -x "$root/root/c/Windows/System32/rundll32.exe" ] || fail "winroot init put no rundll32.exe in System32"
"$spoolctl" add-driver RECdrv "$recdrv" "$recui" >/dev/null || fail "add-driver"
"$spoolctl" add-port local 'C:\test1.prn' >/dev/null || fail "add-port"
"$spoolctl" add-printer 'Office Laser' RECdrv 'C:\test1.prn' >/dev/null || fail "add-printer"

for request in 'printui.dll,PrintUIEntry /n "Office Laser" /k' 'printui.dll PrintUIEntry /n "Office Laser" /k'; do
    rm -f "$root/root/c/test1.prn"
    "$winroot" run 'C:\Windows\System32\rundll32.exe' "$request" || fail "$request: exit $?"
    job="$root/root/c/test1.prn"
    [ -f "$job" ] || fail "$request: no job on the port"
    [ "$(grep -c '^DrvStartDoc doc=Test Page$' "$job")" = 1 ] || fail "$request: $(cat "$job")"
    [ "$(grep -c '^DrvSendPage' "$job")" = 1 ] || fail "$request: not one page: $(grep -c '^DrvSendPage' "$job")"
    # The page's characters, as the driver drew their glyphs: "Test Page", then the queue's name.
    glyphs=$(grep -o '^  glyph U+[0-9A-F]*' "$job" | sed 's/.*U+//' | tr '\n' ' ')
    [ "$glyphs" = "0054 0065 0073 0074 0020 0050 0061 0067 0065 004F 0066 0066 0069 0063 0065 0020 004C 0061 0073 0065 0072 " ] ||
        fail "$request: the page holds $glyphs"
done
grep -qF 'rundll32: PrintUIEntry /k: test page of "Office Laser" printed as job' "$root/debug.txt" || fail "no success line"

"$winroot" run 'C:\Windows\System32\rundll32.exe' 'printui.dll,PrintUIEntry /n "Nowhere" /k'
[ $? = 1 ] || fail "an unknown queue does not end with 1"
grep -qF 'rundll32: PrintUIEntry /k: no printer "Nowhere"' "$root/debug.txt" || fail "no line for the unknown queue"
for request in 'printui.dll,PrintUIEntry /dl /k /n "Office Laser"' 'shell32.dll,Control_RunDLL' 'printui.dll,PrintUIEntry /n "Office Laser"' ''; do
    "$winroot" run 'C:\Windows\System32\rundll32.exe' "$request"
    [ $? = 1 ] || fail "\"$request\" does not end with 1"
    grep -qxF "rundll32: not supported here: $request" "$root/debug.txt" || fail "no line for \"$request\""
done
# "/dl" deletes the queue; a second time there is none.
"$winroot" run 'C:\Windows\System32\rundll32.exe' 'printui.dll,PrintUIEntry /dl /n "Office Laser"' || fail "/dl: exit $?"
grep -qF 'rundll32: PrintUIEntry /dl: deleted "Office Laser"' "$root/debug.txt" || fail "no line for the deleted queue"
"$winroot" run 'C:\Windows\System32\rundll32.exe' 'printui.dll,PrintUIEntry /dl /n "Office Laser"'
[ $? = 1 ] || fail "deleting an unknown queue does not end with 1"
echo "rundll32: test pages, deletion and refusals as expected"
