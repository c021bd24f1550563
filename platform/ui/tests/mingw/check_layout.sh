#!/bin/sh
# Writes a layout header with a generator and has the Windows cross-compiler check a source against
# it (compile only); exit 77 (skipped) without the cross-compiler.
# Usage: check_layout.sh GENERATOR COMPILER SOURCE OUTDIR HEADER
set -eu
generator=$1 compiler=$2 source=$3 outdir=$4 header=$5
if [ -z "$compiler" ] || ! command -v "$compiler" >/dev/null 2>&1; then
    echo "x86_64-w64-mingw32-gcc not installed: layout check skipped"
    exit 77
fi
mkdir -p "$outdir"
"$generator" > "$outdir/$header"
exec "$compiler" -fsyntax-only -std=c11 -Wall -I "$outdir" "$source"
