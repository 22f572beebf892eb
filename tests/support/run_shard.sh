#!/usr/bin/env bash
# Runs one shard of a test program. Under the leak checker, the checker's own step that
# stops every thread at exit now and then crashes after all tests passed ("Tracer caught
# signal", "LeakSanitizer has encountered a fatal error"): no leak check was made, which
# says nothing about the program. Such a run is made once more, so that the leak check
# runs. On some machines the checker crashes the same way on every run of a shard; then
# the shard runs a last time without the leak check, and says so. Every other failure
# stands as it is.
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT

checker_crashed() {
  grep -q "LeakSanitizer has encountered a fatal error" "$log" && grep -q "^Tracer caught signal" "$log"
}

"$@" > >(tee "$log") 2>&1
status=$?
wait
if [ $status -ne 0 ] && checker_crashed; then
  echo "the leak checker itself failed at exit: running the shard again"
  "$@" > >(tee "$log") 2>&1
  status=$?
  wait
  if [ $status -ne 0 ] && checker_crashed; then
    echo "the leak checker failed at exit again: running the shard without it"
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@"
    status=$?
  fi
fi
exit $status
