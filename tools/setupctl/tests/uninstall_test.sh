#!/usr/bin/env bash
# The uninstall engine from the command line, on fresh roots with the sample packages:
#   roundtrip  install then delete everything; the state against the one before, but for a written
#              list of what the uninstall leaves by design; the progress lines;
#   one        delete-one on two queues of one driver, then the last one;
#   safety     a package without folder texts, another maker's queue and driver, a queue name with '"';
#   versions   the driver store on the driver-package and the legacy generation; a printer-only package;
#   script     the self-deleting script's bytes and its run by the shell's batch runner.
# Arguments: setupctl winroot spoolctl recdrv recui golden-folder part.
set -euo pipefail
setupctl=$1 winroot=$2 spoolctl=$3 recdrv=$4 recui=$5 golden=$6 part=$7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
expect() {
    local label=$1 expected=$2 got=$3
    if [ "$got" = "$expected" ]; then echo "ok   $label"; else
        echo "FAIL $label"; echo "  expected: $expected"; echo "  got:      $got"; failures=$((failures + 1)); fi
}
uninstaller='C:\Windows\System32\VEXO\krm7300\Uninstall\setup.exe'
dw="VEXO KRM7300DW"
# The engine's fixed waits (seconds in all) pass on a virtual clock, which starts in the past so that
# what it schedules (the services' restarts) is over for the next command on the real clock.
clock='virtual:2026-01-01T00:00:00Z,auto'

# fresh NAME [KIND]: a new root with the command interpreter and the package at D:\pkg.
fresh() {
    export PRINTSUITE_ROOT="$work/$1"
    mkdir -p "$PRINTSUITE_ROOT"
    "$winroot" init >/dev/null
    "$setupctl" package --kind "${2:-mf}" 'D:\pkg' >/dev/null
}
install_mf() {
    "$setupctl" install --method 2 --model "$dw" --target "Office,127.0.0.1,IP_1,$dw" --target "Lab,127.0.0.2,IP_2,$dw" >/dev/null
}
uninstall() { PRINTSUITE_CLOCK=$clock "$setupctl" --program "$uninstaller" uninstall "$@" | tr '\n' ' '; }
# absent KEY: "absent" when the registry key does not open.
absent() { if "$winroot" reg enum "$1" >/dev/null 2>&1; then echo present; else echo absent; fi; }
nodes() { "$winroot" dev list | cut -f1 | paste -sd ' '; }
queues() { "$spoolctl" list | cut -f1 | sort | paste -sd ','; }

# comparable STATE: the values and files of a state dump without what the uninstall leaves by design.
# Empty keys are not compared (the package's own keys are checked one by one below); the rest are:
# - the print processor and the TCP/IP ports: no step of the uninstall removes them;
# - the push-scan library's registration mark: nothing unregisters the library;
# - the browser control in System32 and its class registration: shared with other programs, never
#   removed;
# - the help file the start-menu step put in the driver folder: the driver-file removal takes only
#   the copy lists;
# - the embedded-web-server package (store folder and its oemN.inf): the uninstall passes over it and
#   the next installation removes it.
comparable() {
    awk '
        /^\[/ { key = $0; next }
        key ~ /Print Processors\\|Monitors\\Standard TCP\/IP Port|SOFTWARE\\VEXO\\Vindle\]/ { next }
        index(key, "{D27CDB6E-AE6D-11CF-96B8-444553540000}") { next }
        /^file C:\/Windows\/System32\/flash\.ocx\.so$/ { next }
        /^file C:\/Windows\/System32\/spool\/(prtprocs\/x64\/krm7300pp\.dll\.so|drivers\/x64\/3\/krm7300_English\.chm)$/ { next }
        /^file C:\/Windows\/System32\/DriverStore\/FileRepository\/krm7300ews\.inf_amd64_/ { next }
        { print }
    ' "$1" | grep -v -F -x -f "$work/ews-oem.txt"
}

if [ "$part" = roundtrip ]; then
fresh rt
"$setupctl" state > "$work/before.txt"
install_mf
expect "the install made two queues" "Lab,Office,VEXO KRM7300DW FaxLab,VEXO KRM7300DW Faxffice" "$(queues)"
"$winroot" reg set 'HKCU\Software\RevTrack\VEXO KRM7300DW' CurrentVersion REG_SZ 2.4.1.7
# The embedded-web-server INF's published copy, found by its text.
: > "$work/ews-oem.txt"
for inf in "$PRINTSUITE_ROOT"/c/Windows/inf/oem*.inf; do
    grep -q krm7300ews "$inf" && echo "file C:/Windows/inf/$(basename "$inf")" >> "$work/ews-oem.txt"
done
progress=$(PRINTSUITE_DEBUG_OUT="$work/rt.log" uninstall --all)
expect "progress of delete-all" "2119 289 5 2119 289 20 2119 289 30 2119 289 40 2119 289 50 2119 289 60 2119 289 75 2119 289 80 2119 289 100 2119 530 0 " "$progress"
"$setupctl" state > "$work/after.txt"
if diff -u <(comparable "$work/before.txt") <(comparable "$work/after.txt"); then echo "ok   the state before the install"; else
    echo "FAIL the state before the install"; failures=$((failures + 1)); fi
for key in "HKLM\\Software\\$dw" "HKLM\\Software\\VEXO KRM7300ADN" "HKLM\\Software\\$dw Fax" \
           "HKLM\\SOFTWARE\\Wow6432Node\\$dw" "HKLM\\SOFTWARE\\Wow6432Node\\VEXO KRM7300ADN" \
           "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$dw" "HKCU\\Software\\RevTrack\\$dw" \
           "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\$dw"; do
    expect "nothing left: $key" absent "$(absent "$key")"
done
expect "no Run value" "" "$("$winroot" reg enum 'HKLM\Software\Microsoft\Windows\CurrentVersion\Run' 2>/dev/null || true)"
expect "no product folder in Program Files" "" "$(ls "$PRINTSUITE_ROOT/c/Program Files")"
fi

if [ "$part" = one ]; then
fresh one
install_mf
"$winroot" dev add 'USBPRINT\VEXOKRM7300DW\7&1&0&USB001' --flags 0
"$winroot" dev add 'USBPRINT\VEXOKRM7300ADN\7&2&0&USB002' --flags 0
expect "progress of delete-one" "2119 289 5 2119 289 20 2119 289 50 2119 289 80 2119 289 100 2119 530 0 " "$(uninstall --one Office)"
expect "the other queue of the driver stays" "Lab,VEXO KRM7300DW FaxLab,VEXO KRM7300DW Faxffice" "$(queues)"
expect "the device nodes stay while the driver serves another queue" \
    'USBPRINT\VEXOKRM7300ADN\7&2&0&USB002 USBPRINT\VEXOKRM7300DW\7&1&0&USB001' "$(nodes)"
expect "the driver stays" present "$(absent "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\$dw")"
expect "the nodes are marked for re-install" "0x00000020 0x00000020" "$("$winroot" dev list | cut -f3 | sed 's/flags=//' | paste -sd ' ')"
uninstall --one Lab >/dev/null
expect "the last queue of the model takes its nodes" 'USBPRINT\VEXOKRM7300ADN\7&2&0&USB002' "$(nodes)"
expect "a queue the package does not list is refused" "1" "$("$setupctl" --program "$uninstaller" uninstall --one Nowhere >/dev/null 2>&1; echo $?)"
# A package queue on a WSD port goes through the printer UI's removal first.
"$spoolctl" add-port monitor "WSD Port Monitor" WSD-1 >/dev/null
"$spoolctl" add-printer "Wsd Q" "$dw" WSD-1 >/dev/null
PRINTSUITE_DEBUG_OUT="$work/wsd.log" uninstall --all >/dev/null
# The printer UI's line comes before the last queue's "DeletePrinter" line (Wsd Q is listed last).
expect "the printer UI deletes the WSD queue before DeletePrinter" 'rundll32: PrintUIEntry /dl: deleted "Wsd Q" DeletePrinter.....' \
    "$(tr -d '\0' < "$work/wsd.log" | grep -a -o 'rundll32: PrintUIEntry /dl: deleted "[^"]*"\|DeletePrinter\.\.\.\.\.' | tail -2 | paste -sd ' ')"
expect "no queue is left" "" "$(queues)"
fi

if [ "$part" = safety ]; then
# A package whose folder texts are empty: nothing of anyone else's goes.
fresh empty
sed -i 's|<Dir>[^<]*</Dir>|<Dir></Dir>|g; s|<OEMFolder>[^<]*</OEMFolder>|<OEMFolder></OEMFolder>|' "$PRINTSUITE_ROOT/d/pkg/Setup/SetupCFG.xml"
users=$(ls -d "$PRINTSUITE_ROOT"/c/Users/*/ | grep -v -e Public -e Default | head -1)
for place in "${users}AppData/Roaming/Other" "${users}AppData/Local/Other" "$PRINTSUITE_ROOT/c/ProgramData/Other" \
             "$PRINTSUITE_ROOT/c/Windows/Other" "$PRINTSUITE_ROOT/c/Windows/System32/Other" "$PRINTSUITE_ROOT/c/Program Files/Other" \
             "$PRINTSUITE_ROOT/c/ProgramData/Microsoft/Windows/Start Menu/Programs/Other" "$PRINTSUITE_ROOT/c/Program Files/Other"; do
    mkdir -p "$place"
    echo data > "$place/keep.txt"
done
"$winroot" reg set 'HKCU\Software\Other' Value REG_SZ kept
"$setupctl" state > "$work/before.txt"
find "$PRINTSUITE_ROOT/c" | sort > "$work/before-tree.txt"
PRINTSUITE_CLOCK=$clock "$setupctl" --program 'D:\pkg\Setup\setup.exe' uninstall --all > /dev/null
"$setupctl" state > "$work/after.txt"
find "$PRINTSUITE_ROOT/c" | sort > "$work/after-tree.txt"
expect "no file or folder goes without folder texts" "" "$(comm -23 "$work/before-tree.txt" "$work/after-tree.txt")"
expect "no value goes without folder texts" "" "$(comm -23 <(sort "$work/before.txt") <(sort "$work/after.txt"))"

# Another maker's queue whose name holds a model ID, on its own driver whose name does too.
fresh other
install_mf
other="Office VEXO KRM7300DW (generic)"
"$spoolctl" add-driver "$dw generic" "$recdrv" "$recui" >/dev/null
"$spoolctl" add-port local 'C:\rec.prn' >/dev/null
"$spoolctl" add-printer "$other" "$dw generic" 'C:\rec.prn' >/dev/null
# A queue of the package whose name would change the printer UI's arguments.
"$spoolctl" add-printer 'A" /x "B' "$dw" IP_1 >/dev/null
PRINTSUITE_DEBUG_OUT="$work/quoted.log" uninstall --one 'A" /x "B' >/dev/null
expect "the quoted name goes without the printer UI" "1" \
    "$(tr -d '\0' < "$work/quoted.log" | grep -c 'a printer name holding a quotation mark is not passed to the printer UI' || true)"
expect "and its queue is deleted" "0" "$("$spoolctl" list | grep -c '^A" /x "B' || true)"
uninstall --all >/dev/null
expect "another maker's queue survives" "$other" "$(queues)"
expect "and its driver" present "$(absent "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\$dw generic")"
fi

if [ "$part" = versions ]; then
# The published INF of a package whose models section names the first printer with the Inf_Data text.
oem_fixture() { printf '[Ostiv]\nVEXO KRM7300ADN=VEXO KRM7300 Series\n' > "$PRINTSUITE_ROOT/c/Windows/inf/oem90.inf"; }
store() { ls "$PRINTSUITE_ROOT/c/Windows/System32/DriverStore/FileRepository" | grep -c '^krm7300\.inf_' || true; }
fresh v19
install_mf
oem_fixture
expect "the package is in the store" "1" "$(store)"
uninstall --all >/dev/null
expect "code 19: the package leaves the store" "0" "$(store)"
expect "code 19: its published INFs go (the web-server one stays)" "1" "$(ls "$PRINTSUITE_ROOT/c/Windows/inf" | grep -c '^oem')"
fresh v9
install_mf
oem_fixture
PRINTSUITE_WINDOWS_VERSION=6.0 uninstall --all >/dev/null
expect "code 9: the package stays in the store" "1" "$(store)"
expect "code 9: the INF named by the first PriModel and Inf_Data texts goes" "absent" \
    "$([ -e "$PRINTSUITE_ROOT/c/Windows/inf/oem90.inf" ] && echo present || echo absent)"
expect "code 9: the package's published INFs stay" "3" "$(ls "$PRINTSUITE_ROOT/c/Windows/inf" | grep -c '^oem')"

# A printer-only package leaves the scanner parts alone and takes its 64-bit key copy.
fresh printer printer
"$setupctl" install --method 2 --model "VEXO KRM7300ADN" --target "Net Q,127.0.0.1,,VEXO KRM7300ADN" >/dev/null
"$winroot" dev add 'USB\VID_3E1A&PID_6B2F&MI_01\6&2' --class '{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}'
"$winroot" svc set stisvc stopped
desktop=$(ls -d "$PRINTSUITE_ROOT"/c/Users/*/Desktop | grep -v -e Public -e Default | head -1)
echo link > "$desktop/VEXO Scan VEXO KRM7300ADN.lnk"
expect "the 64-bit key copy is there" present "$(absent 'HKLM\SOFTWARE\Wow6432Node\VEXO KRM7300ADN')"
PRINTSUITE_DEBUG_OUT="$work/printer.log" uninstall --all >/dev/null
expect "the 64-bit key copy goes" absent "$(absent 'HKLM\SOFTWARE\Wow6432Node\VEXO KRM7300ADN')"
expect "the scanner node stays" 'USB\VID_3E1A&PID_6B2F&MI_01\6&2' "$(nodes)"
expect "the scan link stays" "1" "$(ls "$desktop" | grep -c 'VEXO Scan')"
expect "the still-image service is not touched" "0" "$(tr -d '\0' < "$work/printer.log" | grep -c 'pause stisvc' || true)"
expect "stisvc stays stopped" "stopped" "$("$winroot" svc list | awk '$1 == "stisvc" { print $2 }')"
fi

if [ "$part" = script ]; then
# Without the interpreter the script stays where it was written: its bytes against the golden ones.
export PRINTSUITE_ROOT="$work/bytes"
mkdir -p "$PRINTSUITE_ROOT"
out=$("$setupctl" WriteSelfDeleteScript "$uninstaller")
script=$(printf '%s\n' "$out" | sed -n 's/^script=//p')
temp=${script%DelSelf.bat}
expected=$(cat "$golden/DelSelf.bat")
printf '%s' "${expected//@TEMP@/$temp}" > "$work/expected.bat"
if cmp "$work/expected.bat" "$("$winroot" path "$script")"; then echo "ok   the script's bytes"; else
    echo "FAIL the script's bytes"; failures=$((failures + 1)); fi

# With it, the script deletes the program and then itself once the program has ended.
fresh run
install_mf
beside='C:\Windows\System32\VEXO\krm7300\Uninstall\SetupCFG.xml'
out=$(PRINTSUITE_DEBUG_OUT="$work/run.log" "$setupctl" WriteSelfDeleteScript "$uninstaller")
script=$(printf '%s\n' "$out" | sed -n 's/^script=//p')
for _ in $(seq 200); do [ -e "$("$winroot" path "$script")" ] || break; sleep 0.05; done
expect "the script deleted itself" absent "$([ -e "$("$winroot" path "$script")" ] && echo present || echo absent)"
expect "the program is gone" absent "$([ -e "$("$winroot" path "$uninstaller")" ] && echo present || echo absent)"
expect "a file beside it stays" present "$([ -e "$("$winroot" path "$beside")" ] && echo present || echo absent)"
expect "the runner's lines in the sink" "4" "$(tr -d '\0' < "$work/run.log" | grep -c '^cmd: ' || true)"

# A script line naming a path outside the root is refused.
printf 'del "C:\\..\\..\\outside.txt"\n' > "$PRINTSUITE_ROOT/c/bad.bat"
echo keep > "$work/outside.txt"
PRINTSUITE_DEBUG_OUT="$work/bad.log" "$winroot" run 'C:\Windows\System32\cmd.exe' /c 'C:\bad.bat' || true
expect "the outside path is refused" "1" "$(tr -d '\0' < "$work/bad.log" | grep -c 'refused, outside the root' || true)"
expect "and nothing outside is touched" "keep" "$(cat "$work/outside.txt")"
fi

exit $((failures > 0))
