#!/bin/sh
# Writes the module definition from which llvm-dlltool makes kq035.lib, the import library of MSVC
# hosts: each export of kq035.def under its GBK name, and the routine's C name as MSVC decorates a
# __stdcall function (kq_score@28) as an alias of it.
#
# Usage: boundary/msvc_import_def.sh KQ035_DEF OUTPUT
set -eu
{
  echo 'LIBRARY kq035.dll'
  echo 'EXPORTS'
  LC_ALL=C sed -nE 's/^ *("[^"]+")=([A-Za-z_]+@[0-9]+) @[0-9]+.*$/    \1\n    \2 == \1/p' "$1"
} >"$2.tmp"
[ "$(grep -c ' == ' "$2.tmp")" = 6 ] || { echo "msvc_import_def: expected six exports in $1" >&2; exit 1; }
mv "$2.tmp" "$2"
