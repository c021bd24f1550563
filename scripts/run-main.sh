#!/usr/bin/env bash
# Installs what the build needs, builds build/ and runs the main job on built-in sample data:
# the sample application prints its documents through the spooler to a recording driver, draws the
# same pages as PNGs, and a sample job goes through the renderer into a printer stream that is
# checked and drawn back as PNG pages.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-packages.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$here/build"

bin=$here/build/bin
lib=$here/build/lib
out=$here/build/main-job
rm -rf "$out"
mkdir -p "$out"
export PRINTSUITE_ROOT=$out/root
"$bin/winroot" init >/dev/null

# 1. The sample documents printed through a queue of the recording driver package.
"$bin/spoolctl" add-driver Recorder "$lib/RECdrv.dll.so" "$lib/RECui.dll.so" >/dev/null
"$bin/spoolctl" add-printer REC Recorder FILE: >/dev/null
"$bin/printsample" --printer REC --doc all --output 'C:\sample-document.prn'
cp "$PRINTSUITE_ROOT/c/sample-document.prn" "$out/sample-document.prn"

# 2. The same pages drawn on memory device contexts.
"$bin/printsample" --doc all --png "$out/sample-pages" --dpi 150 >/dev/null

# 3. A three-page job through the renderer: the printer stream, checked and drawn back.
"$bin/render_play" --pages 3 --doc-name "Sample job" -o "$out/sample-job.prn"
"$bin/prndecode" --check "$out/sample-job.prn"
"$bin/prndecode" --png "$out/sample-job-pages" "$out/sample-job.prn" >/dev/null

echo
echo "Files written:"
find "$out" -maxdepth 2 -type f \( -name '*.prn' -o -name '*.png' \) | sort | sed "s|^$here/||"
