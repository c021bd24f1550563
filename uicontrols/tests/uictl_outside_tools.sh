#!/bin/sh
# uictl against outside tools: Python's UTF-8 decoder and isutf8 (moreutils), xmllint (libxml2-utils),
# ImageMagick and giflib-tools.
# Usage: uictl_outside_tools.sh UICTL DATA_DIR
set -eu
uictl=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# ---- The cases the check must answer exactly.
got=$("$uictl" utf8 C3A9 6162636465C3 EDA080 F4908080 C080 "")
expected="0 0
5 1 After a first byte between C2 and DF, expecting a 2nd byte.
0 2 After a first byte of ED, expecting 2nd byte between 80 and 9F.
0 2 After a first byte of F4, expecting 2nd byte between 80 and 8F.
0 1 Expecting bytes in the following ranges: 00..7F C2..F4.
0 0"
[ "$got" = "$expected" ] || fail "utf8 cases: got
$got"

# ---- Every truncation of valid 2-, 3- and 4-byte forms after a prefix: a non-zero result is the
# offset Python reports, and valid or not agrees with isutf8. One Python run lists the cases (each
# run of the interpreter costs a second) and writes each case's bytes for isutf8.
python3 - "$work" > "$work/cases" <<'PY'
import sys
work = sys.argv[1]
forms = ["C3A9", "DFBF", "E0A080", "E282AC", "ED9FBF", "EFBFBD", "F0908080", "F09F9880", "F4808080", "F48FBFBF"]
n = 0
for form in forms:
    for prefix in ["", "41"]:
        for k in range(1, len(form) // 2 + 1):
            hexs = prefix + form[: 2 * k]
            b = bytes.fromhex(hexs)
            open(f"{work}/case{n}", "wb").write(b)
            try:
                b.decode("utf-8")
                offset = -1
            except UnicodeDecodeError as e:
                offset = e.start
            print(n, hexs, offset)
            n += 1
PY
# One uictl run answers every case, a line each, in order.
"$uictl" utf8 $(cut -d' ' -f2 "$work/cases") > "$work/answers"
paste -d' ' "$work/cases" "$work/answers" | while read -r n hex pyoffset result position rest; do
    line="$result $position $rest"
    if isutf8 -q "$work/case$n"; then valid=1; else valid=0; fi
    if [ "$position" = 0 ]; then ours=1; else ours=0; fi
    [ "$ours" = "$valid" ] || fail "$hex: uictl says '$line', isutf8 says valid=$valid"
    [ "$result" = 0 ] || [ "$result" = "$pyoffset" ] || fail "$hex: uictl offset $result, python $pyoffset"
    [ "$valid" = 1 ] || [ "$result" = "$pyoffset" ] || [ "$pyoffset" = 0 ] || fail "$hex: python offset $pyoffset, uictl $result"
done
[ "$(wc -l < "$work/cases")" -gt 50 ] || fail "too few cases"

# ---- The heading text is what xmllint reads at the same path.
ours=$("$uictl" heading "$data/SetupCFG.xml")
theirs=$(xmllint --xpath 'string(/SERTUP_INFO/Headingline/Content)' "$data/SetupCFG.xml")
[ "$ours" = "$theirs" ] || fail "heading: uictl '$ours', xmllint '$theirs'"
# ---- GIFs made by ImageMagick: three frames of different sizes and places with local colour tables
# and disposals none, previous and background; a comment between a control extension and its image;
# a single image without a control extension.
cd "$work"
convert -dispose none -delay 7 -size 40x30 xc:'rgb(10,200,10)' \
    -dispose previous -delay 3 \( -size 12x9 xc:blue -fill white -draw 'point 1,1' -repage 40x30+5+6 \) \
    -dispose background -delay 25 \( -size 6x6 xc:yellow -fill black -draw 'point 2,2' -repage 40x30+20+15 \) anim.gif
convert -delay 4 -size 8x8 xc:red -delay 0 -size 8x8 xc:blue -set comment 'between control and image' comment.gif
# ImageMagick gives every image a control extension: the single image's is cut out (its 8 bytes).
convert -size 9x7 xc:orange +set comment with-control.gif
python3 - <<'PY'
d = open("with-control.gif", "rb").read()
at = d.find(b"\x21\xf9\x04")
open("single.gif", "wb").write(d[:at] + d[at + 8:])
PY
giftext anim.gif | grep -q "Image Has Color Map" || fail "anim.gif has no local colour table"
giftext comment.gif | grep -q "GIF89 comment" || fail "comment.gif has no comment"
! giftext single.gif | grep -q "graphics control" || fail "single.gif still has a control extension"

# identify's disposal names as the GIF's numbers.
disposalNumber() { case $1 in Undefined) echo 0;; None) echo 1;; Background) echo 2;; Previous) echo 3;; *) echo "$1";; esac; }

for g in anim.gif comment.gif; do
    rm -rf split
    "$uictl" gif "$g" --split split > listing || fail "uictl gif $g"
    count=$(identify "$g" | wc -l)
    head -1 listing | grep -q "^frames $count size " || fail "$g: $(head -1 listing), identify counts $count"
    i=0
    identify -format '%T %D %X %Y %w %h\n' "$g" | while read -r delay disposal x y w h; do
        expected="$i delay $delay disposal $(disposalNumber "$disposal") at ${x#+},${y#+} size ${w}x$h"
        got=$(sed -n "$((i + 2))p" listing)
        [ "$got" = "$expected" ] || fail "$g frame $i: uictl '$got', identify '$expected'"
        giftext "split/frame-$i.gif" > /dev/null || fail "$g frame $i: giftext refuses the split frame"
        [ "$(convert "$g[$i]" rgba:- | md5sum)" = "$(convert "split/frame-$i.gif" rgba:- | md5sum)" ] ||
            fail "$g frame $i: the split frame decodes to other pixels"
        i=$((i + 1))
    done
done
giftext comment.gif > /dev/null
"$uictl" gif single.gif --play 1 --out still > listing
[ "$(cat listing)" = "frames 1 size 9x7 background #f0f0f0 fill #f0f0f0
0 still" ] || fail "single.gif: $(cat listing)"
ae=$(compare -metric AE still/canvas-0.png single.gif null: 2>&1) || true
[ "$ae" = 0 ] || fail "single.gif: $ae pixels differ from convert's decoding"

# ---- The animation on the virtual clock: each canvas equals ImageMagick's coalesced frame on the
# background colour; after the last frame the canvas starts again from the background.
rm -rf play co
mkdir co
"$uictl" gif anim.gif --play 4 --out play | grep " frame " > played
[ "$(cat played)" = "0 frame 0 wait 70
1 frame 1 wait 100
2 frame 2 wait 250
3 frame 0 wait 70" ] || fail "played: $(cat played)"
convert anim.gif -coalesce -background '#f0f0f0' -alpha remove -alpha off co/c-%d.png
for k in 0 1 2 3; do
    ae=$(compare -metric AE "play/canvas-$k.png" "co/c-$((k % 3)).png" null: 2>&1) || true
    [ "$ae" = 0 ] || fail "canvas $k differs from the coalesced frame in $ae pixels"
done

# ---- Still pictures through memory: a BMP exactly, a JPEG within libjpeg's rounding.
convert -size 13x9 gradient:red-blue -type truecolor still.bmp
convert -size 13x9 gradient:yellow-navy -quality 90 still.jpg
for f in still.bmp still.jpg; do
    rm -rf play
    "$uictl" gif "$f" --play 1 --out play | head -1 | grep -q "^frames 1 size 13x9 " || fail "$f: not a 13x9 still picture"
    fuzz=0; [ "$f" = still.jpg ] && fuzz=2%
    ae=$(compare -metric AE -fuzz $fuzz play/canvas-0.png "$f" null: 2>&1) || true
    [ "$ae" = 0 ] || fail "$f: $ae pixels differ from convert's decoding"
done

# ---- A PNG through the GDI+ holder and a kind-0 image button: its size as identify reads it, and
# disabled, each channel lightened to round(255 × (v / 255)^0.4).
convert -size 37x21 gradient:'rgb(200,100,50)'-'rgb(20,60,220)' -depth 8 -define png:color-type=2 p37.png
[ "$("$uictl" png p37.png --out p.png)" = "$(identify -format '%w %h' p37.png)" ] || fail "png size"
"$uictl" png p37.png --disabled --out pd.png > /dev/null
convert p.png -depth 8 rgb:p.rgb
convert pd.png -depth 8 rgb:pd.rgb
convert p37.png -depth 8 rgb:src.rgb
python3 - src.rgb p.rgb pd.rgb <<'PY' || fail "the button's pixels"
import sys
src, enabled, disabled = (open(p, "rb").read() for p in sys.argv[1:])
assert enabled == src, "the enabled button differs from the picture"
want = bytes(round(255 * (v / 255) ** 0.4) for v in src)
bad = [i for i in range(len(src)) if disabled[i] != want[i]]
assert not bad, f"{len(bad)} channels differ, first at {bad[0]}: {disabled[bad[0]]} for {want[bad[0]]}"
PY
# ---- The gallery: every snapshot a PNG that ImageMagick reads, and the states differ where they
# should (hover and latched faces, a lightened disabled picture, a visited link, the animation's frames).
"$uictl" gallery gallery > written || fail "uictl gallery"
[ "$(wc -l < written)" -ge 20 ] || fail "gallery wrote $(wc -l < written) pictures"
while read -r png; do identify "$png" > /dev/null || fail "gallery: $png is no picture"; done < written
differ() {
    ae=$(compare -metric AE "gallery/$1.png" "gallery/$2.png" null: 2>&1) || true
    [ "$ae" != 0 ] || fail "gallery: $1 and $2 look the same"
}
differ skin-normal skin-hover
differ skin-normal skin-latched
differ skin-normal skin-disabled
differ image-normal image-disabled
differ links links-visited
differ animation-0 animation-1
differ animation-1 animation-2

echo "uictl outside-tool checks passed"
