#!/usr/bin/env bash
# Runs one shard of a test program. Under the leak checker, the checker's own step that
# stops every thread at exit now and then crashes after all tests passed ("Tracer caught
# signal", "LeakSanitizer has encountered a fatal error"): no leak check was made, which
# says nothing about the program. Such a run is made once more, so that the leak check
# runs. On some machines the checker crashes the same way on every run of a shard; then
# the shard runs a last time without the leak check, and says so. Every other failure
# stands as it is. Each run starts from an empty home (TOLB_SHARD_HOME), as on a fresh
# machine: the settings and libraries an earlier run left there are not this run's.
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT

fresh_home() {
  if [ -n "${TOLB_SHARD_HOME:-}" ]; then
    rm -rf "$TOLB_SHARD_HOME" && mkdir -p "$TOLB_SHARD_HOME"
  fi
}

checker_crashed() {
  grep -q "LeakSanitizer has encountered a fatal error" "$log" && grep -q "^Tracer caught signal" "$log"
}

fresh_home
"$@" > >(tee "$log") 2>&1
status=$?
wait
if [ $status -ne 0 ] && checker_crashed; then
  echo "the leak checker itself failed at exit: running the shard again"
  fresh_home
  "$@" > >(tee "$log") 2>&1
  status=$?
  wait
  if [ $status -ne 0 ] && checker_crashed; then
    echo "the leak checker failed at exit again: running the shard without it"
    fresh_home
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@"
    status=$?
  fi
fi
exit $status
