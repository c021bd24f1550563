#!/usr/bin/env bash
# Runs every fuzz target of a clang tree built with -DFUZZ=ON side by side, one per core, within one
# wall-clock budget.
#
#   scripts/fuzz-all.sh BUILD_DIR
#
# FUZZ_SECONDS (default 240) is the budget for all targets together: the targets run in rounds of
# FUZZ_JOBS (default: the cores this process may use) and each gets an equal share of the budget. A share
# under 10 s still keeps the phase within the budget: the run says so and names the budget that gives
# every target 10 s. New inputs go to a scratch folder; the committed seed corpora are only read. Every run
# reports its executions; a finding fails the run with the input printed (base64) and kept under
# BUILD_DIR/fuzz-findings.
# A longer local campaign: FUZZ_SECONDS=3600 scripts/fuzz-all.sh build-asan
set -euo pipefail
build=$(cd "${1:?usage: fuzz-all.sh BUILD_DIR}" && pwd)
list="$build/fuzz_targets.tsv"
[ -f "$list" ] || { echo "fuzz-all: $list is missing (configure the tree with -DFUZZ=ON)" >&2; exit 2; }
budget=${FUZZ_SECONDS:-240}
slots=${FUZZ_JOBS:-$(nproc)}

mapfile -t runs < "$list"
count=${#runs[@]}
[ "$count" -gt 0 ] || { echo "fuzz-all: no fuzz targets in $list" >&2; exit 2; }
rounds=$(( (count + slots - 1) / slots ))
seconds=$(( budget / rounds ))
(( seconds >= 1 )) || seconds=1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
echo "fuzzing $count targets, $slots at a time, $seconds s each (budget $budget s)"
(( seconds >= 10 )) ||
    echo "fuzz: under 10 s a target on $slots cores; FUZZ_SECONDS=$(( rounds * 10 )) gives each target 10 s"

# One target: its own scratch corpus, findings written beside it; the outcome goes to <target>.result.
fuzz_one() {
    local target=$1 program=$2 corpus=$3
    local dir="$scratch/$target"
    mkdir -p "$dir/corpus"
    local status=0
    "$program" "$dir/corpus" "$corpus" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$dir/" >"$dir/log" 2>&1 || status=$?
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
    echo "$status ${runs:-0}" >"$dir/result"
}

for run in "${runs[@]}"; do
    IFS=$'\t' read -r target program corpus <<<"$run"
    while (( $(jobs -rp | wc -l) >= slots )); do wait -n || true; done
    fuzz_one "$target" "$program" "$corpus" &
done
wait

failed=0
total_runs=0
for run in "${runs[@]}"; do
    IFS=$'\t' read -r target _ _ <<<"$run"
    dir="$scratch/$target"
    read -r status executions <"$dir/result"
    total_runs=$(( total_runs + executions ))
    if [ "$status" -eq 0 ]; then
        printf 'fuzz %-28s %10d executions\n' "$target" "$executions"
        continue
    fi
    failed=1
    printf 'fuzz %-28s FAILED (exit %d) after %d executions\n' "$target" "$status" "$executions"
    tail -40 "$dir/log"
    for finding in "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-* "$dir"/slow-unit-*; do
        [ -f "$finding" ] || continue
        keep="$build/fuzz-findings/$target"
        mkdir -p "$keep" && cp "$finding" "$keep/"
        echo "input $(basename "$finding") (kept in $keep), base64:"
        base64 -w0 "$finding" | head -c 4096; echo
    done
done
echo "fuzz: $count targets, $total_runs executions"
exit "$failed"
