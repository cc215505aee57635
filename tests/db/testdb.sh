#!/usr/bin/env bash
# The tests' private MariaDB server: `testdb.sh start DIR` installs a fresh data directory under
# DIR and starts mariadbd on a Unix socket only (no TCP); `testdb.sh stop DIR` stops it.
# The socket's path is written to DIR/socket. `testdb.sh start DIR --port N` also listens on TCP
# port N of 127.0.0.1 (for clients that cannot reach the socket, such as Windows builds under Wine).
set -euo pipefail

command=$1
dir=$2
network_args=(--skip-networking)
if [ "${3:-}" = --port ]; then network_args=(--port="${4:?--port needs a number}" --bind-address=127.0.0.1); fi
mariadbd=$(command -v mariadbd || echo /usr/sbin/mariadbd)
user_args=()
[ "$(id -u)" = 0 ] && user_args=(--user=root)

stop() {
  [ -f "$dir/mariadbd.pid" ] || return 0
  local pid
  pid=$(cat "$dir/mariadbd.pid")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$dir/mariadbd.pid" "$(cat "$dir/socket" 2>/dev/null)"
}

start() {
  stop
  rm -rf "$dir"
  # Temporary tables in a folder of this server's own: others' servers and cleaners share /tmp.
  mkdir -p "$dir/data" "$dir/tmp"
  # A short socket path: the build directory may be too deep for a Unix socket's name.
  local socket
  socket=$(mktemp -u /tmp/kq035-test.XXXXXX).sock
  echo "$socket" > "$dir/socket"
  mariadb-install-db --no-defaults "${user_args[@]}" --auth-root-authentication-method=normal \
    --skip-test-db --datadir="$dir/data" --tmpdir="$dir/tmp" > "$dir/install.log" 2>&1
  setsid "$mariadbd" --no-defaults "${user_args[@]}" --datadir="$dir/data" --tmpdir="$dir/tmp" --socket="$socket" \
    "${network_args[@]}" --pid-file="$dir/mariadbd.pid" --log-error="$dir/error.log" \
    --character-set-server=gbk --collation-server=gbk_chinese_ci --innodb-buffer-pool-size=128M \
    --innodb-flush-log-at-trx-commit=0 --skip-log-bin --max-connections=500 \
    < /dev/null > "$dir/mariadbd.out" 2>&1 &
  for _ in $(seq 300); do
    if mariadb-admin --no-defaults --socket="$socket" -uroot ping > /dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "the test database did not start; see $dir/error.log" >&2
  cat "$dir/error.log" >&2 || true
  return 1
}

case $command in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start DIR [--port N] | stop DIR" >&2; exit 2 ;;
esac
