#!/bin/sh
# The quality page and its colour balance and detail dialogs on a sandbox queue, through spoolctl
# docprops with the id-echo pack chosen: the lists and check boxes against the record, the lock of the
# trace mark, Defaults, and what the dialogs commit.
set -eu
. "$(dirname "$0")/sheet_lib.sh"
# Private offsets: "TonerSavingMode" 1962, QualityDensityMode 1964, the balance fields 2182..2190,
# DetailLevel1 2170, QualityChinaRed 5018, TraceTextSwitch 5116. Record offset = 220 + private offset.
bytes() { od -An -tx1 -j "$1" -N "$2" "$root/out.bin" | tr -d ' \n'; }
quality='wait dialog 111\npage 1069\n'
ctl() { grep -o "{\"id\":$1,[^}]*}" "$root/out.txt" | tail -n 1; }
want() { ctl "$1" | grep -qF -- "$2" || fail "$3: $(ctl "$1")"; }

# Toner saving: 2 shows no choice; 3 shows entry 0 and withdraws the density mode.
record t2 TonerSavingMode=2
run t2 "${quality}state 1393\nclick 2\n"
want 1393 '"sel":-1' "toner saving 2"
record t3 TonerSavingMode=3
run t3 "${quality}state 1393\nstate 1395\nstate 1437\nclick 2\n"
want 1393 '"sel":0' "toner saving 3"
want 1395 '"enabled":false' "density mode under toner saving 3"
want 1437 '"enabled":false' "density label under toner saving 3"

# Choosing toner saving 1 takes the density mode back to 0.
record d1 @1964=1
run d1 "${quality}state 1358\nselect 1393 1\nstate 1395\nstate 1358\nclick 1\n"
committed QualityDensityMode 0 "toner saving 1"
committed TonerSavingMode 1 "toner saving 1"
want 1395 '"sel":0' "density mode shown after toner saving 1"
want 1358 '"enabled":false' "density level after toner saving 1"

# The trace mark locks monochrome printing and the density.
record locked @5116=1 @1964=1
run locked "${quality}state 1463\nstate 1358\nstate 1395\nhover 6789\nhover 6877\nclick 2\n"
want 1463 '"enabled":false' "monochrome under the lock"
want 1358 '"enabled":false' "density level under the lock"
want 1395 '"enabled":false' "density mode under the lock"
has '{"tip":6789,"text":"S6795"}' "lock tip"
has '{"tip":6877,"text":"S6879"}' "density lock tip"

# Monochrome withdraws the colour pick and the test chart; unchecked with black text off they return.
record pick @5018=1 color=2
run pick "${quality}state 1465\nclick 1463\nstate 1465\nstate 1389\nhover 6790\nclick 1\n"
public 92 2 1 "monochrome commits dmColor 1"
committed QualityChinaRed 0 "monochrome clears the colour pick"
want 1465 '"enabled":false' "colour pick under monochrome"
want 1389 '"enabled":false' "test chart under monochrome"
has '{"tip":6790,"text":"S6793"}' "monochrome tip"
run pick "${quality}click 1463\nclick 1463\nstate 1465\nstate 1389\nclick 1\n"
want 1465 '"enabled":true' "colour pick after monochrome off"
want 1389 '"enabled":true' "test chart after monochrome off"
public 92 2 2 "colour again"
record black BlackText=1
run black "${quality}state 1465\nclick 1463\nclick 1463\nstate 1465\nclick 2\n"
want 1465 '"enabled":false' "colour pick under black text"

# Defaults on the defaults record change nothing it resets.
record plain
run plain "${quality}click 1064\nclick 1\n"
fields='TonerSavingMode|QualityDensityMode|Thickness|QualityRGB|QualityRGBBright|QualityRGBContrast|QualityRGBSaturation|QualityBalance|QualityBl|BlackText|QualityChinaRed|Red|dmColor'
"$devmode" dump "$root/plain.bin" | grep -E "^($fields)" >"$root/before.txt"
"$devmode" dump "$root/out.bin" | grep -E "^($fields)" >"$root/after.txt"
cmp -s "$root/before.txt" "$root/after.txt" || fail "Defaults changed: $(diff "$root/before.txt" "$root/after.txt")"

# Dialog 1070: a stored 7 shows 1 and OK stores 1; Defaults then OK stores 3 in all four and keeps the
# balance switch; Defaults then Cancel stores nothing.
balance="${quality}click 1388\nwait dialog 1070\n"
record cyan7 @2184=7 @2182=0 @2186=5
run cyan7 "${balance}state 1496\nclick 1\nwait dialog 1069\nclick 1\n"
want 1496 '"sel":1' "cyan slider on 7"
[ "$(bytes 2404 2)" = 0100 ] || fail "cyan 7 committed as $(bytes 2404 2)"
run cyan7 "${balance}click 10\nclick 1\nwait dialog 1069\nclick 1\n"
[ "$(bytes 2402 10)" = 00000300030003000300 ] || fail "Defaults then OK: $(bytes 2402 10)"
run cyan7 "${balance}click 10\nclick 2\nwait dialog 1069\nclick 1\n"
[ "$(bytes 2402 10)" = 00000700050003000300 ] || fail "Defaults then Cancel: $(bytes 2402 10)"

# Dialog 1073: a stored level outside the list is kept at OK; the mode changes at once and stays after
# Cancel; the levels and choices follow the mode.
detail="${quality}click 1387\nwait dialog 1073\n"
record level9 @2170=9
run level9 "${detail}state 1010\nclick 1\nwait dialog 1069\nclick 1\n"
want 1010 '"sel":-1' "level 9 shows no choice"
committed DetailLevel1 9 "level 9 at OK"
run level9 "${detail}select 1009 1\nstate 1013\nselect 1013 2\nclick 2\nwait dialog 1069\nclick 1\n"
want 1013 '"enabled":true' "choices in mode 1"
committed DetailMode 1 "the mode after Cancel"
committed DetailChoice1 0 "a choice after Cancel"
run level9 "${detail}select 1009 1\nselect 1013 2\nselect 1009 2\nstate 1013\nclick 1\nwait dialog 1069\nclick 1\n"
want 1013 '"enabled":false' "choices in mode 2"
committed DetailChoice1 2 "a choice at OK"
echo "quality page: lists, locks, Defaults and the balance and detail dialogs as expected"
