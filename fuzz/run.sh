#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each over a copy of its seed corpus.
#   fuzz/run.sh                  every harness, 20 s each (FUZZ_SECONDS), the scene text included
#   fuzz/run.sh --quick          only the harnesses on the small library (what CI runs)
#   fuzz/run.sh Type1Fuzzer ...  only the named harnesses
# Environment: FUZZ_SECONDS (per harness), JOBS (build parallelism), FUZZ_DIR (build folder,
# default build-fuzz), FUZZ_KEEP=1 keeps the grown corpora in $FUZZ_DIR/corpus for the next run.
# A crash, leak, hang or undefined behaviour stops with the input saved in $FUZZ_DIR/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=${FUZZ_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-20}
jobs=${JOBS:-$(nproc)}

quick=0
names=()
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    *) names+=("$arg") ;;
  esac
done

CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DTOLB_FUZZ=ON \
  -DTOLB_BUILD_TESTS=OFF -DTOLB_BUILD_BENCH=OFF >/dev/null
if [ ${#names[@]} -gt 0 ]; then
  cmake --build "$dir" -j "$jobs" --target "${names[@]}"
elif [ $quick = 1 ]; then
  cmake --build "$dir" -j "$jobs" --target fuzz_quick
else
  cmake --build "$dir" -j "$jobs" --target fuzz_quick SceneTextFuzzer MeshFileFuzzer IllustratorFuzzer ImageFileFuzzer
fi

if [ ${#names[@]} -eq 0 ]; then
  for harness in "$dir"/fuzz/*Fuzzer; do
    [ -x "$harness" ] && names+=("$(basename "$harness")")
  done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$dir/artifacts"
status=0
for name in "${names[@]}"; do
  corpus="$dir/corpus/$name"
  [ "${FUZZ_KEEP:-0}" = 1 ] || rm -rf "$corpus"
  mkdir -p "$corpus"
  cp -n "$root/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
  echo "== $name (${seconds} s)"
  if ! "$dir/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
       -print_final_stats=1 -artifact_prefix="$dir/artifacts/$name-" "$corpus" 2>"$dir/artifacts/$name.log"; then
    tail -n 60 "$dir/artifacts/$name.log"
    status=1
  else
    grep -E '^(Done|stat::number_of_executed_units)' "$dir/artifacts/$name.log" || true
  fi
done
exit $status
