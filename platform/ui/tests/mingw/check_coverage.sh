#!/bin/sh
# Every integer constant of the window system's headers is in the list the cross-compiler compares,
# unless the platform's headers lack it (named here with the reason), so a new one is not left out.
# Usage: check_coverage.sh HEADER_FOLDER CONSTANTS_LIST
set -eu
headers=$1 list=$2
# GWL_WNDPROC, GWL_USERDATA, GCL_HCURSOR: 32-bit names, absent from 64-bit builds of the headers.
# ID_APPLY_NOW: the property sheet's Apply button id, from the class library's resource header.
# CP_UNICODE: the rich edit's UTF-16 code page, not in every edition of its header.
not_in_platform=" GWL_WNDPROC GWL_USERDATA GCL_HCURSOR ID_APPLY_NOW CP_UNICODE "
missing=""
for name in $(grep -ho "inline constexpr [A-Za-z_]* [A-Z_][A-Z0-9_]*\b" "$headers"/*.h | awk '{print $4}' | sort -u); do
    case "$not_in_platform" in *" $name "*) continue ;; esac
    grep -Eq "VALUE(16)?\($name\)" "$list" || missing="$missing $name"
done
if [ -n "$missing" ]; then
    echo "not compared with the platform's headers:$missing"
    exit 1
fi
