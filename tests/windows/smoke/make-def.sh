#!/bin/sh
# Writes the .def file of gbk_export.dll to stdout. The first export name is
# the GBK encoding of "方法_取格式年月日" (bytes >= 0x80, hence quoted), mapped
# to the stdcall function kq_date_key@8; kq_smoke_version stays ASCII.
set -eu
gbk_name=$(printf '%s' '方法_取格式年月日' | iconv -f UTF-8 -t GBK)
printf 'LIBRARY gbk_export.dll\n'
printf 'EXPORTS\n'
printf '    kq_smoke_version=kq_smoke_version@0 @1\n'
printf '    "%s"=kq_date_key@8 @2\n' "$gbk_name"
