#!/bin/sh
# uictl against outside tools: Python's UTF-8 decoder and isutf8 (moreutils), xmllint (libxml2-utils).
# Usage: uictl_outside_tools.sh UICTL DATA_DIR
set -eu
uictl=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# ---- The cases the check must answer exactly.
got=$("$uictl" utf8 C3A9 6162636465C3 EDA080 F4908080 C080 "")
expected="0 0
5 1 After a first byte between C2 and DF, expecting a 2nd byte.
0 2 After a first byte of ED, expecting 2nd byte between 80 and 9F.
0 2 After a first byte of F4, expecting 2nd byte between 80 and 8F.
0 1 Expecting bytes in the following ranges: 00..7F C2..F4.
0 0"
[ "$got" = "$expected" ] || fail "utf8 cases: got
$got"

# ---- Every truncation of valid 2-, 3- and 4-byte forms after a prefix: a non-zero result is the
# offset Python reports, and valid or not agrees with isutf8. One Python run lists the cases (each
# run of the interpreter costs a second) and writes each case's bytes for isutf8.
python3 - "$work" > "$work/cases" <<'PY'
import sys
work = sys.argv[1]
forms = ["C3A9", "DFBF", "E0A080", "E282AC", "ED9FBF", "EFBFBD", "F0908080", "F09F9880", "F4808080", "F48FBFBF"]
n = 0
for form in forms:
    for prefix in ["", "41"]:
        for k in range(1, len(form) // 2 + 1):
            hexs = prefix + form[: 2 * k]
            b = bytes.fromhex(hexs)
            open(f"{work}/case{n}", "wb").write(b)
            try:
                b.decode("utf-8")
                offset = -1
            except UnicodeDecodeError as e:
                offset = e.start
            print(n, hexs, offset)
            n += 1
PY
while read -r n hex pyoffset; do
    line=$("$uictl" utf8 "$hex")
    result=${line%% *}
    position=$(echo "$line" | cut -d' ' -f2)
    if isutf8 -q "$work/case$n"; then valid=1; else valid=0; fi
    if [ "$position" = 0 ]; then ours=1; else ours=0; fi
    [ "$ours" = "$valid" ] || fail "$hex: uictl says '$line', isutf8 says valid=$valid"
    [ "$result" = 0 ] || [ "$result" = "$pyoffset" ] || fail "$hex: uictl offset $result, python $pyoffset"
    [ "$valid" = 1 ] || [ "$result" = "$pyoffset" ] || [ "$pyoffset" = 0 ] || fail "$hex: python offset $pyoffset, uictl $result"
done < "$work/cases"
[ "$(wc -l < "$work/cases")" -gt 50 ] || fail "too few cases"

# ---- The heading text is what xmllint reads at the same path.
ours=$("$uictl" heading "$data/SetupCFG.xml")
theirs=$(xmllint --xpath 'string(/SERTUP_INFO/Headingline/Content)' "$data/SetupCFG.xml")
[ "$ours" = "$theirs" ] || fail "heading: uictl '$ours', xmllint '$theirs'"
echo "uictl outside-tool checks passed"
