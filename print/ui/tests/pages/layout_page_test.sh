#!/bin/sh
# The layout page, its preview and the booklet settings dialog on a sandbox queue, through spoolctl
# docprops with the id-echo pack chosen: pages per sheet, the layout kinds and their refusals, scaling,
# the preview's pixels against ImageMagick, and the booklet dialog's cover settings.
set -eu
. "$(dirname "$0")/sheet_lib.sh"
# Record offsets: dmDuplex 94, "MultipleUp" 504, "PageOrder" 506, "BookletPrintCover" 542, the four
# cover sides 544..551, "BookletCoverSource" 554.
bytes() { od -An -tx1 -j "$1" -N "$2" "$root/out.bin" | tr -d ' \n'; }
layout='wait dialog 111\npage 626\n'

# Four pages per sheet: the page order rows and the scaling edit fixed at 100.
record plain
run plain "${layout}select 1044 2\nstate 1046\nstate 1025\nclick 1\n"
[ "$(bytes 504 4)" = 04000200 ] || fail "4 per sheet: $(bytes 504 4)"
has '"items":[["S150",2],["S151",3],["S152",4],["S153",5]]' "page orders of 4 per sheet"
has '{"id":1025,"text":"100","enabled":false,"visible":true,"checked":0,"readonly":true' "scaling with 4 per sheet"

# Two per sheet with an order the table leaves empty: no preview picture; turned to landscape: the
# landscape orders, the first chosen.
record two MultipleUp=2 PageOrder=2
run two "${layout}draw 1067 C:\\\\none.png\nclick 1240\nstate 1046\nclick 1\n"
has '{"draw":1067,"pictures":[]}' "no picture for order 2 of 2 per sheet"
has '"items":[["S410",0],["S412",0]]' "page orders of 2 per sheet, landscape"
committed PageOrder 0 "landscape 2 per sheet"

# Booklet from one-sided printing, then poster, then normal.
run plain "${layout}click 1479\nstate 1044\nstate 1046\nstate 1393\nstate 1048\nstate 1416\nstate 1389\nclick 1\n"
public 94 2 3 "booklet prints on the short edge"
committed MultipleUp 1 "booklet"
committed BookletPrint 1 "booklet"
committed PosterPrint 0 "booklet"
for id in 1044 1046 1393 1048 1416; do grep -q "{\"id\":$id,[^}]*\"enabled\":false" "$root/out.txt" || fail "$id enabled under booklet"; done
grep -q '{"id":1389,[^}]*"enabled":true' "$root/out.txt" || fail "booklet settings disabled under booklet"
record booklet duplex=3 BookletPrint=1
run booklet "${layout}click 1478\nclick 1477\nclick 1\n"
public 94 2 1 "poster from booklet prints one-sided"
committed PosterPrint 0 "normal from poster"
committed MultipleUp 1 "normal from poster"

# The booklet icon's reasons; scaling: 500 shows 400, an emptied edit left commits 25.
record reasons media=257 ReversePrint=1
run reasons "${layout}hover 1481\nset 1025 \"500\"\nprint 1025\nset 1025 \"\"\nleave 1025\nprint 1025\nclick 1\n"
has '{"tip":1481,"text":"S5055S408S5087"}' "booklet not available"
has 'id=1025 text="400"' "500 per cent"
has 'id=1025 text="25"' "emptied scaling"
committed ScaleRadio 25 "emptied scaling"

# The preview: the reference at "Thickness" 3 (short-edge printing, so the poster icon shows why),
# scaled to 50, turned; then the density steps.
record ref Thickness=3 duplex=3
run ref "${layout}hover 1482\ndraw 1067 C:\\\\ref.png\nset 1025 \"50\"\ndraw 1067 C:\\\\half.png\nset 1025 \"100\"\nclick 1415\ndraw 1067 C:\\\\turned.png\nclick 2\n"
has '{"tip":1482,"text":"S5032"}' "poster not available"
has '{"draw":1067,"pictures":[888]}' "the one-page picture"
for level in 0 4; do
    record "t$level" Thickness=$level
    run "t$level" "${layout}draw 1067 C:\\\\t$level.png\nclick 2\n"
done
record toner Thickness=3 TonerSavingMode=1
run toner "${layout}draw 1067 C:\\\\toner.png\nclick 2\n"
if command -v convert >/dev/null; then
    c="$PRINTSUITE_ROOT/c"
    # The picture is 117 × 163 at the control's left-top corner.
    crop() { convert "$c/$1" -crop 117x163+0+0 +repage "$root/$1.crop.png"; }
    for f in ref half turned t0 t4 toner none; do crop $f.png; done
    same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ] || fail "$3: $(compare -metric AE "$1" "$2" null: 2>&1) pixels differ"; }
    convert "$root/ref.png.crop.png" -rotate 180 "$root/ref.rotated.png"
    same "$root/ref.rotated.png" "$root/turned.png.crop.png" "the half turn"
    same "$root/ref.png.crop.png" "$root/t0.png.crop.png" "Thickness 0"
    # Colour counts: grey 160 becomes 145 under Thickness 4; 240, and black 80, with toner saving.
    colours() { convert "$1" -format %c histogram:info:- | sed 's/.*#\([0-9A-F]*\).*/\1/' | sort | tr '\n' ' '; }
    [ "$(colours "$root/ref.png.crop.png")" = "000000 A0A0A0 FFFFFF " ] || fail "reference colours: $(colours "$root/ref.png.crop.png")"
    [ "$(colours "$root/t4.png.crop.png")" = "000000 919191 FFFFFF " ] || fail "Thickness 4: $(colours "$root/t4.png.crop.png")"
    [ "$(colours "$root/toner.png.crop.png")" = "505050 F0F0F0 FFFFFF " ] || fail "toner saving: $(colours "$root/toner.png.crop.png")"
    [ "$(colours "$root/none.png.crop.png")" = "FFFFFF " ] || fail "no picture: $(colours "$root/none.png.crop.png")"
    # Scale 50: apart from the one-pixel frame, non-white pixels only in the top-left quarter.
    convert "$root/half.png.crop.png" -fill white -draw 'rectangle 0,0 58,81' -shave 1x1 "$root/half.rest.png"
    [ "$(colours "$root/half.rest.png")" = "FFFFFF " ] || fail "scale 50 outside the quarter: $(colours "$root/half.rest.png")"
    # The frame's bottom row is black (the one-pixel pen may leave out the corner it starts from).
    black=$(convert "$root/half.png.crop.png" -crop 117x1+0+162 +repage -format %c histogram:info:- | awk '/#000000/ { print $1 + 0 }')
    [ "${black:-0}" -ge 116 ] || fail "scale 50 frame: ${black:-0} black pixels in the bottom row"
fi

# The booklet dialog: a cover on all four sides, OK, reopened (normal refused meanwhile while the trace
# mark is printed); Cancel keeps the settings but the sheet is changed all the same; the upper tray
# changed to manual feed.
record cover duplex=3 BookletPrint=1 qr=1
dialog="${layout}click 1389\nwait dialog 1071\n"
run cover "${layout}click 1477\nhover 6846\nclick 1389\nwait dialog 1071\nclick 1394\nclick 1395\nclick 1396\nclick 1397\nclick 1398\nclick 1\nwait dialog 626\nclick 1389\nwait dialog 1071\nstate 1395\nstate 1396\nstate 1397\nstate 1398\nclick 2\nwait dialog 626\nclick 1\n"
has '{"tip":6846,"text":"S6844"}' "trace mark tip"
committed BookletPrint 1 "normal under the trace mark"
[ "$(grep -c '"id":139[5-8],[^}]*"checked":1' "$root/out.txt")" = 4 ] || fail "cover sides after reopening: $(cat "$root/out.txt")"
[ "$(bytes 542 10)" = 01000100010001000100 ] || fail "cover sides: $(bytes 542 10)"
record tray duplex=3 BookletPrint=1 BookletPrintCover=1 BookletCoverSource=1
run tray "${dialog}click 1394\nclick 2\nwait dialog 626\nstate 12321\nclick 1389\nwait dialog 1071\nselect 1393 1\nclick 1\nwait dialog 626\nclick 1\n"
grep -q '{"id":12321,[^}]*"enabled":true' "$root/out.txt" || fail "Apply after Cancel: $(grep 12321 "$root/out.txt")"
[ "$(bytes 542 2)/$(bytes 554 2)" = 0100/0400 ] || fail "cover kept after Cancel, then manual feed: $(bytes 542 2)/$(bytes 554 2)"
echo "layout page: pages per sheet, layout kinds, scaling, preview and booklet dialog as expected"
