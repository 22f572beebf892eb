#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds and runs.
#   ./build.sh test    install what is missing, then one clang build in build-ci/ with the
#                      sanitizers and the fuzzer's instrumentation of the tests, tools and fuzz
#                      harnesses; every harness runs briefly, then ctest runs every test. CI
#                      runs exactly this command.
#   ./build.sh bench   Release build of the benchmarks, then run them
#   ./build.sh fuzz [NAME...]  clang build of the libFuzzer harnesses, each run briefly (fuzz/run.sh)
#   ./build.sh demo    Release build, then the effect renders an animation of 3D text into demo/
# Environment: JOBS=N sets the build parallelism (default: the number of cores);
# FUZZ_SECONDS=N how long each harness runs in the test command (default 3).
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

packages=(
  cmake ninja-build g++ ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libfreeimage-dev libjpeg-dev zlib1g-dev
  libegl-dev libgl-dev libglu1-mesa-dev libegl-mesa0 libgl1-mesa-dri
  libfontconfig-dev libfreetype-dev libcairo2-dev libsdl2-dev glslang-tools
  fonts-dejavu-core fonts-liberation fonts-urw-base35 fontconfig fonts-dejavu-extra fonts-wqy-microhei
  fonts-noto-core fonts-lmodern lmodern fonts-ebgaramond python3-fonttools groff-base
  libpolyclipping-dev libembree-dev
  assimp-utils libassimp-dev assimp-testmodels
  clang libclang-rt-14-dev lld
  ffmpeg unicode-data
  xvfb libx11-dev libxtst-dev
)

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages (run as root to install): ${missing[*]}" >&2
    return 1
  fi
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs=${JOBS:-$(nproc)}

configure_and_build() {  # build-dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
}

run_tests() {
  # The core is compiled once, for the fuzz harnesses and the tests alike: one shared library
  # with the fuzzer's edge counters (the runs are short; comparison tracing would slow every
  # test), lightly optimised.
  install_packages
  dir=build-ci
  # Everything the test command runs (the compiler cache, the build's generators, the fuzz
  # harnesses, the tests and the programs they start) works in a home of its own under the
  # build folder, and in a temporary folder of this run that goes when it ends: the user's
  # home and documents are left as they were, and nothing the user keeps there changes what
  # the tests see.
  local home="$root/$dir/home"
  mkdir -p "$home"
  test_tmp=$(mktemp -d "${TMPDIR:-/tmp}/tolb-test-XXXXXX")
  trap 'rm -rf "$test_tmp"' EXIT
  export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" XDG_DOCUMENTS_DIR="$home/Documents" \
    TMPDIR="$test_tmp"
  export CC=clang CXX=clang++
  echo "test configuration: clang, AddressSanitizer + UndefinedBehaviorSanitizer, fuzzer edge counters," \
    "lightly optimised shared core, precompiled headers, in $dir/"
  configure_and_build "$dir" -DCMAKE_BUILD_TYPE=None -DTOLB_SANITIZE=ON -DTOLB_FUZZ=ON -DTOLB_PCH=ON -DTOLB_SHARED_CORE=ON \
    -DTOLB_FUZZ_COVERAGE=counters -DTOLB_OPTIMIZE_CORE=ON \
    -DTOLB_BUILD_BENCH=OFF
  fuzz_status=0
  FUZZ_DIR=$dir FUZZ_NO_BUILD=1 FUZZ_SECONDS=${FUZZ_SECONDS:-3} JOBS=$jobs fuzz/run.sh || fuzz_status=1
  [ $fuzz_status = 0 ] || echo "FUZZING FOUND A FAULT: see above, inputs in $dir/artifacts"
  # The sanitizer's allocator keeps the memory a program frees instead of handing it back to
  # the system every few seconds: handing it back cost the window sessions, which free large
  # pixel buffers at every redraw, about a third of their processor time (most of it the
  # system's, in page-table flushes), and gives the tests nothing.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_release_to_os_interval_ms=-1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  test_status=0
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" || test_status=1
  [ $fuzz_status = 0 ] && [ $test_status = 0 ]
}

cmd=${1:-test}
case "$cmd" in
  test)
    # One configuration for everyone: a developer's machine and CI run the same build.
    run_tests
    ;;
  bench)
    install_packages
    configure_and_build build-release -DCMAKE_BUILD_TYPE=Release -DTOLB_BUILD_TESTS=OFF
    shift
    if [ -x build-release/bench/tolbrane_bench ]; then
      build-release/bench/tolbrane_bench "$@"
    else
      echo "no benchmarks yet"
    fi
    ;;
  fuzz)
    install_packages
    shift
    JOBS=$jobs fuzz/run.sh "$@"
    ;;
  demo)
    # The system's main job: the effect module, loaded by the stand-in host, renders
    # 3D text frame by frame into PNG files. No display is needed.
    install_packages
    configure_and_build build-demo -DCMAKE_BUILD_TYPE=Release -DTOLB_BUILD_TESTS=OFF -DTOLB_BUILD_BENCH=OFF
    mkdir -p demo
    rm -f demo/tolbrane_*.png
    # docs/demo-project.qvp was made by tolbrane-render itself: the text "Tolbrane" whose
    # letters fly in one after the other over frames 12-47, with the key light's shadows
    # on a wall behind them, in the "Shiny Red" material and the "Front Key" lighting style
    # of the factory libraries, framed for the camera's turn (--fly-in 12-47 --shadows 1
    # --style "Shiny Red" --lighting-style "Front Key" --orbit 16 --resolution 640x360
    # --save-project); the host's camera turns about it.
    build-demo/tools/tolbrane-render --project docs/demo-project.qvp \
      --frames 0-71 --fps 24 --orbit 16 --resolution 640x360 --output demo --name tolbrane
    echo "frames written to $root/demo"
    ;;
  *)
    echo "usage: $0 test|bench|fuzz|demo" >&2
    exit 2
    ;;
esac
