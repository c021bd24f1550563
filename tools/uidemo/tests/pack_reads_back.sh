#!/bin/sh
# uidemo.rsc compiled by rescomp and read back by the cross toolchain's windres: dialogs with their
# captions and fonts, controls with ids, rectangles and styles, and the strings of both languages.
set -u
rescomp=$1
script=$2
command -v x86_64-w64-mingw32-windres > /dev/null || { echo "windres is not installed"; exit 77; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*"; cat "$root/pack.rc"; exit 1; }

"$rescomp" "$script" -o "$root/UiDemoRes.dll.so" || fail "rescomp"
x86_64-w64-mingw32-windres -J res -O rc -i "$root/UiDemoRes.dll.so" > "$root/pack.rc" 2>&1 || fail "windres refused the pack"
rc=$(tr -s ' ' < "$root/pack.rc")
for expected in \
    'CAPTION "UI Demo"' 'CAPTION "UI-Demo"' 'CAPTION "Please wait"' 'CAPTION "Bitte warten"' 'CAPTION "General"' \
    'CAPTION "Papier"' 'FONT 8, "MS Shell Dlg"' 'LANGUAGE 7, 1' \
    '"&Name:"' '"Toner level"' '"Apply the settings to the printer?"' '"Manuelle Zufuhr"' \
    '"msctls_trackbar32", 0x50010001, 180, 64, 145, 18' '"msctls_progress32", 0x50000000, 10, 22, 160, 10' \
    '"SysTabControl32"' '"msctls_updown32"'; do
    printf '%s' "$rc" | grep -qF -- "$expected" || fail "missing: $expected"
done
# Every control of dialog 100 is there, by id.
for id in 1 2 1001 1002 1003 1004 1005 1006 1007 1008 1009 1010 1011 1012 1013 1014 1015 1016 1017 1018 1019 1021 1022 1023; do
    printf "%s" "$rc" | grep -qE -- "[ ,]$id, " || fail "control $id"
done
echo ok
