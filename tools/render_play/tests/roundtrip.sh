#!/usr/bin/env bash
# A job played through the renderer decodes record by record; a changed byte is found.
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PRINTSUITE_ROOT=$work/root
"$bin/winroot" init >/dev/null
"$bin/render_play" --pages 3 -o "$work/job.prn" >/dev/null
"$bin/prndecode" --check "$work/job.prn"
dump=$("$bin/prndecode" --dump "$work/job.prn")
order=$(echo "$dump" | awk '/PJL/ {print "P"} /record/ {print $3}' | uniq | tr '\n' ' ')
expected="P 17 21 28 18 19 12 26 29 24 18 19 12 26 29 24 18 19 12 26 29 24 23 P "
[ "$order" = "$expected" ] || { echo "record order: $order"; exit 1; }
[ "$(echo "$dump" | grep -c ' PJL ')" = 8 ] || { echo "expected 6 header and 2 trailer PJL lines"; exit 1; }
# One record byte changed: --check fails and names an offset.
cp "$work/job.prn" "$work/bad.prn"
printf '\x55' | dd of="$work/bad.prn" bs=1 seek=200 conv=notrunc status=none
if out=$("$bin/prndecode" --check "$work/bad.prn" 2>&1); then echo "changed byte not found"; exit 1; fi
echo "$out" | grep -q "fault at byte offset" || { echo "$out"; exit 1; }

# A monochrome page decodes to a picture: its JBIG1 planes go through jbigkit.
"$bin/render_play" --pages 1 --mono -o "$work/mono.prn" >/dev/null
"$bin/prndecode" --png "$work/png" "$work/mono.prn" >/dev/null
[ -s "$work/png/page-001.png" ] || { echo "no page picture"; exit 1; }
echo "pictures ok"
# The three band codings decode to the same pages.
for mode in 0 1 2; do
  printf '[RENDER_DEBUG]\nCompressMode=%s\n' "$mode" > "$work/cfg$mode.ini"
  "$bin/render_play" --pages 1 --mono --config "$work/cfg$mode.ini" -o "$work/mode$mode.prn" >/dev/null
  "$bin/prndecode" --compress-mode "$mode" --png "$work/png$mode" "$work/mode$mode.prn" >/dev/null
done
for page in 1; do
  for mode in 1 2; do
    cmp -s "$work/png0/page-00$page.png" "$work/png$mode/page-00$page.png" || { echo "mode $mode page $page differs"; exit 1; }
  done
done
echo "codings agree"
