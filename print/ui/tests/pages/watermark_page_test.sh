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
# The text editor: two new watermarks of the text "Confidential" get unique names and the next ids;
# the angle box keeps to -90..90; the faces are the engine's TrueType faces in code-unit order.
new='click 1185\nwait dialog 646\n'
record fresh
run fresh "${watermark}${new}state 1009\nset 1218 \"Confidential\"\nset 1228 \"120\"\nleave 1228\nprint 1228\nset 1228 \"\"\nleave 1228\nprint 1228\nset 1228 \"--\"\nprint 1228\nclick 1\nwait dialog 645\n${new}set 1218 \"Confidential\"\nclick 1\nwait dialog 645\nclick 1\n"
has '"text":"Arial","enabled":true,"visible":true,"checked":0,"readonly":false,"sel":0,"items":[["Arial",0],["Courier New",0],["DejaVu Sans",0]' "faces in code-unit order, Arial chosen"
has 'id=1228 text="90"' "angle 120"
has 'id=1228 text="-90"' "emptied angle"
has 'id=1228 text="-"' "angle --"
"$cfgdump" >"$root/cfg.txt"
grep -q 'Confidential~1 binary 832 0 id=4 kind=1 name="Confidential~1" text="Confidential"' "$root/cfg.txt" || fail "first copy: $(cat "$root/cfg.txt")"
grep -q 'Confidential~2 binary 832 0 id=5 kind=1 name="Confidential~2" text="Confidential"' "$root/cfg.txt" || fail "second copy: $(cat "$root/cfg.txt")"
committed WatermarkData.PageWMName '"Confidential~2"' "the new watermark is chosen"

# Editing a user watermark without changing its text keeps its name; a Chinese system language keeps
# "Arial" for a new watermark, as no Chinese face is installed.
run fresh "${watermark}select 1145 4\nclick 1182\nwait dialog 646\nset 1218 \"Confidential\"\nclick 1\nwait dialog 645\nstate 1145\nclick 1\n"
has '["Confidential~1",4],["Confidential~2",5]]' "edited watermark keeps its name"
PRINTSUITE_LOCALE="syslang=0x0804" run fresh "${watermark}${new}state 1009\nclick 2\nwait dialog 645\nclick 2\n"
has '{"id":1009,"text":"Arial"' "Chinese system language"

# View mode of a built-in watermark: nothing to edit; OK stores it unchanged.
"$cfgdump" --hex >"$root/before.txt"
run fresh "${watermark}select 1145 2\nclick 1182\nwait dialog 646\nstate 1218\nstate 1009\nstate 1228\nstate 1240\nstate 1482\nclick 1\nwait dialog 645\nclick 1\n"
for id in 1218 1009 1228 1240 1482; do grep -q "{\"id\":$id,[^}]*\"enabled\":false" "$root/out.txt" || fail "$id enabled in view mode"; done
"$cfgdump" --hex | grep -A60 ' Watermark binary' >"$root/after.wm"
grep -A60 ' Watermark binary' "$root/before.txt" | cmp -s - "$root/after.wm" || fail "viewed watermark changed"

# The bitmap editor on files in the sandbox: a "BM" file of exactly 30 MiB is taken, one byte more and a
# text file are refused when browsing; a refused character puts the last accepted name back; the
# reserved name and a built-in watermark's name are refused; a user watermark's name is taken over on Yes.
c="$PRINTSUITE_ROOT/c"
mkdir -p "$c"
printf 'BM' >"$c/edge.bmp" && truncate -s 31457280 "$c/edge.bmp"
printf 'BM' >"$c/big.bmp" && truncate -s 31457281 "$c/big.bmp"
echo "no picture" >"$c/t.bmp"
bitmap='click 1186\nwait dialog 647\n'
browse() { printf 'answer "C:\\\\\\\\%s"\\nclick 1208\\n' "$1"; }
record plainbm
run plainbm "${watermark}${bitmap}$(browse big.bmp)$(browse t.bmp)$(browse edge.bmp)print 1207\nprint 1173\nset 1173 \"logo.new\"\nprint 1173\nclick 1\nset 1173 \"Confidential\"\nclick 1\nset 1173 \"mine\"\nclick 1\nwait dialog 645\n${bitmap}$(browse edge.bmp)set 1173 \"mine\"\nanswer IDYES\nclick 1\nwait dialog 645\nclick 1\n"
box 0x30 S2000 S5083
box 0x30 S2000 S5084
has 'id=1207 text="C:\edge.bmp"' "a file of 30 MiB"
has 'id=1173 text="S265"' "the new watermark's name"
[ "$(grep -c 'id=1173 text="S265"' "$root/out.txt")" = 2 ] || fail "logo.new: $(grep 'id=1173' "$root/out.txt")"
[ "$(grep -c 'S2000: S2040' "$root/debug.txt")" = 2 ] || fail "reserved and built-in names: $(grep MessageBox "$root/debug.txt")"
grep -q 'S5010' "$root/debug.txt" || fail "no question for a user watermark's name"
"$cfgdump" >"$root/cfg.txt"
grep -q ' Confidential binary 832 0 id=1 kind=1' "$root/cfg.txt" || fail "the built-in watermark replaced: $(cat "$root/cfg.txt")"
[ "$(grep -c ' mine binary 832 0 id=[0-9]* kind=2' "$root/cfg.txt")" = 1 ] || fail "the user watermark taken over: $(cat "$root/cfg.txt")"
committed WatermarkData.PageWMFileName '"C:\\edge.bmp"' "the bitmap watermark chosen"
# A connection to a shared queue makes no bitmap watermarks: New bitmap says nothing and opens nothing
# (the next step would find no list in an editor).
"$spoolctl" add-printer --connection SRV "Shared Q" "$driver" FILE: >/dev/null
printf "${watermark}click 1186\nstate 1145\nclick 2\n" >"$root/script.txt"
: >"$root/debug.txt"
"$spoolctl" docprops '\\SRV\Shared Q' --prompt --in "$root/plain.bin" --script "$root/script.txt" --out "$root/out.bin" >"$root/out.txt" ||
    fail "connection queue: $(cat "$root/out.txt")"
grep -q '"id":1145,' "$root/out.txt" || fail "connection queue: the page left: $(cat "$root/out.txt")"
! grep -q MessageBox "$root/debug.txt" || fail "connection queue: $(grep MessageBox "$root/debug.txt")"
# Sixteen stored watermarks (seven so far, nine more): neither editor opens.
steps=""
for n in 3 4 5 6 7 8 9 10 11; do steps="${steps}${new}set 1218 \"w$n\"\nclick 1\nwait dialog 645\n"; done
run fresh "${watermark}${steps}click 1185\nclick 1186\nclick 2\n"
[ "$("$cfgdump" | grep -c ' binary 832 ')" = 16 ] || fail "sixteen watermarks: $("$cfgdump" | grep -c ' binary 832 ')"
[ "$(grep -c 'MessageBox(0x30) S2000: S2057' "$root/debug.txt")" = 2 ] || fail "store full: $(grep MessageBox "$root/debug.txt")"
echo "watermark page: list, buttons, Default, poster printing, the hidden scale, both editors and a connection queue as expected"
