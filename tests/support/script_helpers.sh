# What the scripts that build and check the module as others get it share: progress lines with
# the time since the start, a failure that ends the script, quiet steps, a free TCP port.
# Usage: source script_helpers.sh NAME   (NAME begins the script's progress and failure lines)

helpers_name=$1
start_ms=$(date +%s%3N)

say() { local ms=$(($(date +%s%3N) - start_ms)); printf '[%s %d.%03ds] %s\n' "$helpers_name" $((ms / 1000)) $((ms % 1000)) "$*"; }
fail() { echo "$helpers_name: FAIL: $*" >&2; exit 1; }

# quietly LOG COMMAND...: runs the step with its output added to LOG, which is shown when it fails.
quietly() {
  local log=$1; shift
  "$@" >>"$log" 2>&1 || { tail -n 40 "$log" >&2; fail "'$*' failed; see $log"; }
}

# A TCP port of 127.0.0.1 that nothing answers on.
free_port() {
  local port
  for _ in $(seq 50); do
    port=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
  fail "no free TCP port found"
}
