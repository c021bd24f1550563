#!/bin/sh
# The paper page and the custom paper dialog on a sandbox queue, through spoolctl docprops with the
# id-echo pack chosen: the paper, media and source rules, the custom papers in the paper list and the
# dialog's sizes, names, limit and cancel.
set -eu
. "$(dirname "$0")/sheet_lib.sh"
# An A4 country: new custom papers in millimetres, A4 as the locale's paper.
export PRINTSUITE_LOCALE="country=49"

# Record offsets: dmPaperSize 78, dmPaperLength 80, dmPaperWidth 82, dmDefaultSource 88, dmMediaType 196.
record plain
record twosided duplex=2

# Two-sided printing set on the general page leaves two media types; DL is refused and A4 stays.
run plain 'wait dialog 111\nclick 1125\npage 693\nstate 1009\nhover 1446\nselect 1404 5\nstate 1404\nclick 2\n'
has '"items":[["S127",1],["S6888",256]]' "two media types under two-sided printing"
has '{"tip":1446,"text":"S5030"}' "the media icon's tip"
box 0x30 S5004 S5041
has '"id":1404,"text":"S116"' "A4 kept after the refusal"

# A5 frees the feed orientation; DL with one-sided printing forces the manual source.
run plain 'wait dialog 111\npage 693\nselect 1404 8\nstate 1240\nstate 1125\nselect 1404 5\nstate 1393\nhover 1450\nhover 1449\nclick 1\n'
enabled 1240 S305 "feed orientation for A5"
enabled 1125 S306 "feed orientation for A5"
disabled 1393 S6416 "the source list for DL"
has '{"tip":1450,"text":"S5050"}' "the source icon's tip"
has '{"tip":1449,"text":"S2069"}' "the feed icon's tip"
public 78 2 27 "DL committed"
public 88 2 4 "manual feed for DL"
committed SourceTray 1 "manual feed for DL"
committed FeedOrient 1 "feed orientation of DL"

# Source entry 3 on A4 with plain paper; media 258 forces the manual feed.
run plain 'wait dialog 111\npage 693\nselect 1393 2\ndraw 1387 C:\\p1387.png\ndraw 1318 C:\\p1318.png\nclick 1\n'
committed SourceTray 5 "source entry 3"
public 88 2 259 "source entry 3"
# The pictures drawn, as the draw step names them and as their cells read (the defaults print in colour).
has '{"draw":1387,"pictures":[901]}' "picture 1387"
has '{"draw":1318,"pictures":[1087]}' "picture 1318"
if command -v convert >/dev/null; then
    [ "$(picture_id "$PRINTSUITE_ROOT/c/p1387.png")" = 901 ] || fail "picture 901 reads $(picture_id "$PRINTSUITE_ROOT/c/p1387.png")"
    [ "$(picture_id "$PRINTSUITE_ROOT/c/p1318.png")" = 1087 ] || fail "picture 1087 reads $(picture_id "$PRINTSUITE_ROOT/c/p1318.png")"
fi
run plain 'wait dialog 111\npage 693\nselect 1009 5\nclick 1\n'
public 196 4 258 "media 258"
public 88 2 4 "media 258 on the manual feed"
public 94 2 1 "media 258 one-sided"

# The custom paper dialog on an empty store: A4 in millimetres under the custom-settings name. The
# paper is saved as "mm", shown in inches and saved again as "in"; a width of 300 mm is cut to 216.
dialog='wait dialog 111\npage 693\nclick 1407\nwait dialog 657\n'
run plain "${dialog}state 1358\nstate 1442\nstate 1009\nstate 1417\nset 1009 \"mm\"\nclick 1421\nclick 1111\nstate 1358\nstate 1442\nset 1009 \"in\"\nclick 1421\nclick 1110\nset 1358 \"300\"\nleave 1358\nstate 1358\nstate 1421\nset 1009 \"My<paper>\"\nstate 1009\nset 1009 \"S116\"\nstate 1421\nstate 1417\nset 1009 \"wide\"\nclick 1421\nclick 1\nwait dialog 693\nstate 1404\nclick 1\n"
has '{"id":1358,"text":"210.0"' "the new paper's width"
has '{"id":1442,"text":"297.0"' "the new paper's length"
has '{"id":1009,"text":"S268"' "the new paper's name"
disabled 1417 S1081 "Delete without papers"
has '{"id":1358,"text":"8.27"' "the width in inches"
has '{"id":1442,"text":"11.69"' "the length in inches"
has '{"id":1358,"text":"216.0"' "300 mm cut to the maximum"
disabled 1421 S1080 "Save after a size change"
has '{"id":1009,"text":"Mypaper"' "forbidden characters removed"
has '"id":1421,"text":"S1080","enabled":false' "Save under A4's name"
has '"id":1417,"text":"S1081","enabled":false' "Delete under A4's name"
has '["mm(210.0 × 297.0 S191)",288],["in(8.27 × 11.69 S192)",289],["wide(216.0 × 297.0 S191)",290]' "custom papers in the paper list"
"$cfgdump" | grep -q 'name="wide" code=290 unit=1 exact=5102.36x' || fail "the wide paper: $("$cfgdump" | grep wide)"
"$cfgdump" | grep -q ' width=5102 length=7016 name="wide"' || fail "the wide paper's size: $("$cfgdump" | grep wide)"
public 78 2 290 "the saved paper is current"

# Picking the first custom paper commits its code and its size in tenths of a millimetre.
run plain 'wait dialog 111\npage 693\nselect 1404 28\nclick 1\n'
public 78 2 288 "the first custom paper"
public 82 2 2100 "its width"
public 80 2 2970 "its length"

# Deleting the current millimetre paper and cancelling leaves A4 with A4's size.
record custom paper=290
run custom "${dialog}click 1417\nclick 2\nclick 1\n"
[ "$(od -An -tx1 -j 78 -N 6 "$root/out.bin" | tr -d ' \n')" = 09009a0b3408 ] || fail "cancel after delete: $(od -An -tx1 -j 78 -N 6 "$root/out.bin")"

# Saving over a name with Yes keeps its code; the 17th paper is refused.
script="${dialog}set 1009 \"mm\"\nanswer IDYES\nclick 1421\n"
for i in 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17; do script="${script}set 1009 \"p$i\"\nclick 1421\n"; done
run plain "${script}state 1009\nclick 2\nclick 2\n"
has '["mm",288]' "the replaced paper keeps its code"
has '["p16",' "sixteen papers stored"
grep -qF '["p17",' "$root/out.txt" && fail "a 17th paper was stored"
box 0x30 S2000 S5008

# Favourites and custom papers: a favourite whose custom paper was deleted since applies the locale's
# paper; the favourite named by string 304 applies the locale's paper with its size and cannot be deleted.
run plain "wait dialog 111\npage 693\nselect 1404 \"p16(\"\npage 111\nset 1009 \"withp16\"\nclick 1181\nset 1009 \"S304\"\nclick 1181\npage 693\nclick 1407\nwait dialog 657\nselect 1009 \"p16\"\nclick 1417\nclick 1\nwait dialog 693\npage 111\nselect 1009 \"withp16\"\npage 693\nstate 1404\npage 111\nselect 1009 \"S304\"\nstate 1182\nclick 1\n"
has '"id":1404,"text":"S116"' "A4 for the deleted custom paper"
disabled 1182 S1202 "Delete of the locale favourite"
[ "$(od -An -tx1 -j 78 -N 6 "$root/out.bin" | tr -d ' \n')" = 09009a0b3408 ] || fail "the locale favourite: $(od -An -tx1 -j 78 -N 6 "$root/out.bin")"
export PRINTSUITE_LOCALE="country=1"
run plain 'wait dialog 111\nselect 1009 "withp16"\nclick 1\n'
public 78 2 1 "Letter for the deleted custom paper in a Letter country"
echo "paper page: rules, custom papers and the custom paper dialog as expected"
