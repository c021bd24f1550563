# Shared by the namespace tests of setup's searches, sourced after `set -euo pipefail`: a work
# directory removed at exit with a sandbox root in it, one helper process at a time (stopped by its
# pid), the start of a Python peer that says it is ready by making a file, and the ok/FAIL lines.
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
helper=""
# stop_helper: the running helper, if any, stopped and waited for.
stop_helper() {
    if [ -n "$helper" ]; then kill -- "$helper" 2>/dev/null || true; wait "$helper" 2>/dev/null || true; helper=""; fi
}
trap 'stop_helper; rm -rf "$work"' EXIT
export PRINTSUITE_ROOT="$work/root"
mkdir -p "$PRINTSUITE_ROOT"

# start_peer NAME SCRIPT ARGS...: stops the last helper, then runs the peer SCRIPT with ARGS as the
# helper until it makes $work/ready (pass that path among ARGS where the script takes it).
start_peer() {
    local name=$1 script=$2
    shift 2
    stop_helper
    rm -f "$work/ready"
    python3 "$here/$script" "$@" &
    helper=$!
    for _ in $(seq 50); do [ -f "$work/ready" ] && return 0; sleep 0.1; done
    echo "the $name peer did not start" >&2; exit 1
}

failures=0
# expect LABEL EXPECTED GOT: one ok or FAIL line; a failure is counted in $failures.
expect() {
    local label=$1 expected=$2 got=$3
    if [ "$got" = "$expected" ]; then echo "ok   $label"; else
        echo "FAIL $label"; echo "  expected: $expected"; echo "  got:      $got"; failures=$((failures + 1)); fi
}
