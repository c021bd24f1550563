# Shared by the page tests: a sandbox queue of the driver with the id-echo pack chosen, records from
# `devmode defaults` with fields patched, and sheets driven by scripts through spoolctl docprops.
# Sourced with the tools as $1..$6: spoolctl devmode DriverUi winroot recdrv cfgdump.
set -eu
spoolctl=$1 devmode=$2 driverui=$3 winroot=$4 recdrv=$5 cfgdump=$6
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export PRINTSUITE_ROOT="$root/root" PRINTSUITE_DEBUG_OUT="$root/debug.txt"
# A manual clock: a tooltip's delay passes at once instead of being waited out.
export PRINTSUITE_CLOCK="virtual:2026-12-17T12:00:00Z,manual"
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
            orientation=*) put 2 76 "$out" "${f#*=}" ;;
            paper=*) put 2 78 "$out" "${f#*=}" ;;
            copies=*) put 2 86 "$out" "${f#*=}" ;;
            duplex=*) put 2 94 "$out" "${f#*=}" ;;
            color=*) put 2 92 "$out" "${f#*=}" ;;
            media=*) put 4 196 "$out" "${f#*=}" ;;
            qr=*) put 2 5410 "$out" "${f#*=}" ;;   # the trace mark switch, which has no field name
            @@*=*) o=${f#@@}; put 4 $((220 + ${o%%=*})) "$out" "${f#*=}" ;;   # 4 bytes at a private offset
            @*=*) o=${f#@}; put 2 $((220 + ${o%%=*})) "$out" "${f#*=}" ;;     # 2 bytes at a private offset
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

# committed NAME VALUE WHAT: the private field of the committed record holds VALUE.
committed() {
    "$devmode" dump "$root/out.bin" | grep -qx "$1 = $2" || fail "$3: $("$devmode" dump "$root/out.bin" | grep "^$1 =")"
}
# public OFFSET BYTES VALUE WHAT: a public field of the committed record.
public() {
    [ "$(get "$2" "$1" "$root/out.bin")" = "$3" ] || fail "$4: $(get "$2" "$1" "$root/out.bin") at $1"
}
# picture_id PNG: the resource id a generated picture carries in its cells, read with ImageMagick from
# a drawing; empty when the drawing holds no generated picture (no outline, or no grey fill inside it).
picture_id() {
    convert "$1" txt:- | awk -F'[,: ()]+' '
        /^#/ { next }
        !found && $3 == 0 { ox = $1 - 4; oy = $2 - 4; found = 1 }   # the outline'"'"'s top-left corner
        { grey[$1 "," $2] = $3 }
        END {
            if (!found || grey[(ox + 6) "," (oy + 5)] != 160) exit
            id = 0
            for (i = 0; i < 16; i++) id = id * 2 + (grey[(ox + 9 + 4 * i) "," (oy + 9)] == 0)
            print id
        }'
}
