#!/bin/sh
# The devmode tool as scripts use it, with its bytes read back by xxd.
set -eu
devmode=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "6 02:00:00:00:00:01 Test Ethernet" > "$work/adapters"
export PRINTSUITE_ADAPTERS="$work/adapters"
fail() { echo "FAIL: $*"; exit 1; }
hex() { xxd -s "$2" -l "$3" -p -c 256 "$1"; }

"$devmode" defaults --country 49 "$work/a4.bin"
[ "$(stat -c %s "$work/a4.bin")" = 5608 ] || fail "record size"
[ "$(hex "$work/a4.bin" 64 44)" = 01040006dc000c150fbf0002010009009a0b3408640001000700580202000100580201000000410034000000 ] \
    || fail "public defaults: $(hex "$work/a4.bin" 64 44)"
[ "$(hex "$work/a4.bin" 220 4)" = 43494447 ] || fail "signature"
[ "$(hex "$work/a4.bin" 1084 2)" = 1a00 ] || fail "FavoriteIndex"
[ "$(hex "$work/a4.bin" 3204 2)" = 3600 ] || fail "PageWMSize"
[ "$(hex "$work/a4.bin" 3784 16)" = 43007500730074006f006d0020003100 ] || fail "Custom 1"
for country in 1 2 55 599; do
    "$devmode" defaults --country $country "$work/l.bin"
    [ "$(hex "$work/l.bin" 78 6)" = 0100ea0a6f08 ] || fail "Letter for country $country"
    [ "$(hex "$work/l.bin" 102 14)" = 4c006500740074006500720000 ] || [ "$(hex "$work/l.bin" 102 12)" = 4c0065007400740065007200 ] \
        || fail "form name for country $country"
done

# Repair leaves a default record as it is and is idempotent on a damaged one.
"$devmode" validate "$work/a4.bin" "$work/v.bin"
cmp -s "$work/a4.bin" "$work/v.bin" || fail "validate changed a default record"
printf '\011\000' | dd of="$work/a4.bin" bs=1 seek=$((220 + 1970)) conv=notrunc 2>/dev/null
"$devmode" validate "$work/a4.bin" "$work/v1.bin"
"$devmode" validate "$work/v1.bin" "$work/v2.bin"
[ "$(hex "$work/v1.bin" $((220 + 1970)) 2)" = 0200 ] || fail "Thickness 9 not repaired"
cmp -s "$work/v1.bin" "$work/v2.bin" || fail "second repair changed bytes"

# Merge: a 212-byte caller is refused, the caller file is never written.
"$devmode" defaults --country 49 "$work/t.bin"
head -c 212 "$work/t.bin" > "$work/c212.bin"
printf '\324\000\000\000' | dd of="$work/c212.bin" bs=1 seek=68 conv=notrunc 2>/dev/null
cp "$work/c212.bin" "$work/c212.orig"
[ "$("$devmode" merge --country 49 "$work/t.bin" "$work/c212.bin" "$work/m.bin")" = FALSE ] || fail "212 merged"
cmp -s "$work/c212.bin" "$work/c212.orig" || fail "caller written"
[ "$("$devmode" merge "$work/t.bin" "$work/t.bin" "$work/m.bin")" = FALSE ] || fail "nameless caller merged"
"$devmode" defaults --country 49 --name "KRM Test" "$work/named.bin" 2>/dev/null
[ "$("$devmode" merge "$work/t.bin" "$work/named.bin" "$work/m.bin")" = TRUE ] || fail "own record refused"
if "$devmode" validate "$work/c212.bin" "$work/x.bin" 2>/dev/null; then fail "short record accepted"; fi

# The field table, line for line.
"$devmode" fields > "$work/fields.txt"
[ "$(wc -l < "$work/fields.txt")" = 79 ] || fail "field count"
[ "$(grep -c '^[0-9]*,[A-Za-z]' "$work/fields.txt")" = 70 ] || fail "named slots"
grep -qx '17,BookletPrintOnCover,2,324' "$work/fields.txt" || fail "slot 17"
grep -qx '27,BookletPrintOnCover,2,328' "$work/fields.txt" || fail "slot 27"
for empty in 35 36 37 38 39 43 44 46 53; do grep -qx "$empty,,0,0" "$work/fields.txt" || fail "slot $empty"; done
"$devmode" dump "$work/t.bin" | grep -qx 'MacAddress = "020000000001"' || fail "dump MacAddress"
echo "devmode CLI ok"
