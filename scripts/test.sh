#!/usr/bin/env bash
# Sets everything up, builds and runs every test: the plain build, then the sanitized build,
# then each fuzz harness for a bounded time (30 s each; scripts/fuzz.sh runs a longer campaign).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

echo "== plain build" >&2
scripts/build.sh build
ctest --test-dir build --output-on-failure -j"$jobs"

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
  secs=${KALTO_FUZZ_SECONDS:-30}
  for f in build-fuzz/bin/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    corpus="build-fuzz/corpus/$name"
    mkdir -p "$corpus"
    seeds="fuzz/seeds/${name#fuzz_}"
    args=("$corpus")
    [ -d "$seeds" ] && args+=("$seeds")
    # -timeout: one input that runs this long is a finding (a hang must not hold CI up).
    "$f" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=25 -print_final_stats=1 "${args[@]}" \
      >"build-fuzz/$name.log" 2>&1 || { tail -n 40 "build-fuzz/$name.log" >&2; exit 1; }
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/$name.log" | tail -n 1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "build-fuzz/$name.log" | tail -n 1)
    echo "-- $name: ${secs}s, ${runs:-?} runs, ${rate:-?}/s" >&2
  done
fi
echo "All tests passed." >&2
