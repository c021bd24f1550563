#!/usr/bin/env bash
# Times the test command as CI meets it: a fresh clone of this checkout's HEAD in a temporary folder,
# run through .ci/run, with an empty compiler cache (--cold) or the current one (--warm), on N cores
# (--cores N pins it with taskset to the last N of the cores it may use; nproc, and so every -j,
# follows). Prints test-all.sh's phase lines.
#
#   scripts/ci-time.sh [--cold|--warm] [--cores N] [--keep]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cache=warm cores="" keep=""
while [ $# -gt 0 ]; do
    case $1 in
        --cold) cache=cold ;;
        --warm) cache=warm ;;
        --cores) cores=${2:?--cores needs a number}; shift ;;
        --keep) keep=1 ;;
        *) echo "usage: ci-time.sh [--cold|--warm] [--cores N] [--keep]" >&2; exit 2 ;;
    esac
    shift
done

# A warm run stands for a CI runner's next run: a fresh clone in the same workspace folder as the last
# one, so the compile definitions that name the checkout's own files (test data, helper programs) are
# those the cache holds. A cold run takes a new folder.
if [ "$cache" = warm ]; then
    work="${TMPDIR:-/tmp}/ci-time.warm"
    rm -rf "$work" && mkdir -p "$work"
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/ci-time.XXXXXX")
fi
[ -n "$keep" ] || trap 'rm -rf "$work"' EXIT
git clone -q --no-hardlinks "$here" "$work/printsuite"
# Beside the clone, as CI lays it out.
[ -d "$here/../shared" ] && ln -s "$(cd "$here/../shared" && pwd)" "$work/shared"

if [ "$cache" = cold ]; then
    export CCACHE_DIR="$work/ccache"
fi
pin=()
if [ -n "$cores" ]; then
    # The last N of the cores this process may use (it may itself be pinned, to cores 6,7 say).
    allowed=()
    IFS=, read -ra ranges < <(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
    for range in "${ranges[@]}"; do
        for (( c = ${range%-*}; c <= ${range#*-}; c++ )); do allowed+=("$c"); done
    done
    all=${#allowed[@]}
    (( cores <= all )) || { echo "ci-time: only $all cores here" >&2; exit 2; }
    chosen=("${allowed[@]: -cores}")
    pin=(taskset -c "$(IFS=,; echo "${chosen[*]}")")
fi

log="$work/run.log"
echo "ci-time: $(git -C "$here" rev-parse --short HEAD), $cache cache, ${cores:-$(nproc)} cores; log $log"
status=0
# The processor time beside the wall time: on a machine shared with other work, it shows what the
# run itself cost.
TIMEFORMAT='%R s wall, %U s user, %S s system'
{ time (cd "$work/printsuite" && CI=true "${pin[@]}" bash .ci/run </dev/null >"$log" 2>&1); } 2>"$work/time" || status=$?
sed -n '/^== phases$/,$p' "$log"
echo "run: $(cat "$work/time")"
grep -E 'tests passed|tests failed out of' "$log" || true
[ "$status" -eq 0 ] || { echo "ci-time: the run failed (exit $status); the end of its log:"; tail -60 "$log"; }
[ -z "$keep" ] || echo "kept $work"
exit "$status"
