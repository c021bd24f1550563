#!/bin/sh
# The quality page's test chart dialog on a sandbox queue, through spoolctl docprops with the id-echo
# pack chosen: the chart printed, the eyedropper, and what OK, Defaults and Cancel store.
set -eu
. "$(dirname "$0")/sheet_lib.sh"
# Private offsets: the picked colour 5020, the patch's colour 5028, the patch number 5032. Record offset
# = 220 + private offset.
bytes() { od -An -tx1 -j "$1" -N "$2" "$root/out.bin" | tr -d ' \n'; }
quality='wait dialog 111\npage 1069\n'
ctl() { grep -o "{\"id\":$1,[^}]*}" "$root/out.txt" | tail -n 1; }
want() { ctl "$1" | grep -qF -- "$2" || fail "$3: $(ctl "$1")"; }
# The test chart printed on the queue, mirrored as a page: A4 at 600 dpi puts patch 0's centre at
# (620, 825), patch 60's at (2480, 3508) and patch 120's at (4340, 6190), each number under its patch.
# Printing tells the status monitor, which waits on the clock: this run's clock moves by itself.
chart="${quality}click 1389\nwait dialog 1137\n"
record plain
PRINTSUITE_PAGE_MIRROR="$root/mirror" PRINTSUITE_CLOCK="virtual:2026-12-17T12:00:00Z" \
    run plain "${chart}click 1571\nclick 2\nwait dialog 1069\nclick 2\n"
page="$root/mirror/page-1.png"
[ "$(identify -format '%wx%h' "$page")" = 4960x7016 ] || fail "chart page: $(identify "$page")"
pixels=$(convert "$page" -format '%[pixel:p{620,825}] %[pixel:p{2480,3508}] %[pixel:p{4340,6190}]' info:)
[ "$pixels" = "srgb(255,0,0) srgb(255,40,40) srgb(255,80,80)" ] || fail "chart patches: $pixels"
# The darkest pixel of the band under a patch (its number) and of the gap beside it (nothing).
darkest() { convert "$page" -crop "$1" +repage -colorspace Gray -format '%[fx:int(255*minima)]' info:; }
for band in 248x110+496+950 248x110+2356+3633 248x110+4216+6315; do
    [ "$(darkest "$band")" -lt 64 ] || fail "no patch number in $band"
done
[ "$(darkest 100x110+760+950)" -gt 200 ] || fail "marks between the patches"
ls "$root/root/c/Windows/System32/spool/PRINTERS/"*.prn >/dev/null 2>&1 || fail "the chart did not reach the queue's port"

# The eyedropper takes the screen's colour under the pointer; OK repairs what was typed (300 red, patch
# 130) and stores the colour, the patch and the patch's colour; Cancel after Defaults stores nothing.
run plain "${chart}desktop 0 0 255\ndrag 1569 1900 1060\nstate 1534\nstate 1537\nstate 1540\ndraw 1569 C:\\\\eye.png\nclick 2\nwait dialog 1069\nclick 2\n"
# The eyedropper's picture with its magenta left out.
[ "$(picture_id "$PRINTSUITE_ROOT/c/eye.png")" = 1095 ] || fail "picture 1095 reads $(picture_id "$PRINTSUITE_ROOT/c/eye.png")"
corner=$(convert "$PRINTSUITE_ROOT/c/eye.png" -format '%[pixel:p{1,1}]' info:)
[ "$corner" = "srgb(255,255,255)" ] || fail "the eyedropper's magenta drawn: $corner"
want 1534 '"text":"0"' "picked red"
want 1537 '"text":"0"' "picked green"
want 1540 '"text":"255"' "picked blue"
run plain "${chart}set 1534 \"300\"\nset 1537 \"0\"\nset 1540 \"0\"\nset 1572 \"130\"\nclick 1\nwait dialog 1069\nclick 1\n"
[ "$(bytes 5240 4)$(bytes 5248 8)" = ff000000ff2828003c000000 ] || fail "chart OK: $(bytes 5240 16)"
record red7 @@5020=7 @@5028=7 @@5032=7
run red7 "${chart}click 10\nstate 1534\nstate 1572\nclick 2\nwait dialog 1069\nclick 1\n"
want 1534 '"text":"255"' "Defaults show red 255"
want 1572 '"text":"60"' "Defaults show patch 60"
[ "$(bytes 5240 4)$(bytes 5248 8)" = 070000000700000007000000 ] || fail "Cancel after Defaults: $(bytes 5240 16)"
run plain "${chart}set 1537 \"\"\nleave 1537\nstate 1537\nclick 2\nwait dialog 1069\nclick 2\n"
want 1537 '"text":"0"' "an emptied colour shows 0"

echo "test chart: printed patches, eyedropper, OK, Defaults and Cancel as expected"
