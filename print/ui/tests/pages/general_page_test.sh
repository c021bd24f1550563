#!/bin/sh
# The general page and the favourites on a sandbox queue, through spoolctl docprops with the id-echo
# pack chosen: settings records from `devmode defaults` with fields patched, scripts that drive the
# page, the committed record and the message boxes of the debug sink.
set -eu
. "$(dirname "$0")/sheet_lib.sh"

# A fresh profile: the default favourite stored and listed alone, Delete disabled.
record plain
run plain 'wait dialog 111\nstate 1009\nstate 1182\nclick 2\n'
has '"items":[["S202",0]]' "fresh favourites"
disabled 1182 S1202 "fresh Delete"
"$cfgdump" >"$root/tree.txt"
[ "$(sed -n '/^2 savesetting /,/^2 /p' "$root/tree.txt" | grep -c '^3 ')" = 1 ] || fail "favourites: $(cat "$root/tree.txt")"
grep -qx '3 S202 binary 6120 0 stored="S202" FavoriteName="S202"' "$root/tree.txt" || fail "the default favourite"

# The two-sided rules, one record each.
record m257 media=257
run m257 'wait dialog 111\nstate 1240\nstate 1125\nstate 1241\nhover 1447\nclick 2\n'
disabled 1240 S300 "media 257"
disabled 1125 S301 "media 257"
disabled 1241 S302 "media 257"
has '{"tip":1447,"text":"S5031"}' "media 257 tip"
record poster media=257 PosterPrint=1
run poster 'wait dialog 111\nhover 1447\nclick 2\n'
has '{"tip":1447,"text":"S5031S408S5049"}' "media 257 with poster"
# Long-edge printing refused twice: booklets need the short edge, the DL envelope one side.
record envelope duplex=2 paper=27 BookletPrint=1
run envelope 'wait dialog 111\nclick 1\n'
[ "$("$devmode" dump "$root/out.bin" | grep -x 'BookletPrint = 0')" ] || fail "booklet kept with long edge"
[ "$(get 2 94 "$root/out.bin")" = 1 ] || fail "DL envelope printed two-sided"
record m266 media=266
run m266 'wait dialog 111\nclick 1125\nhover 1448\ndraw 1022 C:\\p1022.png\nclick 1\n'
has '{"draw":1022,"pictures":[115]}' "the picture of the language library"
[ "$(get 4 196 "$root/out.bin")/$(get 2 94 "$root/out.bin")" = 1/2 ] || fail "long edge on media 266"
has '{"tip":1448,"text":"S5039"}' "reverse order tip"
record m256 media=256
run m256 'wait dialog 111\nclick 1241\nclick 1\n'
[ "$(get 4 196 "$root/out.bin")/$(get 2 94 "$root/out.bin")" = 256/3 ] || fail "short edge on media 256"
record huge media=70000
run huge 'wait dialog 111\nstate 1125\nclick 2\n'
enabled 1125 S301 "media 70000"

# Copies typed and left, emptied and the page left, and the hidden print mode.
run plain 'wait dialog 111\nset 1019 "0"\nleave 1019\nprint 1019\nset 1019 ""\npage 693\nclick 1\n'
has 'id=1019 text="1"' "copies 0"
[ "$(get 2 86 "$root/out.bin")" = 1 ] || fail "copies 0 committed"
has '{"page":111}' "empty copies kept the page"
box 0x30 S2000 S2001
record mode2 PrintMode=2
run mode2 'wait dialog 111\nexpect-check 1242 0\nexpect-check 1243 0\nclick 1008\ndraw 1176 C:\\c1.png\nclick 1008\nclick 1394\ndraw 1176 C:\\c2.png\nclick 2\n'
# The collation picture: collated in order, then uncollated in reverse order.
has '{"draw":1176,"pictures":[426]}' "the collated picture"
has '{"draw":1176,"pictures":[5021]}' "the reversed uncollated picture"
# The two-sided picture of a monochrome portrait booklet on the short edge; the copies stepped up.
record shortbook duplex=3 BookletPrint=1 color=1
run shortbook 'wait dialog 111\nstate 1453\nspin 1020 up\nprint 1019\nclick 1\n'
has '"id":1453,' "the two-sided picture"
grep -q '"id":1453,.*"image":1094}' "$root/out.txt" || fail "the booklet picture: $(grep '"id":1453' "$root/out.txt")"
has '{"spin":1020,' "the copies spin"
has 'id=1019 text="2"' "copies stepped up"
[ "$(get 2 86 "$root/out.bin")" = 2 ] || fail "stepped copies committed"

# Read-only settings: the edited copies never reach the caller.
run plain 'wait dialog 111\nclick 1\n' 34
cp "$root/out.bin" "$root/untouched.bin"
run plain 'wait dialog 111\nset 1019 "5"\nleave 1019\nclick 1\n' 34
cmp -s "$root/out.bin" "$root/untouched.bin" || fail "a read-only sheet committed its edits"

# Favourites: an incoming name the store could not have saved adds nothing; 16 saved, the 17th refused.
record odd 'favourite=a<b'
script='wait dialog 111\nstate 1009\n'
for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16; do script="${script}set 1009 \"f$i\"\nclick 1181\n"; done
# f3 chosen and deleted; saving over f5 with No keeps the order, with Yes moves it to the end.
script="${script}state 1009\nselect 1009 \"f3\"\nclick 1182\nset 1009 \"f5\"\nanswer IDNO\nclick 1181\nstate 1009\nset 1009 \"f5\"\nanswer IDYES\nclick 1181\nstate 1009\nclick 2\n"
run odd "$script"
has '"items":[["S202",0]]' "an invalid incoming name"
has '"text":"S268"' "the custom-settings name shown"
has '["f14",0],["f15",0]]' "fifteen saved beside the default"
box 0x0 S2000 S2061
has '["f2",0],["f4",0],["f5",0],["f6",0]' "f3 deleted, f5 kept in place"
has '["f15",0],["f5",0]]' "f5 saved again at the end"
"$cfgdump" | grep -q 'a<b' && fail "an invalid incoming name was stored"
# A stored favourite whose paper code is -3, a code no paper has: applied, two-sided printing stays
# available. The code is patched into f2's record in the file: the record holds the private part, the
# public part and the stored name, so dmPaperSize lies 142 bytes before that name.
file=$(find "$PRINTSUITE_ROOT" -name krm7300gdisettings.dat)
at=$(LC_ALL=C grep -obUaP 'f\x002\x00\x00\x00' "$file" | tail -1 | cut -d: -f1)
[ -n "$at" ] && [ "$(od -An -td2 -j $((at - 142)) -N 2 "$file" | tr -d ' ')" = "$(get 2 78 "$root/plain.bin")" ] || fail "f2's paper code not found"
printf '\375\377' | dd of="$file" bs=1 seek=$((at - 142)) conv=notrunc 2>/dev/null
run plain 'wait dialog 111\nselect 1009 "f2"\nstate 1240\nstate 1125\nstate 1241\nclick 2\n'
enabled 1125 S301 "paper -3 from a favourite"
enabled 1241 S302 "paper -3 from a favourite"
# The settings file as the tests left it, and the same file cut inside a value.
"$cfgdump" --hex >/dev/null || fail "cfgdump of the favourites"
file=$(find "$PRINTSUITE_ROOT" -name krm7300gdisettings.dat)
head -c 6400 "$file" >"$root/cut.dat"
if "$cfgdump" "$root/cut.dat" >/dev/null 2>&1; then fail "a cut settings file was read"; fi
echo "general page: favourites, two-sided rules, copies and read-only settings as expected"
