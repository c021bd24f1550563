#!/bin/sh
# uisnap of "UiDemoRes.dll" dialog 100: a PNG pngcheck passes, and the printed tree, plain and after a
# script changed the controls.
set -u
uisnap=$1
root=$(mktemp -d)
export PRINTSUITE_ROOT=$root
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*"; cat "$root/tree.txt" 2>/dev/null; exit 1; }

"$uisnap" --module UiDemoRes.dll --dialog 100 --out "$root/sample.png" > "$root/tree.txt" || fail "uisnap"
pngcheck -q "$root/sample.png" || fail "pngcheck refused the picture"
grep -q '^#32770 id=0 rect=0,0,' "$root/tree.txt" || fail "no dialog line"
grep -q '"UI Demo"$' "$root/tree.txt" || fail "no caption"
grep -q '^  Button id=1 rect=' "$root/tree.txt" || fail "no OK button"
grep -q '^  msctls_trackbar32 id=1018 rect=' "$root/tree.txt" || fail "no trackbar"
[ "$(grep -c '^  ' "$root/tree.txt")" -ge 24 ] || fail "controls are missing"

printf 'wait dialog 100\nclick 1003\nclick 1006\ntype 1009 "3"\nexpect 1009 "3"\n' > "$root/s.txt"
"$uisnap" --module UiDemoRes.dll --dialog 100 --lang 0x0407 --script "$root/s.txt" --out "$root/de.png" > "$root/tree.txt" ||
    fail "uisnap with a script"
pngcheck -q "$root/de.png" || fail "pngcheck refused the scripted picture"
grep -q '"UI-Demo"$' "$root/tree.txt" || fail "the German dialog was not used"
grep -q '^  Edit id=1009 .*"3"$' "$root/tree.txt" || fail "the typed text is not in the tree"
# Enlarged, the picture keeps its colours: the caption's blue and the window's grey, not one bit.
"$uisnap" --module UiDemoRes.dll --dialog 100 --scale 2 --out "$root/big.png" > "$root/tree.txt" || fail "uisnap --scale 2"
grep -q '^#32770 id=0 rect=0,0,1002,754 ' "$root/tree.txt" || fail "the tree is not scaled"
colours=$(identify -format '%k' "$root/big.png") || fail "identify refused the enlarged picture"
[ "$colours" -gt 8 ] || fail "the enlarged picture has $colours colours"
echo ok
