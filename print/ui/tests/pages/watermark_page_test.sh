#!/bin/sh
# The watermark page on a sandbox queue, through spoolctl docprops with the id-echo pack chosen: the
# store seeded with the built-in watermarks in id order, the buttons by id, Default, poster printing
# and the hidden scale group.
set -eu
. "$(dirname "$0")/sheet_lib.sh"
# Private offsets: "FirstPageOnly" 2196, the hidden values 5000 (i32), 5004 (i32) and 5010 (i16).
watermark='wait dialog 111\npage 645\n'
ctl() { grep -o "{\"id\":$1,[^}]*}" "$root/out.txt" | tail -n 1; }
want() { ctl "$1" | grep -qF -- "$2" || fail "$3: $(ctl "$1")"; }

# A fresh profile: the four built-in watermarks, no watermark chosen; id 2 is only viewed; id 0 has
# neither Edit nor Delete nor the first-page box.
record plain
run plain "${watermark}state 1145\nstate 1182\nstate 1066\nstate 1195\nselect 1145 2\nstate 1182\nstate 1066\nclick 1\n"
has '"sel":0,"items":[["S146",0],["Confidential",1],["Watermark",2],["DateAndTime",3]]' "the built-in watermarks"
grep -q '{"id":1182,"text":"S1300","enabled":false' "$root/out.txt" || fail "Edit enabled for id 0"
grep -q '{"id":1195,"text":"S1142","enabled":false' "$root/out.txt" || fail "first page only enabled for id 0"
want 1182 '"text":"S1335","enabled":true' "View for id 2"
want 1066 '"enabled":false' "Delete for id 2"
committed WatermarkData.PageWMIndex 2 "id 2 chosen"
committed WatermarkData.PageWMName '"Watermark"' "id 2 chosen"
"$cfgdump" >"$root/cfg.txt"
[ "$(grep -c ' binary 832 0 id=' "$root/cfg.txt")" = 4 ] || fail "four stored watermarks: $(cat "$root/cfg.txt")"
[ "$(grep -o ' binary 832 0 id=[0-9]' "$root/cfg.txt" | tr -d '\n')" = " binary 832 0 id=0 binary 832 0 id=1 binary 832 0 id=2 binary 832 0 id=3" ] ||
    fail "stored watermarks not in id order: $(cat "$root/cfg.txt")"

# Default: the no-watermark record, first page only off, the hidden values 1 and 0; the favourite's
# name stays. The records from here on carry the no-watermark record under the pack's name, as the
# page stores it, so that opening the page changes nothing.
run plain "${watermark}click 1\n"
cp "$root/out.bin" "$root/defaults.bin"
record soft @@5000=0 @@5004=1
run soft "${watermark}select 1145 1\nclick 1064\nclick 1\n"
committed WatermarkData.PageWMIndex 0 "Default"
committed UseSoftFont 1 "Default"
committed SoftFontBMP 0 "Default"
record chosen @2196=1 favourite=f1 @356=0
run chosen "${watermark}click 1064\nclick 1\n"
committed FirstPageOnly 0 "Default"
committed FavoriteName '"f1"' "Default keeps the name"

# Poster printing: nothing can be chosen and the icon says why; the hidden scale shows tenths.
record poster PosterPrint=1 @5010=1005
run poster "${watermark}state 1145\nstate 1185\nstate 1186\nstate 1195\nhover 1519\nstate 1010\nclick 2\n"
for id in 1145 1185 1186 1195; do want $id '"enabled":false' "$id under poster printing"; done
has '{"tip":1519,"text":"S2067"}' "poster tip"
want 1010 '"text":"100.5"' "hidden scale 1005"
echo "watermark page: list, buttons, Default, poster printing and the hidden scale as expected"
