#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each over a copy of its seed corpus.
#   fuzz/run.sh                  every harness, 20 s each (FUZZ_SECONDS)
#   fuzz/run.sh Type1Fuzzer ...  only the named harnesses
# A long run by hand, growing the corpora from one run to the next:
#   FUZZ_SECONDS=3600 FUZZ_KEEP=1 fuzz/run.sh
# Environment: FUZZ_SECONDS (per harness), FUZZ_TIMEOUT (a unit's limit), JOBS (build parallelism, and how many harnesses
# run side by side), FUZZ_DIR (build folder, default build-fuzz), FUZZ_KEEP=1 keeps the
# grown corpora in $FUZZ_DIR/corpus for the next run, FUZZ_NO_BUILD=1 runs what $FUZZ_DIR
# holds (CI builds the harnesses together with the tests).
# A crash, leak, hang or undefined behaviour stops with the input saved in $FUZZ_DIR/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=${FUZZ_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-20}
jobs=${JOBS:-$(nproc)}
names=("$@")

if [ "${FUZZ_NO_BUILD:-0}" != 1 ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DTOLB_FUZZ=ON \
    -DTOLB_BUILD_TESTS=OFF -DTOLB_BUILD_BENCH=OFF >/dev/null
  if [ ${#names[@]} -gt 0 ]; then
    cmake --build "$dir" -j "$jobs" --target "${names[@]}"
  else
    cmake --build "$dir" -j "$jobs" --target fuzzers
  fi
fi

if [ ${#names[@]} -eq 0 ]; then
  for harness in "$dir"/fuzz/*Fuzzer; do
    [ -x "$harness" ] && names+=("$(basename "$harness")")
  done
fi

# A unit that runs longer than this is reported as a hang. libFuzzer measures it on the wall
# clock, so on a machine whose cores are busy with other work the limit grows with the load
# (ten seconds for each process waiting per core, the harness's own included): a slow machine
# is not taken for a hang. FUZZ_TIMEOUT sets it outright.
cores=$(nproc)
load=$(cut -d' ' -f1 /proc/loadavg)
timeout=${FUZZ_TIMEOUT:-$(awk -v l="$load" -v c="$cores" 'BEGIN { f = 1 + l / c; printf "%d", 10 * f }')}

# The allocator keeps freed memory rather than handing it back to the system every few
# seconds (see build.sh): the hand-back is slow and tells the harness nothing.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_release_to_os_interval_ms=-1}
# The leak checker's rules, the same for the build's generators, the tests and the harnesses.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/support/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$dir/artifacts"

run_one() {  # harness name; leaves its exit status in artifacts/<name>.status
  local name=$1 corpus="$dir/corpus/$1" status=0
  # Each harness runs in a home of its own under the build folder, emptied first: the
  # application makes its support folder and libraries in the documents folder, which must
  # be neither the user's nor shared with the harnesses running beside it.
  local home
  home="$(cd "$dir" && pwd)/fuzz-homes/$name"
  rm -rf "$home" && mkdir -p "$home/tmp"
  [ "${FUZZ_KEEP:-0}" = 1 ] || rm -rf "$corpus"
  mkdir -p "$corpus"
  cp -n "$root/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
  HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_DOCUMENTS_DIR="$home/Documents" TMPDIR="$home/tmp" \
    "$dir/fuzz/$name" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/$name-" "$corpus" \
    >"$dir/artifacts/$name.log" 2>&1 || status=$?
  echo $status >"$dir/artifacts/$name.status"
  [ $status != 0 ] || rm -rf "$home"
}

echo "fuzzing ${#names[@]} harnesses, ${seconds} s each, $jobs side by side, a unit's limit ${timeout} s (load $load on $cores cores)"
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$name" &
done
wait

status=0
for name in "${names[@]}"; do
  if [ "$(cat "$dir/artifacts/$name.status")" != 0 ]; then
    echo "== $name FAILED"
    tail -n 60 "$dir/artifacts/$name.log"
    status=1
  else
    echo "== $name: $(grep -E '^stat::number_of_executed_units' "$dir/artifacts/$name.log" | grep -oE '[0-9]+$' || echo '?') runs"
  fi
done
exit $status
