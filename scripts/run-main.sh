#!/usr/bin/env bash
# Installs what the build needs, builds build/ and runs the main job on built-in sample data.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-packages.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$here/build"
export PRINTSUITE_ROOT=${PRINTSUITE_ROOT:-$here/build/root}
"$here/build/bin/winroot" init
"$here/build/bin/winroot" demo
