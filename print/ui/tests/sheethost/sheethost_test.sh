#!/bin/sh
# A sandbox queue "Test Queue" with DriverUi as its UI module, through spoolctl, winroot and sheethost
# as a person types them: the print processor set at installation, the settings record, a capability,
# both sheets listed and shown, the size query, the prompting document properties, and the sheets of a
# package whose resource libraries are gone.
set -eu
spoolctl=$1 sheethost=$2 driverui=$3 winroot=$4
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export PRINTSUITE_ROOT="$root/root"
touch "$root/KRM7300drv.dll.so"
"$spoolctl" add-driver "VEXO KRM7300ADN Series" "$root/KRM7300drv.dll.so" "$driverui" >/dev/null
"$spoolctl" add-printer "Test Queue" "VEXO KRM7300ADN Series" FILE: >/dev/null

fail() { echo "FAILED: $*"; exit 1; }

# Adding the printer raised PRINTER_EVENT_INITIALIZE, which set the driver's print processor.
"$winroot" reg get 'HKLM\SYSTEM\CurrentControlSet\Control\Print\Printers\Test Queue' 'Print Processor' |
    grep -qx '"Print Processor"=sz:"VEXO KRM7300ADN Series Processor"' || fail "print processor"

# The record: 5,608 bytes, named after the driver, with the private part's signature at offset 220.
"$spoolctl" docprops "Test Queue" --out "$root/rec.bin" >/dev/null
[ "$(wc -c <"$root/rec.bin")" -eq 5608 ] || fail "record size"
name=$(dd if="$root/rec.bin" bs=1 count=44 2>/dev/null | iconv -f UTF-16LE -t UTF-8)
[ "$name" = "VEXO KRM7300ADN Series" ] || fail "dmDeviceName is '$name'"
[ "$(dd if="$root/rec.bin" bs=1 skip=220 count=4 2>/dev/null)" = CIDG ] || fail "no CIDG at 220"
[ "$("$spoolctl" devcaps "Test Queue" 2)" = 28 ] || fail "DC_PAPERS"

"$sheethost" "Test Queue" >"$root/document.txt"
diff -u - "$root/document.txt" <<'END' || fail "document sheet"
init: 1
page 1: template 111, title "General", flags 0x000040AC
page 2: template 693, title "Paper", flags 0x0000402C
page 3: template 626, title "Layout", flags 0x0000402C
page 4: template 1069, title "Quality", flags 0x0000402C
page 5: template 645, title "Watermark", flags 0x0000402C
header: 1, flags 4, icon 64082, title "Test Queue"
set result: 1, CPSFUNC_SET_RESULT 1
destroy: 1
END
"$sheethost" --device "Test Queue" >"$root/device.txt"
diff -u - "$root/device.txt" <<'END' || fail "device sheet"
init: 1
page 1: template 651, title "Device", flags 0x000040AC
page 2: template 1077, title "About", flags 0x0000402C
header: 1, flags 4, icon 64082, title "Test Queue"
set result: 1, CPSFUNC_SET_RESULT none
destroy: 1
END
[ "$("$sheethost" --query-size "Test Queue")" = 5608 ] || fail "size query"

# The sheet shown and driven by a script: each page snapped, OK pressed, the result handed back.
printf 'wait dialog 111\nexpect 1 "OK"\nclick 1\n' >"$root/ok.txt"
"$sheethost" --run --script "$root/ok.txt" --snap "$root/snaps" "Test Queue" >"$root/shown.txt"
grep -qx 'sheet: 1' "$root/shown.txt" && grep -qx 'set result: 1, CPSFUNC_SET_RESULT 1' "$root/shown.txt" ||
    fail "shown sheet: $(cat "$root/shown.txt")"
[ "$(ls "$root/snaps" | wc -l)" -eq 5 ] || fail "five page pictures"
if command -v pngcheck >/dev/null; then pngcheck -q "$root"/snaps/page-*.png || fail "pngcheck"; fi
printf 'wait dialog 111\nexpect 1 "Apply"\n' >"$root/wrong.txt"
status=0
"$sheethost" --run --script "$root/wrong.txt" "Test Queue" >/dev/null 2>&1 || status=$?
[ "$status" -eq 3 ] || fail "a failed expect ends the host with 3, not $status"

# DocumentPropertiesW with DM_IN_PROMPT through the same sheet: OK writes the record, Cancel does not.
[ "$("$spoolctl" docprops "Test Queue" --prompt --script "$root/ok.txt" --out "$root/ok.bin")" = 1 ] || fail "prompt OK"
[ "$(dd if="$root/ok.bin" bs=1 skip=220 count=4 2>/dev/null)" = CIDG ] || fail "prompted record"
printf 'wait dialog 111\nclick 2\n' >"$root/cancel.txt"
[ "$("$spoolctl" docprops "Test Queue" --prompt --script "$root/cancel.txt" --out "$root/cancel.bin")" = 2 ] ||
    fail "prompt Cancel"
[ ! -e "$root/cancel.bin" ] || fail "a cancelled sheet wrote the record"

# The package's resource libraries moved away: no page template is found, so no sheet.
mkdir "$root/away"
find "$PRINTSUITE_ROOT" -iname 'krm7300gdiui?*.dll.so' -exec mv {} "$root/away/" \;
[ -z "$(find "$PRINTSUITE_ROOT" -iname 'krm7300gdiui?*.dll.so')" ] || fail "resource libraries still there"
if "$sheethost" "Test Queue" >"$root/gone.txt"; then fail "a sheet without resource libraries"; fi
[ "$(cat "$root/gone.txt")" = "init: -1" ] || fail "without resource libraries: $(cat "$root/gone.txt")"
echo "sheethost: both sheets, the record, the size and the missing libraries as expected"
