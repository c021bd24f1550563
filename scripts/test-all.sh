#!/usr/bin/env bash
# The whole test suite, as CI runs it (.ci/run):
#  1. the AddressSanitizer+UBSan tree, built by clang with the fuzzers' coverage instrumentation: every
#     test, the fuzz seed corpora replayed as tests (each target's replay program);
#  2. the ThreadSanitizer tree: the platform tests and every test that runs threads;
#  3. from the first tree's libFuzzer programs, every fuzz target under fuzz/, side by side, within
#     FUZZ_SECONDS in all (scripts/fuzz-all.sh).
# It ends with one line per phase and the total, in seconds.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
# The tests wait on clocks, pipes and their peers for about a third of their time, so half as many again
# as the cores keep the cores busy.
test_jobs=$(( jobs + (jobs + 1) / 2 ))

# One compiler cache for both trees and for clones in other folders: paths are hashed relative to
# the checkout, and the build folder's own path is left out of the hash. The depend mode takes the
# headers from the compiler's own dependency file, so a miss costs no extra preprocessor run.
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=true
export CCACHE_DEPEND=true
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-25G}

phase_lines=()
run_started=$SECONDS
current="" current_started=0
# phase NAME COMMAND...: runs the command and keeps "NAME  S s" for the summary.
phase() {
    current=$1 current_started=$SECONDS
    shift
    "$@"
    phase_lines+=("$(printf '%-12s %6d s' "$current" $((SECONDS - current_started)))")
    current=""
}
summary() {
    local status=$?
    [ -z "$current" ] || phase_lines+=("$(printf '%-12s %6d s (failed)' "$current" $((SECONDS - current_started)))")
    echo "== phases"
    local line
    for line in "${phase_lines[@]}"; do echo "$line"; done
    printf '%-12s %6d s\n' total $((SECONDS - run_started))
}
trap summary EXIT

phase packages "$here/scripts/install-packages.sh"

# The sanitizer trees: -Og keeps the coders and image tests fast with asserts on, and compiles the
# instrumented code about three times faster than -O1, whose inlining multiplies the sanitizer checks
# before it removes them; line tables alone (-g1) are all a sanitizer report needs, and keep objects
# and links small.
tree_flags=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS=-Og -DCMAKE_CXX_FLAGS=-Og
            -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)

# One clang tree serves the tests and the fuzzers: every library carries libFuzzer's coverage
# instrumentation, which the tests do not notice, and each fuzz target is linked both as a libFuzzer
# program and as a replay of its seeds, so the fuzzers need no tree of their own.
asan_build() {
    cmake -S "$here" -B "$here/build-asan" "${tree_flags[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DSANITIZE=address,undefined -DFUZZ=ON
    cmake --build "$here/build-asan" -j "$jobs"
}
asan_tests() {
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir "$here/build-asan" --output-on-failure -j "$test_jobs"
}
tsan_build() {
    cmake -S "$here" -B "$here/build-tsan" "${tree_flags[@]}" -DSANITIZE=thread
    cmake --build "$here/build-tsan" -j "$jobs" --target tsan_tests
}
tsan_tests() {
    TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$here/build-tsan" --output-on-failure -j "$test_jobs" -L 'platform|threads'
}

phase "asan build" asan_build
phase "asan tests" asan_tests
phase "tsan build" tsan_build
phase "tsan tests" tsan_tests
phase fuzz "$here/scripts/fuzz-all.sh" "$here/build-asan"
