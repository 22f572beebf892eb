#!/usr/bin/env bash
# Runs one shard of a test program. Under the leak checker, the checker's own step that
# stops every thread at exit now and then crashes after all tests passed ("Tracer caught
# signal", "LeakSanitizer has encountered a fatal error"): no leak check was made, which
# says nothing about the program. Such a run is made once more, so that the leak check
# runs; every other failure stands as it is.
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" > >(tee "$log") 2>&1
status=$?
wait
if [ $status -ne 0 ] && grep -q "LeakSanitizer has encountered a fatal error" "$log" &&
   grep -q "^Tracer caught signal" "$log"; then
  echo "the leak checker itself failed at exit: running the shard again"
  "$@"
  status=$?
fi
exit $status
