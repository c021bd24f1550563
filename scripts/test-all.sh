#!/usr/bin/env bash
# Builds the AddressSanitizer+UBSan tree and runs every test (fuzz seed corpora replayed as tests),
# then the thread-sanitizer tree for the platform tests and every test that runs threads.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
# Paths relative to the checkout let ccache share objects between clones.
export CCACHE_BASEDIR="$here"
"$here/scripts/install-packages.sh"

# -O1 keeps the sanitizer tree fast enough for the coders and image tests while keeping asserts on.
cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1 -DSANITIZE=address,undefined
cmake --build "$here/build-asan" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$here/build-asan" && ctest --output-on-failure -j "$jobs")

cmake -S "$here" -B "$here/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1 -DSANITIZE=thread
cmake --build "$here/build-tsan" -j "$jobs" --target tsan_tests
(cd "$here/build-tsan" && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j "$jobs" -L 'platform|threads')
