#!/bin/sh
# Generates our layout header and has the Windows cross-compiler check it; exit 77 (skipped) without one.
set -eu
generator=$1 compiler=$2 source=$3 outdir=$4
if [ -z "$compiler" ] || ! command -v "$compiler" >/dev/null 2>&1; then
    echo "x86_64-w64-mingw32-gcc not installed: layout check skipped"
    exit 77
fi
mkdir -p "$outdir"
"$generator" > "$outdir/devmode_layout.h"
exec "$compiler" -fsyntax-only -std=c11 -Wall -I "$outdir" "$source"
