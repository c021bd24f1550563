#!/bin/sh
# The general page and the favourites on a sandbox queue, through spoolctl docprops with the id-echo
# pack chosen: settings records from `devmode defaults` with fields patched, scripts that drive the
# page, the committed record and the message boxes of the debug sink.
set -eu
spoolctl=$1 devmode=$2 driverui=$3 winroot=$4 recdrv=$5 cfgdump=$6
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export PRINTSUITE_ROOT="$root/root" PRINTSUITE_DEBUG_OUT="$root/debug.txt"
driver="VEXO KRM7300ADN Series"
"$spoolctl" add-driver "$driver" "$recdrv" "$driverui" >/dev/null
"$spoolctl" add-printer Q "$driver" FILE: >/dev/null
"$winroot" reg set "HKLM\\Software\\$driver" Suffix REG_SZ test
"$devmode" defaults --name "$driver" "$root/defaults.bin" 2>/dev/null

fail() { echo "FAILED: $*"; exit 1; }

# put BYTES OFFSET FILE VALUE: a little-endian 2- or 4-byte value written into the record.
put() {
    v=$4 bytes=""
    i=0
    while [ $i -lt "$1" ]; do
        bytes="$bytes$(printf '\\%03o' $((v & 255)))"
        v=$((v >> 8))
        i=$((i + 1))
    done
    printf "$bytes" | dd of="$3" bs=1 seek="$2" conv=notrunc 2>/dev/null
}
# get BYTES OFFSET FILE: a little-endian value of the record, signed.
get() {
    od -An -t d"$1" -j "$2" -N "$1" "$3" | tr -d ' '
}
# record NAME [field=value ...]: the defaults with public fields and private fields patched.
record() {
    out="$root/$1.bin"
    shift
    cp "$root/defaults.bin" "$out"
    private=""
    for f in "$@"; do
        case $f in
            paper=*) put 2 78 "$out" "${f#*=}" ;;
            copies=*) put 2 86 "$out" "${f#*=}" ;;
            duplex=*) put 2 94 "$out" "${f#*=}" ;;
            media=*) put 4 196 "$out" "${f#*=}" ;;
            favourite=*) printf '%s' "${f#*=}" | iconv -t UTF-16LE | dd of="$out" bs=1 seek=572 conv=notrunc 2>/dev/null ;;
            *) private="$private $f" ;;
        esac
    done
    if [ -n "$private" ]; then
        # shellcheck disable=SC2086
        "$devmode" set "$out" $private "$out.tmp" && mv "$out.tmp" "$out"
    fi
}
# run IN SCRIPT-TEXT [MODE]: the sheet driven by the script; its output in $root/out.txt, the record in
# $root/out.bin.
run() {
    printf "$2" >"$root/script.txt"
    rm -f "$root/out.bin"
    : >"$root/debug.txt"
    "$spoolctl" docprops Q --prompt ${3:+--mode "$3"} --in "$root/$1.bin" --script "$root/script.txt" --out "$root/out.bin" >"$root/out.txt"
}
has() { grep -qF -- "$1" "$root/out.txt" || fail "$2: no '$1' in $(cat "$root/out.txt")"; }
box() { grep -qF -- "MessageBox($1) $2: $3" "$root/debug.txt" || fail "no box $1 $2: $3 in $(grep MessageBox "$root/debug.txt")"; }
disabled() { has "{\"id\":$1,\"text\":\"$2\",\"enabled\":false" "$3"; }
enabled() { has "{\"id\":$1,\"text\":\"$2\",\"enabled\":true" "$3"; }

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
run mode2 'wait dialog 111\nexpect-check 1242 0\nexpect-check 1243 0\nclick 2\n'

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
