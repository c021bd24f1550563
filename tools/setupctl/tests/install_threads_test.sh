#!/usr/bin/env bash
# setupctl install with its threads in one process: the engine thread, the new-hardware wizard closer
# and the main thread printing the codes (or running the page's message loop with --page), on the
# printer package and on the multi-function package whose closer finds two wizard windows of another
# process. Run in the thread-sanitizer tree, a race ends the tool with an error.
# Arguments: setupctl winmsg
set -euo pipefail
setupctl=$1 winmsg=$2
work=$(mktemp -d)
wizards=()
cleanup() {
    local pid
    for pid in "${wizards[@]}"; do kill -- "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
expect() {
    local label=$1 expected=$2 got=$3
    if [ "$got" = "$expected" ]; then echo "ok   $label"; else
        echo "FAIL $label"; echo "  expected: $expected"; echo "  got:      $got"; failures=$((failures + 1)); fi
}
wizard() {
    "$winmsg" serve Wizard "Found New Hardware Wizard" > "$work/$1.out" 2>&1 &
    wizards+=($!)
    for _ in $(seq 200); do grep -q serving "$work/$1.out" 2>/dev/null && return 0; sleep 0.05; done
    echo "winmsg did not start" >&2; exit 1
}
codes="1539 11 1539 1 5 1539 1 10 1539 1 15 1539 1 25 1539 1 40 1539 12 1539 13 1539 2 "

# fresh KIND NAME: a fresh root with the package.
fresh() {
    export PRINTSUITE_ROOT="$work/$2"
    mkdir -p "$PRINTSUITE_ROOT"
    "$setupctl" package --kind "$1" 'D:\pkg' > /dev/null
}
# install KIND MODEL QUEUE [--page]: the network install.
install() {
    local kind=$1 model=$2 queue=$3 mode=${4:-}
    local got status=0
    got=$("$setupctl" install $mode --method 2 --model "$model" --target "$queue,127.0.0.1,,$model" 2> "$work/err.txt" | tr '\n' ' ') || status=$?
    expect "$kind $mode: exit status" "0" "$status"
    expect "$kind $mode: codes" "$codes" "$got"
    if [ "$status" != 0 ]; then cat "$work/err.txt"; fi
}

# The notify form on the printer package (no wizard window to close), and the page on the
# multi-function package (two windows).
fresh printer notify
install printer "VEXO KRM7300ADN" "Net Q"
fresh mf page
wizard a
wizard b
install mf "VEXO KRM7300DW" Lab --page
expect "both wizard windows closed" "1 1" "$(grep -c 'msg=16 ' "$work/a.out" || true) $(grep -c 'msg=16 ' "$work/b.out" || true)"
exit $((failures > 0))
