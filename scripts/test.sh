#!/usr/bin/env bash
# Sets everything up, builds and runs every test: the plain build, a release build (built only,
# to hold optimised builds to no warnings), the browser build (its unit tests under node, the
# page in headless Chromium), then the sanitized build, then the fuzz harnesses side by side, one
# a core, each for a bounded time (30 s; scripts/fuzz.sh runs a longer campaign).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

echo "== plain build" >&2
# The project's own checks hold every build to no warnings; builds made by hand only report them.
scripts/build.sh build -DKALTO_WERROR=ON
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== release build (every target, built only: its tests are the plain build's)" >&2
scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DKALTO_WERROR=ON

echo "== browser build (emscripten) and its tests: node and headless Chromium" >&2
# Not skipped when emscripten or Chromium cannot be installed: setup.sh and web.sh then fail.
KALTO_NATIVE_BUILD=build scripts/web.sh
ctest --test-dir build-wasm --output-on-failure -j"$jobs"
npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
# The native menu to match, from a copy of the program with the page's data and no stored files.
rm -rf build-wasm/native && mkdir -p build-wasm/native/Data
cp build/bin/kalto build-wasm/native/ && cp build/bin/Data/Kalto.res.pak build/bin/Data/*.png build/bin/Data/*.wav build-wasm/native/Data/
build-wasm/native/kalto --headless --frames 61 --screenshot build-wasm/native-menu.png 2>/dev/null
node tests/web/browser.test.js build-web build-wasm/native-menu.png
# The GL case table drawn by WebGL in Chromium agrees with GLES 1.1 drawn natively.
tests/glcases/web/run.sh build build-wasm/glcases

echo "== sanitized build (AddressSanitizer + UndefinedBehaviorSanitizer)" >&2
scripts/build.sh build-asan -DKALTO_SANITIZE=ON -DKALTO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
# Mesa's shader cache, filled by the plain run, trips the leak checker at exit: run without it.
# The windowed tests' private X servers sometimes fail to start on a loaded machine: a failed
# test gets a second run.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 MESA_SHADER_CACHE_DISABLE=true \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE nosan --repeat until-pass:2

if command -v clang++ >/dev/null 2>&1; then
  echo "== fuzz harnesses" >&2
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKALTO_FUZZ=ON -DKALTO_TESTS=OFF -DKALTO_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build-fuzz -j"$jobs" --target fuzz_all
  # Every harness's seeds hold inputs its reader accepts: a corpus of refused files would never
  # reach the code behind the reader's checks.
  for f in build-fuzz/bin/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    seeds="fuzz/seeds/${name#fuzz_}"
    accepted="build-fuzz/$name.accepted"
    rm -f "$accepted"
    if [ ! -d "$seeds" ] || ! KALTO_FUZZ_ACCEPTED="$PWD/$accepted" "$f" -runs=0 "$seeds" >"build-fuzz/$name.seeds.log" 2>&1 ||
      [ ! -s "$accepted" ]; then
      echo "-- $name: no seed in $seeds is accepted by its reader" >&2
      exit 1
    fi
  done
  secs=${KALTO_FUZZ_SECONDS:-30}
  # The harnesses run side by side, one a core, each for its own bounded time.
  fuzz_one() {
    local name=$1
    local corpus="build-fuzz/corpus/$name" seeds="fuzz/seeds/${name#fuzz_}"
    mkdir -p "$corpus"
    local args=("$corpus")
    [ -d "$seeds" ] && args+=("$seeds")
    # -timeout: one input that runs this long is a finding (a hang must not hold CI up).
    "build-fuzz/bin/$name" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=25 -print_final_stats=1 \
      "${args[@]}" >"build-fuzz/$name.log" 2>&1
  }
  names=()
  for f in build-fuzz/bin/fuzz_*; do
    [ -x "$f" ] && names+=("$(basename "$f")")
  done
  declare -A pids=()
  running=0
  for name in "${names[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
      wait -n || true
      running=$((running - 1))
    fi
    fuzz_one "$name" &
    pids[$name]=$!
    running=$((running + 1))
  done
  # Every harness is waited for and reported; any failure fails the stage, with its log's end.
  failed=0
  for name in "${names[@]}"; do
    if wait "${pids[$name]}"; then
      runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/$name.log" | tail -n 1)
      rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "build-fuzz/$name.log" | tail -n 1)
      echo "-- $name: ${secs}s, ${runs:-?} runs, ${rate:-?}/s" >&2
    else
      echo "-- $name FAILED:" >&2
      tail -n 40 "build-fuzz/$name.log" >&2
      failed=1
    fi
  done
  [ "$failed" -eq 0 ] || exit 1
fi
echo "All tests passed." >&2
