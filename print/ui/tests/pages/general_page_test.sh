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
record booklet duplex=2 BookletPrint=1
run booklet 'wait dialog 111\nclick 1\n'
[ "$("$devmode" dump "$root/out.bin" | grep -x 'BookletPrint = 0')" ] || fail "booklet kept with long edge"
record envelope duplex=2 paper=27
run envelope 'wait dialog 111\nclick 1\n'
[ "$(get 2 94 "$root/out.bin")" = 1 ] || fail "DL envelope printed two-sided"
record m266 media=266
run m266 'wait dialog 111\nclick 1125\nhover 1448\nclick 1\n'
[ "$(get 4 196 "$root/out.bin")/$(get 2 94 "$root/out.bin")" = 1/2 ] || fail "long edge on media 266"
has '{"tip":1448,"text":"S5039"}' "reverse order tip"
record m256 media=256
run m256 'wait dialog 111\nclick 1241\nclick 1\n'
[ "$(get 4 196 "$root/out.bin")/$(get 2 94 "$root/out.bin")" = 256/3 ] || fail "short edge on media 256"
record huge media=70000
run huge 'wait dialog 111\nstate 1125\nclick 2\n'
enabled 1125 S301 "media 70000"

# Copies typed and left, emptied and the page left, and the hidden print mode.
run plain 'wait dialog 111\nset 1019 "0"\nleave 1019\nprint 1019\nclick 1\n'
has 'id=1019 text="1"' "copies 0"
[ "$(get 2 86 "$root/out.bin")" = 1 ] || fail "copies 0 committed"
run plain 'wait dialog 111\nset 1019 ""\npage 693\nclick 2\n'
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
run odd 'wait dialog 111\nstate 1009\nclick 2\n'
has '"items":[["S202",0]]' "an invalid incoming name"
"$cfgdump" | grep -q 'a<b' && fail "an invalid incoming name was stored"
has '"text":"S268"' "the custom-settings name shown"
script='wait dialog 111\n'
for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16; do script="${script}set 1009 \"f$i\"\nclick 1181\n"; done
run plain "${script}state 1009\nclick 2\n"
has '["f14",0],["f15",0]]' "fifteen saved beside the default"
box 0x0 S2000 S2061
# f3 chosen and deleted; saving over f5 with No keeps the order, with Yes moves it to the end.
run plain 'wait dialog 111\nselect 1009 "f3"\nclick 1182\nset 1009 "f5"\nanswer IDNO\nclick 1181\nstate 1009\nset 1009 "f5"\nanswer IDYES\nclick 1181\nstate 1009\nclick 2\n'
has '["f2",0],["f4",0],["f5",0],["f6",0]' "f3 deleted, f5 kept in place"
has '["f15",0],["f5",0]]' "f5 saved again at the end"
# The settings file as the tests left it, and the same file cut inside a value.
"$cfgdump" --hex >/dev/null || fail "cfgdump of the favourites"
file=$(find "$PRINTSUITE_ROOT" -name krm7300gdisettings.dat)
head -c 6400 "$file" >"$root/cut.dat"
if "$cfgdump" "$root/cut.dat" >/dev/null 2>&1; then fail "a cut settings file was read"; fi
echo "general page: favourites, two-sided rules, copies and read-only settings as expected"
