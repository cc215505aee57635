#!/usr/bin/env bash
# Checks the export tables of the cross-built DLLs as a host sees them: each DLL exports exactly
# its GBK names (undecorated, nothing else, ordinals 1.. in ascending byte order of the names),
# each name is the stdcall function with the expected argument bytes, and every DLL imports only
# KERNEL32.dll and msvcrt.dll (no client library, no toolchain runtime), and carries a VERSIONINFO
# resource with the project's version and its own file name.
#
# Usage: tests/windows/check_exports.sh BUILD_DIR   (the cross build's binary folder)
set -euo pipefail
export LC_ALL=C  # names are GBK bytes: compare and split them as bytes
build=${1:?usage: $0 BUILD_DIR}
objdump=i686-w64-mingw32-objdump
nm=i686-w64-mingw32-nm
failures=0
version=$(sed -n 's/^project(kq035 VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")

fail() { echo "check_exports: FAIL: $*" >&2; failures=$((failures + 1)); }
gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }

# "ordinal name" per export, from objdump's name table (its index is the ordinal minus the base).
exports_of() {
  local dump=$1 base
  base=$(sed -n 's/^Ordinal Base[[:space:]]*\([0-9]*\).*/\1/p' <<<"$dump")
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *\([0-9]*\)\] \(.*\)$/\1 \2/p' <<<"$dump" |
    while read -r index name; do echo "$((index + base)) $name"; done
}

# check_library DLL OBJECT "name=function@bytes" ...: the DLL's exports, in ordinal order, and
# the stdcall symbols of the object that defines the functions.
check_library() {
  local label=$1 dll=$build/$1 object=$build/$2; shift 2
  local dump expected="" ordinal=0 entry name function
  [ -f "$dll" ] || { fail "$dll is missing"; return; }
  dump=$($objdump -p "$dll")
  for entry in "$@"; do
    name=${entry%%=*}; function=${entry#*=}; ordinal=$((ordinal + 1))
    expected+="$ordinal $(gbk "$name")"$'\n'
    $nm --defined-only "$object" | grep -q " T _${function}\$" ||
      fail "$object does not define the stdcall function _$function"
  done
  [ "$(exports_of "$dump")"$'\n' = "$expected" ] ||
    fail "$label exports differ from the expected table:
$(exports_of "$dump" | iconv -f GBK -t UTF-8 -c)"
  [ "$(sed -n 's/^[[:space:]]*Export Address Table[[:space:]]*\([0-9a-f]*\)$/\1/p' <<<"$dump" | head -n1)" \
    = "$(printf '%08x' "$#")" ] || fail "$label has exports beyond its named ones"
  local imports
  imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | sort | tr '\n' ' ')
  [ "$imports" = "KERNEL32.dll msvcrt.dll " ] || fail "$label imports $imports"
  local resources
  resources=$(i686-w64-mingw32-windres -i "$dll" -O rc 2>/dev/null || true)
  grep -q "FILEVERSION ${version//./, }, 0" <<<"$resources" &&
    grep -q "VALUE \"FileVersion\", \"$version\"" <<<"$resources" &&
    grep -q "VALUE \"OriginalFilename\", \"$(basename "$dll")\"" <<<"$resources" ||
    fail "$label has no VERSIONINFO of version $version and file name $(basename "$dll")"
  echo "$label: $# exports, imports $imports, version $version"
}

check_library lib/kq035.dll boundary/CMakeFiles/kq035.dir/exports.cpp.obj \
  方法_判断是否是免签人员=kq_is_exempt@8 方法_取格式年月日=kq_date_key@8 外部接口_调用dll=kq_call@24 \
  外部接口_统计考勤分数=kq_score@28 系统接口_取版本信息=kq_version_info@0 系统接口_取接口信息=kq_interface_info@0
check_library lib/dll_Halvorn.dll host/CMakeFiles/dll_Halvorn.dir/dll_Halvorn.cpp.obj \
  外部接口_错误报告=halvorn_report_location@12 外部接口_日志报告=halvorn_report_log@20
castrel_exports=(外部接口_单项查询=castrel_single_value@12 外部接口_记录是否存在=castrel_count_records@8)
check_library lib/dll_Castrel.dll host/CMakeFiles/dll_Castrel.dir/dll_Castrel.cpp.obj "${castrel_exports[@]}"
check_library lib/recording/dll_Castrel.dll host/CMakeFiles/dll_Castrel_recording.dir/dll_Castrel.cpp.obj \
  "${castrel_exports[@]}"

[ "$failures" = 0 ] || exit 1
echo "check_exports: all export tables as expected"
