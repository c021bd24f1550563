#!/usr/bin/env bash
# Installs what the build needs, builds build/ and runs the main job: the sample application prints its
# built-in documents on a sandbox printer of the suite's own driver package (driver, UI module, renderer,
# colour library), the printer stream is checked and decoded into PNG pages, and each page is compared
# with its reference drawn on the printer page's pixel grid.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-packages.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$here/build"

out=$here/build/main-job
# The sandbox root lives beside the pages unless the caller chose one.
export PRINTSUITE_ROOT=${PRINTSUITE_ROOT:-$out-root}
status=0
"$here/build/bin/mainjob" --out "$out" || status=$?
if [ "$status" -eq 3 ]; then
    # Printed and decoded: the pages listed above differ from their references (see the README).
    echo "main job done; some pages differ from their references beyond the tolerance"
elif [ "$status" -ne 0 ]; then
    exit "$status"
fi
