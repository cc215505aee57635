#!/usr/bin/env bash
# The module exports exactly its six routines, by the GBK bytes of their names, and finds its
# host libraries beside itself (the build tree) or in its kq035 folder (installed).
set -euo pipefail
module=$1
expected=$(printf '%s\n' 方法_判断是否是免签人员 方法_取格式年月日 外部接口_调用dll 外部接口_统计考勤分数 \
  系统接口_取版本信息 系统接口_取接口信息 | iconv -f UTF-8 -t GBK | LC_ALL=C sort)
actual=$(nm -D --defined-only "$module" | awk '{print $3}' | LC_ALL=C sort)
if [ "$expected" != "$actual" ]; then
  echo "exported symbols differ:"; diff <(echo "$expected" | od -c) <(echo "$actual" | od -c) || true
  exit 1
fi
readelf -d "$module" | grep -qE 'RUNPATH.*\[\$ORIGIN:\$ORIGIN/kq035\]' ||
  { echo "RUNPATH is not \$ORIGIN:\$ORIGIN/kq035"; exit 1; }
echo "six exports, RUNPATH \$ORIGIN:\$ORIGIN/kq035"
