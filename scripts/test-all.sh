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

# Short libFuzzer runs (clang) of the parsers named here; new inputs go to a scratch folder, the
# committed seed corpora are only read.
cmake -S "$here" -B "$here/build-fuzz" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1 -DSANITIZE=address,undefined -DFUZZ=ON
fuzz_runs=("fuzz_pmdump pmdump 60" "driver_intake_fuzz driver_intake 20" "driver_escapes_fuzz driver_escapes 20"
           "resource_pack_fuzz resource_pack 60" "resource_script_fuzz resource_script 60" "rtf_reader_fuzz rtf_reader 60"
           "imgwriter_bmp_fuzz imgwriter_bmp 60" "imgwriter_jpeg_frame_fuzz imgwriter_jpeg_frame 60")
targets=()
for run in "${fuzz_runs[@]}"; do read -r target _ _ <<<"$run"; targets+=("$target"); done
cmake --build "$here/build-fuzz" -j "$jobs" --target "${targets[@]}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for run in "${fuzz_runs[@]}"; do
    read -r target folder seconds <<<"$run"
    mkdir -p "$scratch/$target"
    echo "fuzzing $target for $seconds s"
    "$here/build-fuzz/bin/$target" "$scratch/$target" "$here/fuzz/$folder/corpus" -max_total_time="$seconds" \
        -rss_limit_mb=2048 -print_final_stats=1 2>"$scratch/$target.log" || { tail -50 "$scratch/$target.log"; exit 1; }
    grep -E '^(stat::number_of_executed_units|Done)' "$scratch/$target.log" || true
done
